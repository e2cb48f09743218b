// Shared fixtures of the opening and locking tests: a fresh data directory
// that is the working directory while a test runs, a recording Ui with hooks,
// and small table builders.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ui.h"
#include "common/fixtures.h"
#include "store/table.h"

namespace st::testing {

// Makes a fresh directory and works in it for the test's duration.
class DataDirTest : public ::testing::Test {
protected:
    void SetUp() override { tmp_ = std::make_unique<testkit::TempDataDir>("storeopen"); }
    void TearDown() override { tmp_.reset(); }
    const std::filesystem::path& dir() const { return tmp_->path(); }

private:
    std::unique_ptr<testkit::TempDataDir> tmp_;
};

// RecordingUi that also records saved blocks and lets a test act on pauses
// and messages (to free a table after N tries, for instance).
class HookUi : public RecordingUi {
public:
    std::vector<std::string> blocks;  // "save:top,left,bottom,right:handle" / "restore:handle"
    std::function<void(int pauseNumber)> onPause;
    std::function<void(const std::string& text)> onStanding;
    int nextHandle = 1;

    int saveBlock(int t, int l, int b, int r) override {
        int h = nextHandle++;
        blocks.push_back("save:" + std::to_string(t) + "," + std::to_string(l) + "," + std::to_string(b) + "," +
                         std::to_string(r) + ":" + std::to_string(h));
        return h;
    }
    void restoreBlock(int h) override { blocks.push_back("restore:" + std::to_string(h)); }
    bool pause(int ms) override {
        bool key = RecordingUi::pause(ms);
        if (onPause) onPause(pauses);
        return key;
    }
    void standing(std::string_view t) override {
        RecordingUi::standing(t);
        if (onStanding) onStanding(std::string(t));
    }
    int count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& s : said)
            if (s.rfind(prefix, 0) == 0) ++n;
        return n;
    }
    std::string alerts() const {
        std::string all;
        for (const std::string& s : said)
            if (s.rfind("alert:", 0) == 0) all += s + "\n";
        return all;
    }
};

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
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

using testkit::fillRow;
using testkit::Row;

// Creates `path` with `fields` and appends `rows`.
void makeTable(const std::string& path, const std::vector<FieldDef>& fields, const std::vector<Row>& rows);

// The register layouts without the given fields (old layouts to upgrade).
std::vector<FieldDef> stFieldsWithout(std::initializer_list<const char*> drop, bool accounts = false);
std::vector<FieldDef> yearFieldsWithout(std::initializer_list<const char*> drop);

// Every live record's value of `field`, in physical order, trimmed (numbers
// on both sides; a blank number is "").
std::vector<std::string> column(Table& t, const std::string& field);

}  // namespace st::testing
