// Pieces shared by the test folders: a fresh data directory to work in,
// records written from (field, text) pairs, and the register tables opened
// as the start-up opens them.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/date.h"
#include "base/decimal.h"
#include "store/table.h"

namespace st::testkit {

// Makes a fresh directory under /tmp and works in it until destroyed; with
// `today` (YYYY-MM-DD) also fixes the program's date meanwhile.
class TempDataDir {
public:
    explicit TempDataDir(const std::string& tag, const char* today = nullptr) : old_(std::filesystem::current_path()) {
        std::string tmpl = "/tmp/st-" + tag + "-XXXXXX";
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        dir_ = tmpl;
        std::filesystem::current_path(dir_);
        if (today) ::setenv("ST_TODAY", today, 1);
        fixedToday_ = today != nullptr;
    }
    ~TempDataDir() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
        std::filesystem::remove_all(dir_, ec);
        if (fixedToday_) ::unsetenv("ST_TODAY");
    }
    TempDataDir(const TempDataDir&) = delete;
    TempDataDir& operator=(const TempDataDir&) = delete;
    const std::filesystem::path& path() const { return dir_; }

private:
    std::filesystem::path old_, dir_;
    bool fixedToday_ = false;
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

}  // namespace st::testkit
