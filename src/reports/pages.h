// The page settings of the statements: the table `strony` (area 111), one
// record per printer name and statement title with the number of lines per
// page.  The print path does not read them; the report menu shows and stores
// them before each statement (see reports/ui/pages_bar.h).
//
// Opening (every time): the table is created when missing; a station that
// gets it exclusively converts an old layout (no NODB, or PROCEDURA narrower
// than 30: the records are kept in "xxx.dbf" while the table is made anew,
// then appended back) and rebuilds the index "strony" on
// "drukarka+procedura"; then it is opened shared with that index.
//
// The record: the printer's first 8 characters and the title padded to 30.
// When there is none, a record with a blank printer name and the title (a
// template) is taken over, else one is appended; it gets the printer name and
// the title (lock 10 seconds), then the company's name lines and "ST" (lock
// 1 second).  A lock not had in time leaves the value unstored.
#pragma once
#include <string_view>

namespace st {

struct App;

namespace reports {

// Steps above; false when `strony` cannot be opened shared (nothing is
// positioned; the caller says "Problem z strony.dbf").  The selected area is kept.
bool openPagesRecord(App& app, std::string_view title);
// The positioned record's lines per page (0 when none is positioned).
int pagesLines(App& app);
// Stores the lines per page on the positioned record (lock 1 second); false
// when the lock was not had.
bool storePagesLines(App& app, int lines);
// Closes `strony` (after the statement).
void closePages(App& app);

}  // namespace reports
}  // namespace st
