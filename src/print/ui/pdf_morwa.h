// The PDF export as the viewer and the editor start it, with its name
// question, and the PDF request of the viewer's Alt+P.
//
// PDF_MORWA(file): remembers the cursor and the whole screen, asks
// "nazwa pliku PDF:" (30 characters) in a double frame over rows 9 to 11,
// columns 8 to 70 in colour "R+/N"; an empty answer, also after Esc, means
// the default name (the file's name without directory and extension).  It
// then makes the PDF (TWORZ_PDF, print/pdf_export.h) with `PLIK` set to
// the file, and puts `PLIK`, the screen and the cursor back.  The result is
// the PDF's path, empty when the file does not exist (nothing is said then)
// or when the PDF could not be written (an alert says why).
//
// The request of Alt+P: the viewer copies the print-job file to the flag
// file "PDF" + station + ".TXT" and closes; after it has closed, VIEW_DRUK
// makes the PDF when export is enabled ("PDF.TXT" or one of the companion
// programs of the suite in the working directory, kCompanionPrograms) and
// deletes the flag file.  Where export is not enabled the flag file stays.
#pragma once
#include <string>

#include "base/status.h"

namespace st {

struct App;
struct ProgramState;

std::string PDF_MORWA(App& app, const std::string& file);

// The companion programs of the suite whose presence in the working
// directory enables the PDF export (file names, any case).
inline constexpr const char* kCompanionPrograms[] = {"fk", "kpr", "place", "faktury"};
// "PDF.TXT" or a companion program is there.
bool pdfExportEnabled();
// "PDF" + STR2(station) + ".TXT".
std::string pdfFlagFile(int station);

// Alt+P in the viewer: the print-job file `PLIK` copied to the flag file.
Status requestPdf(const ProgramState& state);
// Step 6 of VIEW_DRUK, after the viewer has closed: when export is enabled,
// `written` (the print-job file the statement was written to) exists and
// the flag file exists, deletes the flag file and runs PDF_MORWA on
// `written` with `PLIK` set to it meanwhile.  Returns the PDF's path, or
// empty when no PDF was made.
std::string makeRequestedPdf(App& app, const std::string& written);

}  // namespace st
