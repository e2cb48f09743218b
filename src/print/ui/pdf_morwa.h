// The PDF export and the e-mail as the viewer and the editor start them
// (the hooks of print/ui/print_ui.h; connectPdfAndMail sets them).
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
// The export is enabled by "PDF.TXT" or by one of the companion programs of
// the suite in the working directory (kCompanionPrograms).
//
// E-mail (Alt+E, after the viewer's address and text question): the file
// is made into a PDF (PDF_MORWA, with its name question) and sent by the
// program itself to the server `M_SMTP` of the company record: to the
// typed address (several may be separated by commas), subject
// "Dowod ...", the typed text as the body, the PDF attached.  The sender
// is the setting MAIL_FROM of the configuration file, or the user's login
// name at this computer.  A failed send (server unreachable, address
// refused, an address that is not one) is reported in an alert, a sent
// message in a brief note.  No shell and no external mailer take part.
#pragma once
#include <string>

#include "platform/mail.h"
#include "print/ui/print_ui.h"

namespace st {

class WorkAreas;

std::string PDF_MORWA(PrintUi& ui, const std::string& file);

// The companion programs of the suite whose presence in the working
// directory enables the PDF export (file names, any case).
inline constexpr const char* kCompanionPrograms[] = {"fk", "kpr", "place", "faktury"};
// "PDF.TXT" or a companion program is there.
bool pdfExportEnabled();
// The flag file of Alt+P: "PDF" + STR2(station) + ".TXT".  The viewer copies
// the print-job file to it and closes; VIEW_DRUK then makes the PDF when the
// export is enabled and deletes it, otherwise the flag file stays.
std::string pdfFlagFile(int station);

enum class MailOutcome { NotSent, Failed, Sent };
// Sends `file` as a PDF to `address` with `text` (data bytes) as the body.
MailOutcome mailPrintFile(PrintUi& ui, const std::string& address, const std::string& text,
                          const std::string& file, MailSender& sender);
// The address offered first: the field E_MAIL of the table in work area 3
// when that table's alias is "ZO", it has the field and is not at its end.
std::string mailPreset(const WorkAreas& areas);
// The sender's address: MAIL_FROM, else login@host.
std::string mailSenderAddress();

// Sets the PDF and mail hooks of `ui`: the export as above, Alt+E whenever
// `M_SMTP` names a server, the preset from `areas` (none when null).  The
// sender must outlive `ui`.
void connectPdfAndMail(PrintUi& ui, const WorkAreas* areas, MailSender& sender);

}  // namespace st
