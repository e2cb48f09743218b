// The pop-up calculator on the screen (KALK, KALKULATOR): the adding machine
// of util/calculator.h drawn at the bottom of the screen, over whatever is
// there, from column LX_KALK (c):
//
//   rows 22-24, columns c-1 .. c+19   the body, blue (monochrome: green)
//   row 24 from column c              "+ - * /  KALKULATOR"
//   rows GORA-22, columns c .. c+18   the tape, black on grey, growing upwards
//   row 22, column c+18               the pending operator (on the tape)
//   row 23, columns c .. c+18         the operand, bright white on magenta
//
// Left and Right move it one column (c from 1 to 60); Esc leaves.  When it
// was opened from a numeric input field, the field's value is the first
// operand and the result goes back into the field on leaving (only when an
// operand was typed or a result worked out, and only when it fits the
// field's picture; otherwise the field keeps its value and the bell sounds).
// The screen, colours and cursor are put back and the keyboard buffer is
// cleared at both ends, as the calculator never leaves keys behind.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "base/decimal.h"

namespace st {

class Screen;

// A numeric input the calculator works for: its value to start from and the
// way the result goes back.  An empty target: the calculator only calculates.
struct CalculatorTarget {
    std::function<Decimal()> value;
    // Puts the result in; false (nothing changed) when it does not fit.
    std::function<bool(Decimal)> paste;
    explicit operator bool() const { return static_cast<bool>(value); }
};

// The numeric field the innermost form is reading (screen/form.h), or an
// empty target when no form is reading or its field is not a number.
CalculatorTarget activeFieldTarget();

// The calculator over the current screen.  `lx` (LX_KALK) and `memory`
// (M_KALK) are the program's, kept between calls.
void KALKULATOR(Screen& scr, int& lx, std::string& memory, const CalculatorTarget& target);

// Alt+K, from the browser, any form or the preview: the calculator for the
// active numeric field, with Alt+K itself unbound while it runs (no
// nesting) and bound again afterwards.
void KALK(Screen& scr, int& lx, std::string& memory);

}  // namespace st
