// Tables with NTX indexes: key expressions, seek, navigation in key order,
// index upkeep on append and key change, sharing, the legacy sample, and
// damaged files.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "text/bytes.h"
#include "store/keyexpr.h"
#include "store/ntx.h"
#include "store/table.h"
#include "store_test_util.h"

namespace st {
namespace {

using testkit::openTable;
using testkit::readFile;
using testkit::TempDir;
using testkit::writeFile;

// Fields for the key-expression test, with every name used by the register's expressions.
std::vector<FieldDef> stFields() {
    return {{"INDEKS", 'C', 8, 0}, {"DATA", 'D', 8, 0},  {"NAZWA", 'C', 30, 0},
            {"GRUPA", 'C', 8, 0},  {"ROK", 'C', 4, 0},   {"LP", 'C', 3, 0},
            {"WARTOSC", 'N', 12, 2}, {"WN_MA", 'C', 1, 0}, {"NRKON", 'C', 16, 0},
            {"MA_490", 'C', 1, 0}};
}

// Every key expression the register uses, evaluated on one record.
TEST(KeyExprTest, TheRegistersExpressions) {
    // Two records are appended and only the second is filled, so RECNO() gives 2 in the keys and
    // record 1 stays blank for the empty-date check.
    TempDir dir;
    std::string path = dir.file("k.dbf");
    ASSERT_TRUE(Table::create(path, stFields()).ok());
    auto t = openTable(path);
    ASSERT_TRUE(t->appendBlank());
    ASSERT_TRUE(t->appendBlank());
    ASSERT_TRUE(t->put("INDEKS", "A001").ok());
    ASSERT_TRUE(t->put("DATA", Date::of(2023, 5, 17)).ok());
    ASSERT_TRUE(t->put("GRUPA", "491").ok());
    ASSERT_TRUE(t->put("ROK", "2024").ok());
    ASSERT_TRUE(t->put("LP", "  7").ok());
    ASSERT_TRUE(t->put("WN_MA", "W").ok());
    ASSERT_TRUE(t->put("NRKON", "400-01").ok());
    ASSERT_TRUE(t->put("MA_490", "T").ok());
    ASSERT_TRUE(t->put("NAZWA", "biurko").ok());
    ASSERT_TRUE(t->put("WARTOSC", Decimal::of("-12.5")).ok());
    // Character fields keep their full width in keys, and STR(RECNO(),n) is right-aligned, for
    // example "lp+STR(RECNO(),4)" gives "  7" + "   2". An expression that is refused (unknown
    // fields, a bare number, DTOS of text, a dangling "+", TRIM) evaluates to "". The alias
    // prefix, the mixed case and the spaces in "st->Indeks + Rok" are accepted.
    struct Case {
        const char* expr;
        const char* key;
    } cases[] = {
        {"DTOS(data)+STR(RECNO(),5)", "20230517    2"},
        {"indeks", "A001    "},
        {"INDEKS", "A001    "},
        {"grupa+DTOS(data)+STR(RECNO(),5)", "491     20230517    2"},
        {"indeks+rok", "A001    2024"},
        {"drukarka+procedura", ""},  // fields this table lacks
        {"lp+STR(RECNO(),4)", "  7   2"},
        {"wn_ma+nrkon+ma_490", "W400-01          T"},
        {"nrkon", "400-01          "},
        {"grupa", "491     "},
        {"st->Indeks + Rok", "A001    2024"},
        {"UPPER(nazwa)", "BIURKO                        "},
        {"SUBSTR(DTOS(data),1,4)+LEFT(indeks,2)", "2023A0"},
        {"STR(wartosc,8,1)", "   -12.5"},
        {"wartosc", ""},  // a bare number is refused
        {"DTOS(indeks)", ""},
        {"indeks+", ""},
        {"TRIM(indeks)", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(t->evalKey(c.expr), c.key) << c.expr;
    // An empty date gives blanks, which sort first.
    ASSERT_TRUE(t->go(1).ok());
    EXPECT_EQ(t->evalKey("DTOS(data)+STR(RECNO(),5)"), "            1");
    // A width of zero is refused and gives an empty key.
    EXPECT_EQ(t->evalKey("STR(RECNO(),0)"), "");
}

TEST(KeyExprTest, RecordNumbersTooWideGiveAsterisks) {
    // A one-field layout built by hand: A is 1 wide at offset 1, after the flag byte, so in the
    // raw record " x" the value of A is 'x'.
    std::vector<dbf::Field> fields(1);
    fields[0].def = {"A", 'C', 1, 0};
    fields[0].offset = 1;
    KeyExpr k;
    ASSERT_TRUE(KeyExpr::compile("a+STR(RECNO(),4)", fields, &k).ok());
    // The key size is the width of A plus the STR width: 1 + 4 = 5.
    EXPECT_EQ(k.size(), 5);
    EXPECT_EQ(k.eval(" x", 123), "x 123");
    // 12345 needs five digits but STR has four, so the number part is filled with asterisks.
    EXPECT_EQ(k.eval(" x", 12345), "x****");
    EXPECT_TRUE(k.usesField(0));
}

// A year table with an "indeks+rok" index, checked against a model.
class IndexedTable : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the table is created here. Each test makes or attaches the index itself.
        path = dir.file("st_rok.dbf");
        ntxPath = dir.file("st_rok.ntx");
        ASSERT_TRUE(Table::create(path, {{"INDEKS", 'C', 8, 0}, {"ROK", 'C', 4, 0}, {"UM_RO", 'N', 12, 2}}).ok());
    }

    // Appends a record with the two key fields and records its key and record number in `model`.
    // The set is ordered by key and then by record number, which is the order the index must show.
    void add(Table& t, const std::string& indeks, const std::string& rok) {
        ASSERT_TRUE(t.appendBlank());
        ASSERT_TRUE(t.put("INDEKS", indeks).ok());
        ASSERT_TRUE(t.put("ROK", rok).ok());
        model.emplace(t.evalKey("indeks+rok"), t.recno());
    }

    // Walks the table in the controlling order and compares with the model
    // (deleted records left out).
    void expectOrder(Table& t, const std::set<uint32_t>& deleted = {}) {
        // Walks forwards from goTop to eof and backwards from goBottom, and both walks must give
        // the model's order. The ASSERT_LE bounds stop a looping index from running forever, and
        // they allow one extra record so that EXPECT_EQ can still show it.
        std::vector<uint32_t> want, got;
        for (auto& e : model)
            if (!deleted.count(e.second)) want.push_back(e.second);
        ASSERT_TRUE(t.goTop().ok());
        while (!t.eof()) {
            got.push_back(t.recno());
            ASSERT_TRUE(t.skip().ok());
            ASSERT_LE(got.size(), want.size() + 1);
        }
        EXPECT_EQ(got, want);
        std::vector<uint32_t> back;
        ASSERT_TRUE(t.goBottom().ok());
        while (!t.bof() && !t.eof()) {
            back.push_back(t.recno());
            ASSERT_TRUE(t.skip(-1).ok());
            ASSERT_LE(back.size(), want.size() + 1);
        }
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(back, want);
    }

    TempDir dir;
    std::string path, ntxPath;
    std::set<std::pair<std::string, uint32_t>> model;
};

// The keys by record are 1 B002 2024, 2 A001 2023, 3 B002 2023, 4 A001 2024, 5 C003 2020 and 6
// A001 2023. That gives the order 2, 6, 4, 3, 1, 5.
TEST_F(IndexedTable, BuildSeekAndNavigate) {
    auto t = openTable(path);
    add(*t, "B002", "2024");
    add(*t, "A001", "2023");
    add(*t, "B002", "2023");
    add(*t, "A001", "2024");
    add(*t, "C003", "2020");
    add(*t, "A001", "2023");  // a duplicate key
    ASSERT_TRUE(t->unlock().ok());
    // The index created here becomes the controlling order 1.
    ASSERT_TRUE(t->createIndex(ntxPath, "indeks+rok").ok());
    EXPECT_EQ(t->indexCount(), 1);
    EXPECT_EQ(t->order(), 1);
    EXPECT_EQ(t->indexExpr(1), "indeks+rok");
    EXPECT_EQ(t->indexPath(1), ntxPath);
    expectOrder(*t);

    struct Seek {
        const char* key;
        bool found;
        uint32_t recno;
    } seeks[] = {
        {"A001", true, 2},        {"A001    2024", true, 4}, {"B002", true, 3},
        {"B", true, 3},           {"A002", false, 7},       {"C003    2021", false, 7},
        {"", true, 2},            {"Z", false, 7},          {"C003    2020  ", true, 5},
        {"C003    2020X", false, 7},
    };
    for (const auto& s : seeks) {
        EXPECT_EQ(t->seek(s.key).found(), s.found) << s.key;
        EXPECT_EQ(t->found(), s.found) << s.key;
        EXPECT_EQ(t->recno(), s.recno) << s.key;
        EXPECT_EQ(t->eof(), !s.found) << s.key;
    }
    // After a seek, skip goes on in key order.
    ASSERT_TRUE(t->seek("A001    2023").found());
    // Record 2's key is shared with record 6, which comes next because it has the higher number,
    // and then record 4 follows.
    ASSERT_TRUE(t->skip().ok());
    EXPECT_EQ(t->recno(), 6u);
    ASSERT_TRUE(t->skip().ok());
    EXPECT_EQ(t->recno(), 4u);
    // Physical order again.
    ASSERT_TRUE(t->setOrder(0).ok());
    ASSERT_TRUE(t->goTop().ok());
    EXPECT_EQ(t->recno(), 1u);
    // With no controlling index a seek finds nothing. Order 2 does not exist, since only one index
    // is attached.
    EXPECT_FALSE(t->seek("A001").found());
    EXPECT_EQ(t->setOrder(2).code(), Code::Invalid);
    ASSERT_TRUE(t->setOrder(1).ok());
    ASSERT_TRUE(t->verifyIndex(1).ok());
}

TEST_F(IndexedTable, DeletedRecordsKeepKeysButAreSkipped) {
    auto t = openTable(path);
    // The values X0, X1 and X2 cycle over records 1..10, so X0 falls on records 1, 4, 7 and 10.
    for (int i = 0; i < 10; ++i) add(*t, "X" + std::to_string(i % 3), std::to_string(2020 + i));
    ASSERT_TRUE(t->createIndex(ntxPath, "indeks+rok").ok());
    for (uint32_t r : {1u, 4u, 10u}) {
        ASSERT_TRUE(t->go(r).ok());
        ASSERT_TRUE(t->deleteRecord().ok());
    }
    expectOrder(*t, {1, 4, 10});
    // X0: records 1, 4, 7, 10; the first visible one is 7.
    EXPECT_TRUE(t->seek("X0").found());
    EXPECT_EQ(t->recno(), 7u);
    ASSERT_TRUE(t->go(4).ok());
    ASSERT_TRUE(t->deleteRecord().ok());  // already deleted: no change
    ASSERT_TRUE(t->go(7).ok());
    ASSERT_TRUE(t->deleteRecord().ok());
    EXPECT_FALSE(t->seek("X0").found());  // all deleted: not found, no nearest match
    EXPECT_TRUE(t->eof());
    Ntx::CheckResult cr;
    std::unique_ptr<Ntx> x;
    // The table is closed so the NTX can be opened alone and exclusively and checked.
    t->close();
    ASSERT_TRUE(Ntx::open(ntxPath, OpenMode::Exclusive, &x).ok());
    ASSERT_TRUE(x->check(&cr).ok());
    EXPECT_EQ(cr.keys, 10u);  // deleted records keep their keys
}

TEST_F(IndexedTable, UpkeepOnAppendAndKeyChangeAgainstAModel) {
    std::mt19937 rng(2024);
    SCOPED_TRACE("seed 2024");
    auto t = openTable(path);
    // The index is created on the empty table, so all 400 appended keys enter by insertion.
    ASSERT_TRUE(t->createIndex(ntxPath, "indeks+rok").ok());
    for (int i = 0; i < 400; ++i) add(*t, "I" + std::to_string(rng() % 50), std::to_string(2000 + rng() % 30));
    ASSERT_TRUE(t->unlock().ok());
    expectOrder(*t);
    for (int i = 0; i < 400; ++i) {
        uint32_t r = 1 + rng() % t->recCount();
        ASSERT_TRUE(t->go(r).ok());
        // The key is evaluated before the change, so the exact old pair is removed from the model.
        model.erase({t->evalKey("indeks+rok"), r});
        if (rng() % 2) {
            ASSERT_TRUE(t->put("INDEKS", "I" + std::to_string(rng() % 50)).ok());
        }
        ASSERT_TRUE(t->put("ROK", std::to_string(2000 + rng() % 30)).ok());
        ASSERT_TRUE(t->put("UM_RO", Decimal::fromInt(i)).ok());  // not in the key
        model.emplace(t->evalKey("indeks+rok"), r);
        if (i % 3 == 0) {
            ASSERT_TRUE(t->skip().ok());  // leaving the record writes it
        }
    }
    // Pending changes are written before the order is walked and the index verified.
    ASSERT_TRUE(t->flush().ok());
    expectOrder(*t);
    ASSERT_TRUE(t->verifyIndex(1).ok());
    // Everything survives reopening.
    t->close();
    t = openTable(path, OpenMode::Shared);
    // A newly opened table has no index until it is attached.
    ASSERT_TRUE(t->attachIndex(ntxPath).ok());
    expectOrder(*t);
    ASSERT_TRUE(t->verifyIndex(1).ok());
}

TEST_F(IndexedTable, ChangingTheKeyMovesTheCurrentRecordInTheOrder) {
    auto t = openTable(path);
    add(*t, "A", "2020");
    add(*t, "B", "2020");
    add(*t, "C", "2020");
    ASSERT_TRUE(t->createIndex(ntxPath, "indeks+rok").ok());
    // Record 1 holds the lowest key. Changing it to D moves it to the end, so the next skip starts
    // there and meets eof.
    ASSERT_TRUE(t->seek("A").found());
    ASSERT_TRUE(t->put("INDEKS", "D").ok());
    ASSERT_TRUE(t->skip().ok());  // from D: nothing follows
    EXPECT_TRUE(t->eof());
    ASSERT_TRUE(t->seek("B").found());
    EXPECT_EQ(t->recno(), 2u);
}

TEST_F(IndexedTable, SeveralIndexesAreAllKeptUp) {
    std::string p2 = dir.file("st_rok2.ntx");
    auto t = openTable(path);
    ASSERT_TRUE(t->createIndex(ntxPath, "indeks+rok").ok());
    // The second index is created but order 1 stays in control.
    ASSERT_TRUE(t->createIndex(p2, "rok+STR(RECNO(),5)").ok());
    EXPECT_EQ(t->order(), 1);
    add(*t, "A", "2022");
    add(*t, "B", "2021");
    // Records 1 A 2022, 2 B 2021 and 3 C 2020 are added with both indexes open, so each of them
    // gets all three keys by insertion.
    add(*t, "C", "2020");
    ASSERT_TRUE(t->setOrder(2).ok());
    ASSERT_TRUE(t->goTop().ok());
    EXPECT_EQ(t->recno(), 3u);
    // Record 3's year goes from 2020, the first, to 2030, the last, so in order 2 the top becomes
    // record 2 and the bottom becomes record 3.
    ASSERT_TRUE(t->put("ROK", "2030").ok());
    ASSERT_TRUE(t->goTop().ok());
    EXPECT_EQ(t->recno(), 2u);
    ASSERT_TRUE(t->goBottom().ok());
    EXPECT_EQ(t->recno(), 3u);
    ASSERT_TRUE(t->setOrder(1).ok());
    ASSERT_TRUE(t->goBottom().ok());
    EXPECT_EQ(t->recno(), 3u);
    ASSERT_TRUE(t->verifyIndex(1).ok());
    ASSERT_TRUE(t->verifyIndex(2).ok());
    // Closing the indexes detaches both and falls back to physical order 0.
    t->closeIndexes();
    EXPECT_EQ(t->indexCount(), 0);
    EXPECT_EQ(t->order(), 0);
}

TEST_F(IndexedTable, TwoHandlesShareTheIndex) {
    {
        // The block closes the creating handle, leaving the index file for two shared handles.
        auto t = openTable(path);
        add(*t, "M", "2000");
        ASSERT_TRUE(t->createIndex(ntxPath, "indeks+rok").ok());
    }
    auto a = openTable(path, OpenMode::Shared);
    auto b = openTable(path, OpenMode::Shared);
    ASSERT_TRUE(a->attachIndex(ntxPath).ok());
    ASSERT_TRUE(b->attachIndex(ntxPath).ok());
    ASSERT_TRUE(a->goTop().ok());  // a caches the index pages
    for (int i = 0; i < 300; ++i) add(*b, "K" + std::to_string(i), "2001");
    ASSERT_TRUE(b->unlock().ok());
    // Handle a must see the 300 keys that b added despite its cached pages. Record 301 is M's
    // record plus 300.
    EXPECT_TRUE(a->seek("K299").found());
    EXPECT_EQ(a->recno(), 301u);
    ASSERT_TRUE(a->lockRecord());
    model.erase({a->evalKey("indeks+rok"), 301});
    // Changing record 301's key through a must move it for b as well.
    ASSERT_TRUE(a->put("INDEKS", "A").ok());
    model.emplace(a->evalKey("indeks+rok"), 301);
    ASSERT_TRUE(a->unlock().ok());
    EXPECT_TRUE(b->seek("A").found());
    EXPECT_EQ(b->recno(), 301u);
    expectOrder(*b);
}

// A run of changes with the locks kept: the appender holds the append lock
// between records (another station is refused), its index changes reach the
// file when the locks go, and the records themselves are counted and readable
// at once.  Then the index is whole and in order for everyone.
TEST_F(IndexedTable, KeptLocksHoldTheAppendLockAndCommitTheIndexOnRelease) {
    {
        auto t = openTable(path);
        add(*t, "M", "2000");
        ASSERT_TRUE(t->createIndex(ntxPath, "indeks+rok").ok());
    }
    auto a = openTable(path, OpenMode::Shared);
    auto b = openTable(path, OpenMode::Shared);
    ASSERT_TRUE(a->attachIndex(ntxPath).ok());
    ASSERT_TRUE(b->attachIndex(ntxPath).ok());
    // From here a keeps its locks across unlocks until keepLocks(false).
    ASSERT_TRUE(a->keepLocks(true).ok());
    for (int i = 0; i < 300; ++i) {
        add(*a, "K" + std::to_string(1000 + i), "2001");
        ASSERT_TRUE(a->isLocked());  // the new record is a's through the append lock
        ASSERT_TRUE(a->unlock().ok());
    }
    ASSERT_TRUE(a->seek("K1299").found());  // a sees its own keys at once
    EXPECT_EQ(a->recno(), 301u);
    // Handle a still holds the append lock, so b is told Busy.
    EXPECT_EQ(b->appendBlank().code(), Code::Busy);
    ASSERT_TRUE(b->go(301).ok());  // the records are written and counted
    EXPECT_EQ(b->trimmed("INDEKS"), "K1299");

    // Releasing the kept locks makes a's index changes visible to b and lets b append.
    ASSERT_TRUE(a->keepLocks(false).ok());
    EXPECT_TRUE(b->seek("K1299").found());
    EXPECT_EQ(b->recno(), 301u);
    ASSERT_TRUE(b->appendBlank().ok());
    ASSERT_TRUE(b->unlock().ok());
    // The record b appended has blank key fields and is added to the model by its evaluated key.
    model.emplace(b->evalKey("indeks+rok"), b->recno());
    expectOrder(*b);
    EXPECT_TRUE(b->verifyIndex(1).ok());
}

TEST_F(IndexedTable, AttachChecksTheIndexAgainstTheTable) {
    {
        auto t = openTable(path);
        add(*t, "A", "2020");
        ASSERT_TRUE(t->createIndex(ntxPath, "indeks+rok").ok());
    }
    std::string other = dir.file("inna.dbf");
    // INDEKS is 10 wide here against the 8 the index was built on, so attaching the index is
    // refused as Corrupt and the message names the index file.
    ASSERT_TRUE(Table::create(other, {{"INDEKS", 'C', 10, 0}, {"ROK", 'C', 4, 0}}).ok());
    auto t = openTable(other);
    Status st = t->attachIndex(ntxPath);
    EXPECT_EQ(st.code(), Code::Corrupt);
    EXPECT_NE(st.message().find("st_rok.ntx"), std::string::npos);
    EXPECT_EQ(t->attachIndex(dir.file("brak.ntx")).code(), Code::NotFound);
    // An expression with an unknown field is refused, and none of the three failures leaves an
    // index attached.
    EXPECT_EQ(t->createIndex(dir.file("x.ntx"), "indeks+brak").code(), Code::Invalid);
    EXPECT_EQ(t->indexCount(), 0);
}

TEST(LegacyFiles, SampleTableAndIndexReadInTheExpectedOrder) {
    TempDir dir;
    std::string dbf = dir.file("ntx-char.dbf"), ntx = dir.file("ntx-char.ntx");
    // The checked-in files are copied to a temporary directory, so the tests never write into the
    // fixtures.
    writeFile(dbf, readFile(testkit::fixture("ntx-char.dbf")));
    writeFile(ntx, readFile(testkit::fixture("ntx-char.ntx")));
    auto t = openTable(dbf, OpenMode::Shared);
    EXPECT_EQ(t->recCount(), 68u);
    ASSERT_EQ(t->fields().size(), 1u);
    EXPECT_EQ(t->fields()[0].name, "V1");
    EXPECT_EQ(t->fields()[0].width, 78);
    ASSERT_TRUE(t->attachIndex(ntx).ok());
    // The expected order: by key, duplicates by record number.
    std::vector<std::pair<std::string, uint32_t>> want;
    ASSERT_TRUE(t->setOrder(0).ok());
    ASSERT_TRUE(t->goTop().ok());
    while (!t->eof()) {
        want.emplace_back(t->str("V1"), t->recno());
        ASSERT_TRUE(t->skip().ok());
    }
    // Sorting the (value, record number) pairs gives the order the index must have: by key, with
    // duplicates by record number.
    std::sort(want.begin(), want.end());
    ASSERT_TRUE(t->setOrder(1).ok());
    std::vector<uint32_t> got;
    ASSERT_TRUE(t->goTop().ok());
    while (!t->eof()) {
        got.push_back(t->recno());
        ASSERT_TRUE(t->skip().ok());
    }
    ASSERT_EQ(got.size(), 68u);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i].second) << i;
    EXPECT_EQ(std::vector<uint32_t>(got.begin(), got.begin() + 5), (std::vector<uint32_t>{4, 20, 32, 48, 1}));
    // A seek by prefix lands on a record whose value starts with "15".
    EXPECT_TRUE(t->seek("15").found());
    EXPECT_EQ(t->trimmed("V1").substr(0, 2), "15");
    ASSERT_TRUE(t->verifyIndex(1).ok());
}

