// Small pieces the asset forms and pickers share: the colours of the forms,
// marker files, and the grid rows over a table (screen/table_rows.h).
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "base/text.h"
#include "screen/grid.h"
#include "screen/table_rows.h"

namespace st {

struct App;
class Table;

namespace forms {

// Labels brown on black, input fields bright white on brown.
inline constexpr const char* kCardColors = "GR/N,W+/GR";
// Black on brown: values a check shows again next to their field.
inline constexpr Attr kShownAgain = makeAttr(0, 6);
// Brown on black: labels.
inline constexpr Attr kLabel = makeAttr(6, 0);
// Bright white on black: the title line.
inline constexpr Attr kTitle = makeAttr(15, 0);
// Bright red on black: the lock flag of the seven-year view.
inline constexpr Attr kLockFlag = makeAttr(12, 0);

// What a form's save says when it cannot write.
// The record lock was not had in time: the form stays open with the edits.
inline constexpr const char* kRecordBusy = "Rekord zajety";
// A write or look-up failed (disk full, damaged index): the reason follows.
inline constexpr const char* kNotSaved = "Zmiany nie zostały zapisane.;;";
// The record was saved on another station since the form read it; the
// fields it changed follow, then the question.
inline constexpr const char* kChangedElsewhere = "Ten rekord zmieniono na innym stanowisku;po otwarciu formularza:;;";
inline constexpr const char* kOverwriteQuestion = "Zapisac mimo to ?";

// A lock, append, look-up or write of a save that did not succeed is said:
// a record another station holds with kRecordBusy, any other failure with
// kNotSaved and its reason.  True when it did not succeed (the form then
// stays open with the edits).
bool refused(App& app, const Status& s);

// "NAME: value;" for each named field of the table's current record (a date
// as dd.mm.yyyy, any other value without the blanks around it): the fields
// another station changed, as the lost-update message lists them.
std::string fieldValues(const Table& t, const std::vector<const char*>& fields);

// "Amortyzacja ksiegowa" or "Amortyzacja podatkowa" by AMOR_KP.
std::string viewTitle(const App& app);

// A marker file in the data directory (without regard to case).
bool marker(const App& app, std::string_view name);

using st::blank;
using st::rtrim;
// Cut or padded with blanks to `width`.
inline std::string fit(std::string_view s, size_t width) { return fitText(s, width); }

using st::TableRows;

}  // namespace forms
}  // namespace st
