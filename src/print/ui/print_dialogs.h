// The dialogs around a print: prepare the printer (`DRUKOWAC` with the port
// choice `MOJSET_LPT`), the left margin (`MARGINES`), and `FILETOPRINTER`,
// the dispatch with its margin question and alerts.
//
// DRUKOWAC shows "PRZYGOTUJ  DRUKARKE" and waits for a key (not when Space
// was the last key or is waiting).  Esc cancels; Tab offers the ports LPT1 /
// LPT2 when "LPT.TXT" exists.  The printer counts as ready when the
// configured printer is (print/target.h: a queue that takes jobs, a device
// or file that can be written), when the chosen port is LPT2, or when
// "DRUKUJ.TXT" exists; otherwise "DRUKARKA NIE JEST GOTOWA " and one more
// key: Esc cancels, any other key tries again.  The key that closed it stays
// the last key (F5 asks for a margin in FILETOPRINTER).
#pragma once
#include <string>
#include <string_view>

#include "print/dispatch.h"
#include "print/ui/print_ui.h"

namespace st {

bool DRUKOWAC(PrintUi& ui);
bool MOJSET_LPT(PrintUi& ui);
// A string of n blanks for a left margin of n characters, or "".
std::string MARGINES(PrintUi& ui);
// Prints the file (the legacy name; lines as texts, empty = all) and returns
// whether something was sent.  Failures are shown in an alert.
bool FILETOPRINTER(PrintUi& ui, const std::string& file, std::string_view fromLine = {},
                   std::string_view toLine = {}, PrintOutcome* outcome = nullptr);

// The printer-ready test of the dialog (the chosen port when one is chosen,
// else the configured printer).
Status printerReadyNow(PrintUi& ui);

// The files whose presence in the working directory makes F5 ask for a
// margin: the program's own executable.
bool marginProgramPresent();

}  // namespace st
