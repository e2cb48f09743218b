// PDF export of a print-job file (TWORZ_PDF), without a screen.
//
// The document is "PDF/" + name + ".PDF" below the working directory (the
// directory is created when missing; names are lower case on disk, as every
// file name of the program).  When the printer name does not begin with
// "PACKARD" and the print-job file lies in the station's work directory
// "ROB", the file holds ESC/P set-up codes: it is first converted into
// "ROB/PDF" + station + ".TXT" (print/escp_copy.h) and the PDF is drawn from
// that copy, and the message window says "Tworze " + PDF + " z " + copy for
// two seconds; otherwise the file is drawn as it is and "Tworze " + PDF is
// shown for one second.
//
// The optional logo is the file "LOGO.data" of the working directory: raw
// RGB samples of a 659 x 144 picture, drawn at the top of every page.  A
// file of any other size is not a picture of that kind and is left out.
#pragma once
#include <string>
#include <string_view>

#include "base/status.h"
#include "platform/clock.h"

namespace st {

class Ui;

struct PdfExport {
    std::string plik;                    // the print-job file (PLIK)
    std::string name;                    // the PDF's name, without directory and extension
    std::string printer = "PACKARD   ";  // M_DRUKARKA
    int station = 1;                     // STACJA
    clock::LocalTime created;            // the document's creation date
};

// TWORZ_PDF: writes the PDF; `pdfPath` receives its path on disk.  A
// missing print-job file is NotFound; a PDF that could not be written
// completely leaves any earlier PDF of that name as it was.
Status TWORZ_PDF(Ui& ui, const PdfExport& job, std::string* pdfPath);

// The PDF's default name: the print-job file's name without its directory
// and extension ("rob\wydruk01.prn" gives "wydruk01").
std::string pdfDefaultName(std::string_view file);

// A typed name made safe as one file name: blanks around it removed, path
// separators and control bytes turned into "_".
std::string pdfFileName(std::string_view typed);

// Whether the ESC/P conversion copy is made for this printer and file.
bool pdfNeedsEscpCopy(std::string_view printer, std::string_view plik);

}  // namespace st
