// The password prompt of the destructive commands: a double-framed box over
// the message window's place (rows 15-19, columns 30-72) with "PODAJ  HASŁO"
// and a masked entry of up to 10 characters in an answer box (rows 18-20,
// columns 37-65).  Two attempts; after a wrong first one the box says
// "       ZŁE  HASŁO !" with the bell.  The screen under it is put back
// afterwards.  Typed characters are never drawn: the entry field is drawn
// in a colour whose letters cannot be seen and only the stars of the mask
// show.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace st {

class Screen;
class PasswordEntry;

// HASLO(expected, title): true when the password was given within two
// attempts.  An empty `expected` is true at once, with nothing shown.  The
// title replaces "      PODAJ  HASŁO  !" on row 17 when given.
bool HASLO(Screen& scr, std::string_view expected, std::optional<std::string_view> title = std::nullopt);

// GET_HHHHH(row, col): reads one masked entry into `entry` (see
// util/password.h) at the position, row 19 column 50 by default.
void GET_HHHHH(Screen& scr, PasswordEntry& entry, int row = 19, int col = 50);

}  // namespace st
