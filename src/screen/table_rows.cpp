/*
 * Adapts one work-area table to the grid's row interface: each call looks the table up again by
 * area number, so a closed area reads as no rows rather than a dangling pointer. An optional
 * filter decides which records count as rows, and every move steps past rejected records. Each
 * table move goes through moved(), which keeps only the first failed status until takeFailure()
 * hands it out and clears it. skip() counts only accepted rows, and when it runs out of rows it
 * returns to the last row it reached.
 */
#include "screen/table_rows.h"

#include "store/areas.h"
#include "store/table.h"

namespace st {

TableRows::TableRows(WorkAreas& areas, int area, std::vector<std::string> fields, Filter filter)
    : areas_(areas), area_(area), fields_(std::move(fields)), filter_(std::move(filter)) {}

Table* TableRows::table() const { return areas_.at(area_); }

bool TableRows::accepts(const Table& t) const { return !filter_ || filter_(t); }

bool TableRows::isRow() {
    Table* t = table();
    return t && !t->eof() && accepts(*t);
}

bool TableRows::moved(const Status& s) {
    if (s.ok()) return true;
    // Only the first failure is kept, so a later failed move cannot hide the one that stopped the
    // grid.
    if (failure_.ok()) failure_ = s;
    return false;
}

bool TableRows::skipRejected(Table& t) {
    while (!t.eof() && !accepts(t))
        if (!moved(t.skip(1))) return false;
    return true;
}

// A forward search that ends at eof falls back to goBottom, so settling near the end lands on the
// last accepted row instead.
bool TableRows::settle() {
    Table* t = table();
    if (!t) return false;
    if (!skipRejected(*t)) return false;
    if (!t->eof()) return true;
    goBottom();
    return isRow();
}

void TableRows::goTop() {
    Table* t = table();
    if (!t) return;
    if (moved(t->goTop())) skipRejected(*t);
}

void TableRows::goBottom() {
    Table* t = table();
    if (!t) return;
    if (!moved(t->goBottom())) return;
    // Walks backward past rejected records from the table's bottom.
    while (!t->eof() && !accepts(*t)) {
        if (!moved(t->skip(-1))) return;
        if (t->bof()) {
            if (!accepts(*t)) goTop();  // no row at all: ends at eof
            return;
        }
    }
}

// A move that fails (a damaged index, a failed read) ends the skip where it
// stands: the grid shows what it has, failure() tells the caller.
long TableRows::skip(long n) {
    Table* t = table();
    if (!t || n == 0) return 0;
    long done = 0;
    // At eof a forward skip has nowhere to go, while a backward one counts goBottom's landing as
    // its first step: skip(-3) sets done to -1 and the loop below takes two more steps.
    if (t->eof()) {
        // From the end position one step back is the last row.
        if (n > 0) return 0;
        goBottom();
        if (t->eof()) return 0;
        done = -1;
    }
    while (done < n) {
        uint32_t from = t->recno();
        if (!moved(t->skip(1)) || !skipRejected(*t)) break;
        // Stepping past the last row lands on eof; returning to `from` leaves the grid on its last
        // row, and that step is not counted.
        if (t->eof()) {
            moved(t->go(from));
            break;
        }
        ++done;
    }
    while (done > n) {
        uint32_t from = t->recno();
        bool ok = false, failed = false;
        // Steps back until a record the filter accepts, a failed move, or bof; reaching bof counts
        // no step.
        for (;;) {
            if (!moved(t->skip(-1))) {
                failed = true;
                break;
            }
            if (t->bof()) break;
            if (accepts(*t)) {
                ok = true;
                break;
            }
        }
        if (failed) break;
        // No accepted record lay before `from`, so the table goes back there and the skip stops
        // short of n.
        if (!ok) {
            moved(t->go(from));
            break;
        }
        --done;
    }
    return done;
}

bool TableRows::empty() {
    Table* t = table();
    if (!t) return true;
    if (isRow()) return false;
    // Looking for any row moves the table, so the current record is remembered and restored,
    // leaving the caller where it was.
    uint32_t at = t->recno();
    goTop();
    bool none = t->eof();
    moved(t->go(at));
    return none;
}

std::string TableRows::cell(int col) {
    Table* t = table();
    // A column with no named field gives an empty cell.
    if (!t || col < 0 || col >= static_cast<int>(fields_.size())) return {};
    return t->str(fields_[col]);
}

long TableRows::rowId() {
    Table* t = table();
    return t ? static_cast<long>(t->recno()) : 0;
}

void TableRows::goTo(long id) {
    Table* t = table();
    if (t) moved(t->go(static_cast<uint32_t>(id)));
}

Status TableRows::takeFailure() {
    Status s = std::move(failure_);
    failure_ = Status::Ok();
    return s;
}

int TableRows::columnWidth(int col) {
    Table* t = table();
    // -1 when the column has no named field or the table has no such field.
    if (!t || col < 0 || col >= static_cast<int>(fields_.size())) return -1;
    const FieldDef* f = t->field(fields_[col]);
    return f ? f->width : -1;
}

}  // namespace st
