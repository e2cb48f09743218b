// Small pieces the asset forms and pickers share: the rows of a table for the
// grid widget (optionally filtered), the colours of the forms, marker files.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// What a form's save says when it cannot write.
// The record lock was not had in time: the form stays open with the edits.
inline constexpr const char* kRecordBusy = "Rekord zajety";
// A write or look-up failed (disk full, damaged index): the reason follows.
inline constexpr const char* kNotSaved = "Zmiany nie zostały zapisane.;;";
// The record was saved on another station since the form read it; the
// fields it changed follow, then the question.
inline constexpr const char* kChangedElsewhere = "Ten rekord zmieniono na innym stanowisku;po otwarciu formularza:;;";
inline constexpr const char* kOverwriteQuestion = "Zapisac mimo to ?";

// The stored bytes of the named fields the table has, one after another:
// a form keeps this of the record it read, to see at save whether another
// station changed it meanwhile.
std::string fieldsImage(const Table& t, const std::vector<const char*>& fields);
// The fields whose stored value differs from `image` (as fieldsImage made
// it), one "NAME: value" line each, ';' after each.
std::string changedFields(const Table& t, const std::vector<const char*>& fields, const std::string& image);

// "Amortyzacja ksiegowa" or "Amortyzacja podatkowa" by AMOR_KP.
std::string viewTitle(const App& app);

// A marker file in the data directory (without regard to case).
bool marker(const App& app, std::string_view name);

bool blank(std::string_view s);
std::string rtrim(std::string_view s);
// Cut or padded with blanks to `width`.
std::string fit(std::string_view s, size_t width);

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
