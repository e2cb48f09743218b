// Small pieces the asset forms and pickers share: the colours of the forms,
// marker files, and the grid rows over a table (screen/table_rows.h).
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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