TEST(LegacyFiles, TablesOfOtherWritersAreRead) {
    struct Case {
        const char* file;
        bool hasNazwa;
    } cases[] = {{"assets_pydbf.dbf", true}, {"assets_perl.dbf", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        std::string p = dir.file(c.file);
        writeFile(p, readFile(testkit::fixture(c.file)));
        auto t = openTable(p, OpenMode::Shared);
        ASSERT_TRUE(t);
        // Three records, each then checked in turn, and a fourth skip reaches eof.
        EXPECT_EQ(t->recCount(), 3u);
        EXPECT_EQ(t->trimmed("INDEKS"), "A001");
        EXPECT_EQ(t->num("WARTOSC"), Decimal::of("1234.5"));
        EXPECT_EQ(t->date("DATA"), Date::of(2023, 5, 17));
        EXPECT_TRUE(t->logical("AKTYWNY"));
        if (c.hasNazwa) {
            EXPECT_EQ(t->trimmed("NAZWA"), "Komputer");
        }
        ASSERT_TRUE(t->skip().ok());
        EXPECT_EQ(t->num("WARTOSC"), Decimal::of("-99.25"));
        EXPECT_TRUE(t->date("DATA").empty());  // "       0" from one writer
        EXPECT_FALSE(t->logical("AKTYWNY"));
        ASSERT_TRUE(t->skip().ok());
        EXPECT_EQ(t->trimmed("INDEKS"), "A000");
        EXPECT_EQ(t->date("DATA"), Date::of(1999, 12, 31));
        EXPECT_TRUE(t->num("WARTOSC").isZero());
        ASSERT_TRUE(t->skip().ok());
        EXPECT_TRUE(t->eof());
    }
}

// ---------------------------------------------------------------- damage

class Damaged : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.file("t.dbf");
        ntxPath = dir.file("t.ntx");
        ASSERT_TRUE(Table::create(path, {{"INDEKS", 'C', 8, 0}, {"ROK", 'C', 4, 0}}).ok());
        auto t = openTable(path);
        for (int i = 0; i < 500; ++i) {
            ASSERT_TRUE(t->appendBlank());
            // 7919 and 500 share no factor, so i * 7919 % 500 runs through every value 0..499
            // once, giving 500 distinct keys in scrambled physical order.
            ASSERT_TRUE(t->put("INDEKS", "I" + std::to_string(i * 7919 % 500)).ok());
        }
        ASSERT_TRUE(t->createIndex(ntxPath, "indeks+rok").ok());
        t->close();
        // Copies of the good files, from which each damage case starts.
        good = readFile(path);
        goodNtx = readFile(ntxPath);
    }

    // Opens the table only for its status and drops the handle.
    Status openStatus(OpenMode mode = OpenMode::Shared) {
        std::unique_ptr<Table> t;
        return Table::open(path, mode, &t);
    }

    // Opens the table, attaches the index and walks it.
    Status attachAndWalk() {
        std::unique_ptr<Table> t;
        Status st = Table::open(path, OpenMode::Shared, &t);
        if (!st) return st;
        st = t->attachIndex(ntxPath);
        if (!st) return st;
        for (st = t->goTop(); st && !t->eof(); st = t->skip()) {
        }
        if (!st) return st;
        return t->verifyIndex(1);
    }

    void expectNames(const Status& st, const std::string& file) {
        EXPECT_NE(st.message().find(file), std::string::npos) << st.message();
    }

    TempDir dir;
    std::string path, ntxPath, good, goodNtx;
};

