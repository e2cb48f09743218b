// What the viewer, the editor and the print dialogs work with: the screen,
// the program-wide variables they read and change, the printer platform,
// the data's code page, and the calls into other parts of the program that
// the caller connects (the calculator, the PDF export and mail, the table
// copy).  An unset hook leaves its key without effect.
#pragma once
#include <functional>
#include <string>

#include "base/status.h"
#include "print/target.h"

namespace st {

class Screen;
class CodePage;

// The program-wide variables used here, by reference into the program state.
struct PrintVars {
    std::string& M_DRUKARKA;  // printer name, "PACKARD..." selects the PCL set-up
    std::string& M_LPT;       // chosen port: four blanks, "LPT1" or "LPT2"
    std::string& PLIK;        // the station's print-job file
    int& STACJA;              // station number
    std::string& M_SMTP;      // mail server from the company record
};

struct ProgramState;
// The variables above, in the program state of the run.
PrintVars printVars(ProgramState& state);

struct ViewerHooks {
    // Alt+K: the pop-up calculator (KALK).
    std::function<void()> calculator;
    // Whether PDF export is enabled.  Unset: "PDF.TXT" or a companion
    // program present (pdfExportEnabled, print/ui/pdf_morwa.h).
    std::function<bool()> pdfEnabled;
    // PDF_MORWA on a print file: asks for the PDF's name, writes it and
    // returns the name (empty when none was made).  Called after the viewer
    // closed on Alt+P (the PDF hook of VIEW_DRUK), from the editor's Alt+P and
    // for the mail.
    std::function<std::string(const std::string& printFile)> pdfExport;
    // Alt+E: whether mail can be sent at all (unset: never; the key also
    // needs the mail server M_SMTP).
    std::function<bool()> mailAvailable;
    // Alt+E: asks for the address and the text and sends the shown file
    // (print/ui/mail_dialog.h); the viewer closes afterwards.
    std::function<void(const std::string& printFile)> mail;
    // Alt+B: copies the table of the current work area to a new table file;
    // NotFound when no table is open there.
    std::function<Status(const std::string& name)> copyTable;
};

struct PrintUi {
    Screen& scr;
    PrintVars vars;
    PrinterPlatform& platform;
    const CodePage& cp;       // the data's code page
    ViewerHooks hooks;
};

}  // namespace st
