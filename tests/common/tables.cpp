/*
 * Builds test tables and reads them back. makeTable creates a file with the given fields, appends
 * a blank record for each row, fills it through fillRow and unlocks it, then closes the table.
 * stFieldsWithout and yearFieldsWithout parse the register layout descriptors and drop the named
 * fields. column walks a table's records and returns one field's trimmed values.
 */
#include "common/tables.h"

#include "store/layouts.h"

namespace st::testkit {

void makeTable(const std::string& path, const std::vector<FieldDef>& fields, const std::vector<Row>& rows) {
    Status s = Table::create(path, fields);
    ASSERT_TRUE(s.ok()) << path << ": " << s.message();
    auto t = openTable(path);
    ASSERT_TRUE(t);
    for (const Row& row : rows) {
        ASSERT_TRUE(t->appendBlank());
        fillRow(*t, row);
        // Each appended record is unlocked before the next append.
        ASSERT_TRUE(t->unlock().ok());
    }
    t->close();
}

namespace {
std::vector<FieldDef> without(const std::string& descriptor, std::initializer_list<const char*> drop) {
    Descriptor d;
    EXPECT_TRUE(parseDescriptor(descriptor, &d).ok());
    std::vector<FieldDef> out;
    for (const FieldDef& f : d.fields) {
        bool keep = true;
        for (const char* name : drop)
            if (f.name == name) keep = false;
        if (keep) out.push_back(f);
    }
    return out;
}
}  // namespace

std::vector<FieldDef> stFieldsWithout(std::initializer_list<const char*> drop, bool accounts) {
    return without(stDescriptor("st", accounts, false), drop);
}

std::vector<FieldDef> yearFieldsWithout(std::initializer_list<const char*> drop) {
    return without(yearDescriptor("st_ROK", false), drop);
}

std::vector<std::string> column(Table& t, const std::string& field) {
    std::vector<std::string> out;
    int keepOrder = t.order();
    Status m = t.setOrder(0);
    const FieldDef* f = t.field(field);
    for (m = m.ok() ? t.goTop() : m; m.ok() && !t.eof(); m = t.skip(1)) {
        std::string v = t.trimmed(field);
        // Numbers are stored right-aligned, so their leading blanks go too, and a blank number
        // becomes "".
        if (f && f->type == 'N') v.erase(0, v.find_first_not_of(' '));
        out.push_back(v);
    }
    EXPECT_TRUE(m.ok()) << t.path() << ": " << m.message();
    EXPECT_TRUE(t.setOrder(keepOrder).ok());
    return out;

}

}  // namespace st::testkit
