// Tables for tests: records written from (field, text) pairs, tables made
// and opened in one call, the register layouts with fields left out, a
// column read back; and a test fixture that works in a fresh data directory.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/date.h"
#include "base/decimal.h"
#include "common/files.h"
#include "common/recording_ui.h"
#include "common/temp_dir.h"
#include "store/table.h"

namespace st::testkit {

// Makes a fresh directory and works in it for the test's duration.
class DataDirTest : public ::testing::Test {
protected:
    void SetUp() override { tmp_ = std::make_unique<TempDataDir>("data"); }
    void TearDown() override { tmp_.reset(); }
    const std::filesystem::path& dir() const { return tmp_->path(); }

private:
    std::unique_ptr<TempDataDir> tmp_;
};

// A record as (field, value) pairs; N fields take decimal text, D fields
// yyyymmdd, other fields the text itself.
using Row = std::vector<std::pair<std::string, std::string>>;

inline void fillRow(Table& t, const Row& row) {
    for (const auto& [name, value] : row) {
        const FieldDef* f = t.field(name);
        ASSERT_NE(f, nullptr) << name;
        Status s;
        if (f->type == 'N')
            s = t.put(name, Decimal::of(value));
        else if (f->type == 'D')
            s = t.put(name, Date::fromDtos(value));
        else
            s = t.put(name, value);
        ASSERT_TRUE(s.ok()) << name << ": " << s.message();
    }
}

inline std::vector<std::string> fieldNames(const Table& t) {
    std::vector<std::string> names;
    for (const FieldDef& f : t.fields()) names.push_back(f.name);
    return names;
}

inline std::unique_ptr<Table> openTable(const std::string& path, OpenMode mode = OpenMode::Exclusive) {
    std::unique_ptr<Table> t;
    Status s = Table::open(path, mode, &t);
    EXPECT_TRUE(s.ok()) << path << ": " << s.message();
    return t;
}

// The live records of a table as a sorted set of lines, every field's stored
// text: what two runs that appended in another order must agree on.
inline std::multiset<std::string> tableLines(const std::string& path) {
    std::multiset<std::string> out;
    std::unique_ptr<Table> t;
    Status s = Table::open(path, OpenMode::Shared, &t);
    EXPECT_TRUE(s.ok()) << path << ": " << s.message();
    if (!s.ok()) return out;
    for (Status m = t->goTop(); m.ok() && !t->eof(); m = t->skip(1)) {
        std::string line;
        for (const FieldDef& f : t->fields()) line += t->str(f.name) + "|";
        out.insert(line);
    }
    return out;
}

// Creates `path` with `fields` and appends `rows`.
void makeTable(const std::string& path, const std::vector<FieldDef>& fields, const std::vector<Row>& rows);

// The register layouts without the given fields (old layouts to upgrade).
std::vector<FieldDef> stFieldsWithout(std::initializer_list<const char*> drop, bool accounts = false);
std::vector<FieldDef> yearFieldsWithout(std::initializer_list<const char*> drop);

// Every live record's value of `field`, in physical order, trimmed (numbers
// on both sides; a blank number is "").
std::vector<std::string> column(Table& t, const std::string& field);

}  // namespace st::testkit