TEST_F(Damaged, TablesWhoseHeaderDisagreesWithTheFile) {
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"truncated", [](std::string& b) { b.resize(b.size() / 2); }},
        {"shorter than a header", [](std::string& b) { b.resize(20); }},
        {"empty", [](std::string& b) { b.clear(); }},
        {"count too high", [](std::string& b) { bytes::put32(b.data() + 4, 501); }},
        {"count far too low", [](std::string& b) { bytes::put32(b.data() + 4, 100); }},
        {"record length wrong", [](std::string& b) { bytes::put16(b.data() + 10, 14); }},
        {"header length too small", [](std::string& b) { bytes::put16(b.data() + 8, 40); }},
        {"header length past the file", [](std::string& b) { bytes::put16(b.data() + 8, 60000); }},
        {"no terminator", [](std::string& b) { b[32 + 64] = 'X'; }},
        {"later dialect", [](std::string& b) { b[0] = char(0x30); }},
        {"foreign field type", [](std::string& b) { b[32 + 11] = 'B'; }},
        {"encrypted", [](std::string& b) { b[15] = 1; }},
    };
    // Each case damages a copy of the good table. Opening it must be refused as Corrupt, name the
    // table file, and leave the damaged bytes as they were.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string b = good;
        c.damage(b);
        writeFile(path, b);
        Status st = openStatus();
        EXPECT_EQ(st.code(), Code::Corrupt) << st.message();
        expectNames(st, "t.dbf");
        EXPECT_EQ(readFile(path), b);  // nothing written
    }
    // A record left over by an interrupted append is not damage.
    std::string b = good;
    // The count is one lower than the records in the file, while "count far too low" leaves 400
    // extra records and is refused.
    bytes::put32(b.data() + 4, 499);
    writeFile(path, b);
    EXPECT_TRUE(openStatus().ok());
    // Nor is a missing end mark.
    b = good;
    // Drops the last byte of the good file.
    b.pop_back();
    writeFile(path, b);
    EXPECT_TRUE(openStatus().ok());
}

