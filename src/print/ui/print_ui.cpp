/*
 * Binds the print variables as references into the given program state.
 */
#include "print/ui/print_ui.h"

#include "context/state.h"

namespace st {

PrintVars printVars(ProgramState& s) { return PrintVars{s.M_DRUKARKA, s.M_LPT, s.PLIK, s.STACJA, s.M_SMTP}; }

}  // namespace st
