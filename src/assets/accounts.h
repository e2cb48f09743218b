// The account picker over the chart of accounts `pk` of the current period
// (area 2).
#pragma once
#include <string>
#include <string_view>

namespace st {

struct App;

// Field check of an account field at (row, col): an empty field, or an
// existing account with CZLON 0, is accepted as typed; otherwise the list
// opens at the longest typed prefix that begins an account; Enter takes the
// chosen account, Esc empties the field.  Without a chart any text is
// accepted.  False only when the chart cannot be opened.
bool FUNKONTO1(App& app, int row, int col, std::string& account, std::string_view prefix);

// The account list window; true when an account was chosen with Enter (pk
// then stands on it).  `kind` is "Konto1".
bool FUNPK_F(App& app, std::string_view kind);

// Path of the chart of accounts without extension: HH + "\pk", as a
// platform path ("20/03/pk").
std::string chartPath(const App& app);

}  // namespace st