TEST_F(Damaged, IndexesThatCannotBeUsed) {
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"truncated to one page", [](std::string& b) { b.resize(1024); }},
        {"size not in pages", [](std::string& b) { b.resize(b.size() - 10); }},
        {"foreign signature", [](std::string& b) { bytes::put16(b.data(), 0x0E); }},
        {"later dialect bytes", [](std::string& b) { b[300] = 1; }},
        {"key longer than its page", [](std::string& b) { bytes::put16(b.data() + 14, 200); bytes::put16(b.data() + 12, 208); }},
        {"max too large for the key", [](std::string& b) { bytes::put16(b.data() + 18, 60); }},
        {"root past the end", [](std::string& b) { bytes::put32(b.data() + 4, 1 << 30); }},
        {"root not on a page", [](std::string& b) { bytes::put32(b.data() + 4, 1000); }},
        {"root page overfull", [](std::string& b) {
             // The root's offset is read from the header of the good file, and that page is then
             // damaged.
             uint32_t root = bytes::get32(b.data() + 4);
             bytes::put16(b.data() + root, 200);
         }},
        {"root slots outside the page", [](std::string& b) {
             uint32_t root = bytes::get32(b.data() + 4);
             bytes::put16(b.data() + root + 2, 1020);
         }},
    };
    // The table is restored for every case, so only the damaged index can cause the failure, and
    // the table file must stay unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path, good);
        std::string b = goodNtx;
        c.damage(b);
        writeFile(ntxPath, b);
        Status st = attachAndWalk();
        EXPECT_EQ(st.code(), Code::Corrupt) << st.message();
        expectNames(st, "t.ntx");
        EXPECT_EQ(readFile(path), good);
    }
}

