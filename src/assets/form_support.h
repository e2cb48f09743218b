// Small pieces the asset forms and pickers share: the rows of a table for the
// grid widget (optionally filtered), the colours of the forms, marker files.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "screen/grid.h"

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

// The records of the table in `area`, in its controlling order, as grid rows:
// one column per named field (stored bytes).  With a filter only the records
// it accepts are rows.  The table is looked up at every call.
class TableRows : public GridSource {
public:
    using Filter = std::function<bool(const Table&)>;
    TableRows(App& app, int area, std::vector<std::string> fields, Filter filter = {});

    void goTop() override;
    void goBottom() override;
    long skip(long n) override;
    bool empty() override;
    std::string cell(int col) override;
    long rowId() override;
    void goTo(long id) override;
    int columnWidth(int col) override;

    // Whether the current record is a row (not at the end, filter accepts).
    bool isRow();
    // From the current record forward to the first row; to the last row of
    // the table when there is none after it.  False when there are no rows.
    bool settle();

private:
    Table* table() const;
    bool accepts(const Table& t) const;

    App& app_;
    int area_;
    std::vector<std::string> fields_;
    Filter filter_;
};

}  // namespace forms
}  // namespace st
