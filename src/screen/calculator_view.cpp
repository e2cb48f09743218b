/*
 * Draws and drives the pop-up calculator. Each pass redraws the whole calculator over a saved copy
 * of the screen. Left and Right shift its column within 1..60, and other keys go to the
 * Calculator, whose fed-back keys return to the keyboard buffer. On Esc the saved screen is
 * restored and, for a numeric field target, a result is pasted back when it fits.
 */
#include "screen/calculator_view.h"

#include <algorithm>

#include "platform/keys.h"
#include "screen/form.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "util/calculator.h"

namespace st {

namespace {

constexpr int kMinLeft = 1, kMaxLeft = 60;
constexpr int kTapeBottom = 22, kOperandRow = 23, kTitleRow = 24;

struct Colours {
    Attr body, title;
};
Colours colours(const Screen& scr) {
    if (scr.isColor()) return {makeAttr(1, 1), makeAttr(0, 1)};  // B/B, N/B
    return {makeAttr(2, 2), makeAttr(0, 2)};                     // G/G, N/G
}
constexpr Attr kTape = makeAttr(0, 7);      // N/W
constexpr Attr kOperand = makeAttr(15, 5);  // W+/RB

// The whole calculator at column `c` over the screen it was opened on.
void draw(Screen& scr, const Region& under, const Calculator& calc, int c) {
    scr.restore(under);
    const Colours k = colours(scr);
    scr.clear(kTapeBottom, c - 1, 24, c + Calculator::kWidth, k.body);
    scr.say(kTitleRow, c, "+ - * /  KALKULATOR", k.title);
    const auto& tape = calc.tape();
    // The tape's last line sits on row 22, so a three-line tape fills rows 20 to 22.
    int row = kTapeBottom - static_cast<int>(tape.size()) + 1;
    for (const std::string& line : tape) scr.sayData(row++, c, line, kTape);
    scr.sayData(kOperandRow, c, calc.display(), kOperand);
}

}  // namespace

CalculatorTarget activeFieldTarget() {
    Form* form = Form::active();
    Field* field = form ? form->activeField() : nullptr;
    if (!field || !field->isNumber()) return {};
    CalculatorTarget t;
    t.value = [field] { return field->number(); };
    t.paste = [field](Decimal v) {
        const Picture& pic = field->picture();
        const Decimal r = v.round(pic.decimals());
        // A rounded value whose formatting in the field's picture contains '*' is refused, and the
        // field keeps its value.
        if (pic.formatNoBlank(r).find('*') != std::string::npos) return false;
        field->setNumber(r);
        return true;
    };
    return t;
}

void KALKULATOR(Screen& scr, int& lx, std::string& memory, const CalculatorTarget& target) {
    Keyboard& kb = scr.keyboard();
    kb.clear();
    ColorGuard colors(scr);
    colors.alsoVisibility();
    const Region under = scr.saveAll();
    // lx is kept between calls, so a stored value outside 1..60 is pulled back into range before
    // the first draw.
    lx = std::clamp(lx, kMinLeft, kMaxLeft);

    Calculator calc(memory);
    // The field's current value is loaded as the first operand.
    if (target) calc.load(target.value());
    scr.showCursor(false);
    for (;;) {
        draw(scr, under, calc, lx);
        const int k = kb.inkey(-1);
        if (k == key::Esc) break;
        if (k == key::Left) {
            if (lx > kMinLeft) --lx;
        } else if (k == key::Right) {
            if (lx < kMaxLeft) ++lx;
        } else if (calc.key(k)) {
            // Keys the calculator hands back are put into the keyboard buffer for whoever reads it
            // next.
            for (int fed : calc.takeFeed()) kb.feed(fed);
        }
        if (calc.takeBell()) scr.beep();
    }
    scr.restore(under);
    if (target) {
        // Pastes only when the calculator has a result; a refused paste sounds the bell.
        if (std::optional<Decimal> r = calc.result(); r && !target.paste(*r)) scr.beep();
    }
    kb.clear();
}

void KALK(Screen& scr, int& lx, std::string& memory) {
    HotKeyOff off(scr.keyboard(), key::AltK);
    KALKULATOR(scr, lx, memory, activeFieldTarget());
}

}  // namespace st