TEST_F(Damaged, LoopsAndBadPagesInsideTheTreeAreFound) {
    uint32_t root = bytes::get32(goodNtx.data() + 4);
    // The root's first child, a leaf (500 keys of 12 bytes: two levels).
    uint32_t slot0 = bytes::get16(goodNtx.data() + root + 2);
    // The root's first child. A nonzero pointer shows that the root is a branch.
    uint32_t child = bytes::get32(goodNtx.data() + root + slot0);
    ASSERT_NE(child, 0u);
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"child points back to the root",
         [&](std::string& b) {
             // Turn the leaf into a branch whose children are the root.
             int n = bytes::get16(b.data() + child);
             // A branch with n keys has n + 1 children, so every child pointer of the leaf, n of
             // them plus one, is set to the root.
             for (int i = 0; i <= n; ++i) {
                 uint32_t s = bytes::get16(b.data() + child + 2 + 2 * i);
                 bytes::put32(b.data() + child + s, root);
             }
         }},
        {"child past the end", [&](std::string& b) { bytes::put32(b.data() + root + slot0, 1u << 30); }},
        {"child is the header page", [&](std::string& b) { bytes::put32(b.data() + root + slot0, 0); }},
        {"leaf and branch items mixed",
         [&](std::string& b) {
             // The leaf's second item is given a child pointer, so the page holds both leaf and
             // branch items.
             uint32_t s = bytes::get16(b.data() + child + 2 + 2);
             bytes::put32(b.data() + child + s, 2048);
         }},
        {"keys out of order",
         [&](std::string& b) {
             // Fills the first item's 12 key bytes with 'z', so the key sorts after the keys that
             // follow it.
             uint32_t s = bytes::get16(b.data() + child + 2);
             std::memset(b.data() + child + s + 8, 'z', 12);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path, good);
        std::string b = goodNtx;
        c.damage(b);
        writeFile(ntxPath, b);
        Status st = attachAndWalk();
        EXPECT_EQ(st.code(), Code::Corrupt) << st.message();
        expectNames(st, "t.ntx");
    }
}

TEST_F(Damaged, AnIndexNamingMissingRecordsIsReported) {
    // Cut the table to 100 records: the index names records up to 500.
    {
        std::string b = good;
        bytes::put32(b.data() + 4, 100);
        // Each record takes 13 bytes, the flag plus INDEKS 8 and ROK 4, so the file is cut just
        // after record 100.
        b.resize(size_t(bytes::get16(b.data() + 8)) + 100 * 13);
        writeFile(path, b);
    }
    std::unique_ptr<Table> t;
    ASSERT_TRUE(Table::open(path, OpenMode::Shared, &t).ok());
    // Attaching still succeeds. The missing records are only met while walking, and that walk must
    // end as Corrupt naming the index.
    ASSERT_TRUE(t->attachIndex(ntxPath).ok());
    Status st;
    for (st = t->goTop(); st && !t->eof(); st = t->skip()) {
    }
    EXPECT_EQ(st.code(), Code::Corrupt);
    expectNames(st, "t.ntx");
}

}  // namespace
}  // namespace st
