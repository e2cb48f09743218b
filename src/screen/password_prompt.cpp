#include "screen/password_prompt.h"

#include "platform/keys.h"
#include "screen/field_editor.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "util/password.h"

namespace st {

namespace {

constexpr Attr kDefault = makeAttr(7, 0);    // W/N
constexpr Attr kBox = makeAttr(0, 7);        // 0/7
constexpr Attr kText = makeAttr(15, 0);      // 7+/0
constexpr Attr kMask = makeAttr(15, 9);      // W+/B+

void prompt(Screen& scr) { scr.say(19, 38, "    HASŁO : ", kText); }

}  // namespace

void GET_HHHHH(Screen& scr, PasswordEntry& entry, int row, int col) {
    Keyboard& kb = scr.keyboard();
    ColorGuard colors(scr);
    colors.alsoVisibility();
    scr.showCursor(true);
    scr.sayData(row, col, std::string(PasswordEntry::kLength, ' '), kMask);
    while (!entry.ended()) {
        scr.sayData(row, col, entry.mask(), kMask);
        scr.setCursor(row, col + entry.cursor());
        // One keystroke into a one-character field of upper-case picture:
        // a character fills it; Enter, Esc and Backspace leave it blank
        // (Backspace ends the field at once, the CLEAR_GETS of the entry).
        FieldEditor one(FieldEditor::Kind::Text, Picture::parse("@!"));
        one.setBuffer(" ");
        one.enter();
        int k = kb.waitKey();  // hot keys (the calculator) run meanwhile
        bool filled = false;
        if (key::isChar(k)) {
            one.key(k, false, scr.codePage(), &filled);
            if (!filled) continue;  // a character the field does not take
            k = static_cast<unsigned char>(one.buffer()[0]);
        }
        entry.key(k);
    }
    scr.sayData(row, col, entry.mask(), kMask);
    scr.showCursor(false);
}

bool HASLO(Screen& scr, std::string_view expected, std::optional<std::string_view> title) {
    if (expected.find_first_not_of(' ') == std::string_view::npos) return true;
    ColorGuard colors(scr);
    Region under = scr.save(15, 30, 20, 72);
    scr.showCursor(false);
    scr.clear(15, 30, 19, 72, kDefault);
    scr.box(15, 30, 19, 72, BoxStyle::Double, false, kBox);
    scr.say(17, 37, title ? *title : std::string_view("      PODAJ  HASŁO  !"), kText);
    scr.clear(18, 37, 20, 65, kDefault);
    scr.box(18, 37, 20, 65, BoxStyle::Single, false, kDefault);
    prompt(scr);

    bool ok = false;
    {
        PasswordEntry first;
        GET_HHHHH(scr, first, 19, 50);
        ok = first.matches(expected);
    }
    if (!ok) {
        scr.clear(17, 31, 17, 71, kText);
        scr.say(17, 39, "       ZŁE  HASŁO !", kText);
        scr.beep();
        prompt(scr);
        PasswordEntry second;
        GET_HHHHH(scr, second, 19, 50);
        ok = second.matches(expected);
    }
    scr.restore(under);
    return ok;
}

}  // namespace st
