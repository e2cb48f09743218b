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

bool TableRows::settle() {
    Table* t = table();
    if (!t) return false;
    while (!t->eof() && !accepts(*t)) t->skip(1);
    if (!t->eof()) return true;
    goBottom();
    return isRow();
}

void TableRows::goTop() {
    Table* t = table();
    if (!t) return;
    t->goTop();
    while (!t->eof() && !accepts(*t)) t->skip(1);
}

void TableRows::goBottom() {
    Table* t = table();
    if (!t) return;
    t->goBottom();
    while (!t->eof() && !accepts(*t)) {
        t->skip(-1);
        if (t->bof()) {
            if (!accepts(*t)) goTop();  // no row at all: ends at eof
            return;
        }
    }
}

long TableRows::skip(long n) {
    Table* t = table();
    if (!t || n == 0) return 0;
    long moved = 0;
    if (t->eof()) {
        // From the end position one step back is the last row.
        if (n > 0) return 0;
        goBottom();
        if (t->eof()) return 0;
        moved = -1;
    }
    while (moved < n) {
        uint32_t from = t->recno();
        t->skip(1);
        while (!t->eof() && !accepts(*t)) t->skip(1);
        if (t->eof()) {
            t->go(from);
            break;
        }
        ++moved;
    }
    while (moved > n) {
        uint32_t from = t->recno();
        bool ok = false;
        for (;;) {
            t->skip(-1);
            if (t->bof()) break;
            if (accepts(*t)) {
                ok = true;
                break;
            }
        }
        if (!ok) {
            t->go(from);
            break;
        }
        --moved;
    }
    return moved;
}

bool TableRows::empty() {
    Table* t = table();
    if (!t) return true;
    if (isRow()) return false;
    uint32_t at = t->recno();
    goTop();
    bool none = t->eof();
    t->go(at);
    return none;
}

std::string TableRows::cell(int col) {
    Table* t = table();
    if (!t || col < 0 || col >= static_cast<int>(fields_.size())) return {};
    return t->str(fields_[col]);
}

long TableRows::rowId() {
    Table* t = table();
    return t ? static_cast<long>(t->recno()) : 0;
}

void TableRows::goTo(long id) {
    Table* t = table();
    if (t) t->go(static_cast<uint32_t>(id));
}

int TableRows::columnWidth(int col) {
    Table* t = table();
    if (!t || col < 0 || col >= static_cast<int>(fields_.size())) return -1;
    const FieldDef* f = t->field(fields_[col]);
    return f ? f->width : -1;
}

}  // namespace st
