// The message window and the yes/no question: every short message of the
// program appears in one fixed place, a double-framed window over rows 15-19,
// columns 30-72, with the text centred on row 17.
//
//   OKNO_(scr, "Zipuje...")               brief: up to 1 second, a key ends it
//   OKNO_(scr, "Baza zajeta", 0)          timed: until a key (alert colours)
//   OKNO_(scr, "Koniec ST", 1)            timed: 1 second, ordinary colours
//   OKNO_(scr, "Start programu ST ...", "...")   standing: drawn and left
//   OKNO(scr, "Skasowac ?", " ")          question, T/N only
//   OKNO(scr, "Drukowac ?", "T", "T")     third argument "T": true at once
//   ALERT(scr, "Line 1;;Line 3")          modal box with an "Ok" button
//
// The legacy name of the message window begins with an underscore, which C++
// reserves; here it is OKNO_.  Texts are UTF-8 (table values mixed in are
// kept as data bytes, see CodePage::fromUtf8).
//
// Colours: frame black on white and text bright white on black for ordinary
// messages and questions; a question beginning "CZY DODAC" (any case) has
// yellow text; a timed message with seconds other than 1 has a bright white
// on red frame and yellow (0 seconds) or bright red (other) text.  The colour
// and cursor position are put back afterwards.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "text/strfun.h"

namespace st {

class Screen;

// The window's geometry.
namespace okno {
constexpr int kTop = 15, kLeft = 30, kBottom = 19, kRight = 72;
constexpr int kTextRow = 17;
constexpr int kSaveBottom = 20;  // the saved block has one more row (answer box)
// Column of a text of `len` characters: INT((41 - len) / 2) + 31.
int textColumn(int len);
}  // namespace okno

// Brief form: shown, up to 1 second (a key ends it and is consumed), removed.
bool OKNO_(Screen& scr, std::string_view text);
// Timed form: `seconds` seconds, 0 = until a key; alert colours unless 1.
bool OKNO_(Screen& scr, std::string_view text, int seconds);
// Standing form: any non-number second argument; drawn and left on screen,
// no wait, nothing saved.
bool OKNO_(Screen& scr, std::string_view text, std::string_view standing);
inline bool OKNO_(Screen& scr, std::string_view text, const char* standing) {
    return OKNO_(scr, text, std::string_view(standing));
}

// Draws the window with the text (no save, no wait): the standing form.
// `frame`/`textAttr` give the colours.
void drawMessageWindow(Screen& scr, std::string_view text, unsigned char frameAttr,
                       unsigned char textAttr);

// Yes/no question.  `def` is the default answer: "T", "N" or " " (blank: only
// T or N end the question, Enter and Esc do nothing).  A third argument "T"
// returns true at once without showing anything.  True means "T".
bool OKNO(Screen& scr, std::string_view question, std::string_view def,
          std::string_view third = {});

// Modal alert box with buttons.  ';' in the text breaks lines.  The box is
// centred, bright white on red; Left/Right (or Tab) move between buttons,
// Enter chooses, a button's first letter chooses it, Esc returns 0.  Returns
// the chosen button's number (1-based).
int ALERT(Screen& scr, std::string_view text, const std::vector<std::string>& buttons = {"Ok"});

}  // namespace st
