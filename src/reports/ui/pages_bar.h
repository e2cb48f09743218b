// STRONY_ST: the page-settings bar shown before a statement runs.
#pragma once
#include <string_view>

namespace st {

struct App;

// Opens the statement's page-settings record (reports/pages.h) and shows it
// in a bar over rows 22-24: the title, "Drukarka:" with the printer name
// (first 8 characters, upper case) and "Ile wierszy na stronie ?" with the
// lines per page (3 digits, not negative).  Unless left with Esc the lines
// are stored.  A printer name changed here changes M_DRUKARKA for the
// statement's printer set-up only.  When `strony` cannot be opened: "Problem
// z strony.dbf" and nothing else.  Always true; `strony` stays open.
bool STRONY_ST(App& app, std::string_view title);

}  // namespace st
