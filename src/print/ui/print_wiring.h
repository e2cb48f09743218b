// The print viewer set up for one interactive run: the program state's
// variables, the machine's printers, the data's code page, and the hooks
// connected to the PDF export (PDF_MORWA), the mail dialog and the table
// copy of Alt+B (print/table_copy.h).  Alt+K is the run's own hot key (the
// calculator), so the viewer needs no hook for it.
//
//   CupsSpooler spooler;
//   PrinterPlatform printers{spooler};
//   SmtpMailSender mailer;
//   PrintUi ui = printUiFor(app, printers, mailer);
//   VIEW_DRUK(ui, statements, "TABELA_AMO", app.state.PLIK);
#pragma once
#include "print/ui/print_ui.h"

namespace st {

struct App;
class MailSender;

// `app.screen` must be set; the references must outlive the result.
PrintUi printUiFor(App& app, PrinterPlatform& printers, MailSender& mailer);

}  // namespace st
