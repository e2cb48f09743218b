// The grid's rows over a table whose index breaks under it: every move ends,
// and the failure is kept for the caller instead of being stepped over.
#include "screen/table_rows.h"

#include <gtest/gtest.h>

#include "common/files.h"
#include "common/tables.h"
#include "common/temp_dir.h"
#include "store/areas.h"
#include "text/bytes.h"

namespace st::testkit {
namespace {

constexpr int kArea = 11;

class TableRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.file("t.dbf");
        ntx = dir.file("t.ntx");
        ASSERT_TRUE(Table::create(path, {{"INDEKS", 'C', 8, 0}}).ok());
        auto t = openTable(path);
        for (int i = 0; i < 300; ++i) {
            ASSERT_TRUE(t->appendBlank().ok());
            ASSERT_TRUE(t->put("INDEKS", "I" + std::to_string(i * 7 % 300)).ok());
        }
        ASSERT_TRUE(t->createIndex(ntx, "indeks").ok());
        t->close();
        ASSERT_TRUE(t->lastError().ok());
    }

    // The table cut to its first `keep` records: the index still names the
    // rest, so a walk in index order meets a record that is not there.
    void cutTo(uint32_t keep) {
        std::string b = readFile(path);
        bytes::put32(b.data() + 4, keep);
        b.resize(size_t(bytes::get16(b.data() + 8)) + keep * 9);
        writeFile(path, b);
    }

    void open() {
        areas.select(kArea);
        ASSERT_TRUE(areas.open(path, "t", OpenMode::Shared).ok());
        ASSERT_TRUE(areas.at(kArea)->attachIndex(ntx).ok());
        ASSERT_TRUE(areas.at(kArea)->setOrder(1).ok());
    }

    TempDir dir;
    std::string path, ntx;
    WorkAreas areas;
};

TEST_F(TableRowsTest, SoundTableMovesWithoutFailure) {
    open();
    TableRows rows(areas, kArea, {"INDEKS"});
    rows.goTop();
    EXPECT_EQ(rows.skip(1000), 299);
    EXPECT_EQ(rows.skip(-1000), -299);
    rows.goBottom();
    EXPECT_EQ(rows.cell(0), "I99     ");
    EXPECT_TRUE(rows.takeFailure().ok());
}

TEST_F(TableRowsTest, BrokenIndexEndsEveryMoveAndIsTold) {
    cutTo(30);
    open();
    const TableRows::Filter rejectAll = [](const Table&) { return false; };
    struct Case {
        const char* what;
        TableRows::Filter filter;
        std::function<void(TableRows&)> move;
    } cases[] = {
        {"skip forward", {}, [](TableRows& r) { r.goTop(); EXPECT_LT(r.skip(1000), 1000); }},
        {"to the last row", {}, [](TableRows& r) { r.goBottom(); }},
        {"skip back from the end", {}, [](TableRows& r) { r.goTop(); r.skip(1000); r.skip(-1000); }},
        // A filter that takes no record walks the whole order looking for one.
        {"no row accepted, from the top", rejectAll, [](TableRows& r) { r.goTop(); }},
        {"no row accepted, settling", rejectAll, [](TableRows& r) { EXPECT_FALSE(r.settle()); }},
        {"no row accepted, empty?", rejectAll, [](TableRows& r) { r.empty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableRows rows(areas, kArea, {"INDEKS"}, c.filter);
        c.move(rows);
        const Status failure = rows.takeFailure();
        EXPECT_EQ(failure.code(), Code::Corrupt) << failure.message();
        EXPECT_NE(failure.message().find("t.ntx"), std::string::npos) << failure.message();
        EXPECT_TRUE(rows.takeFailure().ok()) << "told once";
    }
}

}  // namespace
}  // namespace st::testkit
