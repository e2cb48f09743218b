/*
 * Builds the PrintUi for one run from the app's screen, state and code page. The hooks are lambdas
 * that capture `app` and `mailer` by reference, so both must outlive the result. The calculator
 * hook stays unset, so Alt+K has no effect through it.
 */
#include "print/ui/print_wiring.h"

#include "context/app.h"
#include "context/state.h"
#include "print/table_copy.h"
#include "print/ui/mail_dialog.h"
#include "print/ui/pdf_morwa.h"
#include "screen/screen.h"

namespace st {

PrintUi printUiFor(App& app, PrinterPlatform& printers, MailSender& mailer) {
    PrintUi ui{*app.screen, printVars(app.state), printers, app.screen->codePage(), {}};
    ui.hooks.pdfEnabled = [] { return pdfExportEnabled(); };
    ui.hooks.pdfExport = [&app](const std::string& file) { return PDF_MORWA(app, file); };
    ui.hooks.mailAvailable = [&app] { return mailAvailable(app.state); };
    ui.hooks.mail = [&app, &mailer](const std::string& file) { mailPrintFile(app, file, mailer); };
    ui.hooks.copyTable = [&app](const std::string& name) { return copyCurrentTable(app.areas, name); };
    return ui;
}

}  // namespace st
