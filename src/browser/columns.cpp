/*
 * Turns the asset table's field definitions into grid columns and renders each cell of the current
 * record. It also decides which rows count as finished and supplies the fixed texts of row 24.
 * assetColumns fixes every column's width once, and cellText then cuts or pads each cell to that
 * width.
 */
#include "browser/columns.h"

#include "base/text.h"

#include <algorithm>

namespace st {

namespace {

// Dates always take 10 characters and logicals 1; every other type takes its stored width.
int shownWidth(const FieldDef& f) {
    switch (f.type) {
        case 'D': return 10;
        case 'L': return 1;
        default: return f.width;
    }
}

}  // namespace

std::vector<GridColumn> assetColumns(const Table& t) {
    std::vector<GridColumn> cols;
    for (const FieldDef& f : t.fields()) {
        GridColumn c;
        c.heading = f.name;
        c.field = f;
        // A date field "DATA" gets max(4, 10) = 10; a logical named "ZN" gets max(2, 1) = 2.
        c.width = std::max<int>(static_cast<int>(f.name.size()), shownWidth(f));
        cols.push_back(std::move(c));
    }
    return cols;
}

std::string cellText(const Table& t, const GridColumn& col) {
    const FieldDef& f = col.field;
    std::string v;
    switch (f.type) {
        case 'N': {
            std::string raw = t.str(f.name);
            if (auto d = Decimal::parse(raw)) {
                if (auto s = d->field(f.width, f.decimals)) {
                    v = *s;
                    break;
                }
            }
            // A number that cannot be parsed, or does not fit its width and decimals, falls
            // through to here.
            v = raw;  // overflow marks or damaged text: shown as stored
            break;
        }
        case 'D': v = t.date(f.name).dmy(); break;
        // A blank stored logical shows a blank rather than F.
        case 'L': v.assign(1, t.str(f.name).empty() ? ' ' : (t.logical(f.name) ? 'T' : 'F')); break;
        default: v = t.str(f.name); break;
    }
    // Numbers stay right-aligned under a heading that is wider than they are.
    if (f.type == 'N' && static_cast<int>(v.size()) < col.width)
        v = std::string(col.width - v.size(), ' ') + v;
    // The max guards a negative width; fitText then cuts or pads the text to the column.
    return fitText(v, static_cast<size_t>(std::max(col.width, 0)));
}

bool isFinishedAsset(const Table& t, std::string_view workYear) {
    if (t.eof()) return false;
    std::string u = t.str("U");
    if (u == "U") {
        std::string rokUm = t.trimmed("ROK_UM");
        // Equal-length year texts compare in year order, so "2019" < "2020" holds.
        return !rokUm.empty() && rokUm < std::string(workYear);
    }
    if (u == "L") return !t.date("DATA_LT").empty();
    return false;
}

std::string orderLabel(int order) {
    switch (order) {
        case 1: return "1) Data_zakupu      ";
        case 2: return "2) Indeks           ";
        case 3: return "3) Grupa+Data_zakupu";
        default: return std::string(20, ' ');
    }
}

std::string keyHelpLine() {
    return std::string(32, ' ') + "F5-Przyjecie  F8-Likwidacja  F9-Druk  F10-Koniec";
}

}  // namespace st
