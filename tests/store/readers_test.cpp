// Files written by the table layer, read by independent readers:
// python3-dbfread, python3-dbf and the Perl XBase module for tables, and the
// Perl XBase index reader for NTX files (its key order compared with the order
// python3-dbf computes).  Skipped when a reader is not installed.
#include <gtest/gtest.h>

#include <random>

#include "store/table.h"
#include "store_test_util.h"

namespace st {
namespace {

using testkit::run;
using testkit::TempDir;

// Builds the absolute path of a reader script under the source tree, so the tests find it whatever
// the working directory is; ST_SOURCE_DIR comes from the build.
std::string script(const std::string& name) { return std::string(ST_SOURCE_DIR) + "/tests/store/readers/" + name; }

// Runs the probe with all of its output discarded and reports only whether it exited with status
// zero. A missing reader then skips a test instead of failing it.
bool have(const std::string& probe) {
    int rc = 0;
    run(probe + " >/dev/null 2>&1", &rc);
    return rc == 0;
}

// The probe imports the module with /usr/bin/python3, the same interpreter the tests run later, so
// a module installed only for another Python does not count as present.
bool havePython(const char* module) { return have(std::string("/usr/bin/python3 -c 'import ") + module + "'"); }
// Both XBase and XBase::Index must load, because the NTX tests need the index module as well as
// the table one.
bool havePerlXBase() { return have("perl -MXBase -MXBase::Index -e 1"); }

class Readers : public ::testing::Test {
protected:
    // Builds a six-field table of five rows that cover a positive and a negative number, an empty
    // date, a deleted record, an empty name with a blank logical, and values that fill their
    // fields. 999999999.99 fills N 12,2 and 999 fills N 3,0.
    void SetUp() override {
        path = dir.file("assets.dbf");
        ASSERT_TRUE(Table::create(path, {{"INDEKS", 'C', 8, 0},
                                         {"NAZWA", 'C', 20, 0},
                                         {"WARTOSC", 'N', 12, 2},
                                         {"ILOSC", 'N', 3, 0},
                                         {"DATA", 'D', 8, 0},
                                         {"AKTYWNY", 'L', 1, 0}})
                        .ok());
        auto t = testkit::openTable(path, OpenMode::Shared);
        // Every value except the date is the text handed to put. `deleted` marks the one row that
        // gets deleteRecord after its fields are filled.
        struct Row {
            const char *indeks, *nazwa, *wartosc, *ilosc;
            Date data;
            const char* aktywny;
            bool deleted;
        } rows[] = {
            {"A001", "Komputer", "1234.5", "5", Date::of(2023, 5, 17), "T", false},
            {"B002", "Samoch\xa2" "d \xa4", "-99.25", "-12", Date{}, "F", false},  // cp852 ó, Ą
            {"C003", "Usuni\xa9ty", "1", "1", Date::of(2020, 1, 1), "T", true},
            {"A000", "", "0", "0", Date::of(1999, 12, 31), " ", false},
            {"D004", "Biurko", "999999999.99", "999", Date::of(2000, 2, 29), "F", false},
        };
        for (const auto& r : rows) {
            ASSERT_TRUE(t->appendBlank());
            ASSERT_TRUE(t->put("INDEKS", r.indeks).ok());
            ASSERT_TRUE(t->put("NAZWA", r.nazwa).ok());
            ASSERT_TRUE(t->put("WARTOSC", r.wartosc).ok());
            ASSERT_TRUE(t->put("ILOSC", r.ilosc).ok());
            ASSERT_TRUE(t->put("DATA", r.data).ok());
            ASSERT_TRUE(t->put("AKTYWNY", r.aktywny).ok());
            if (r.deleted) {
                // The deletion comes after the fields are put, so the deleted record still carries
                // its data, which is why record 3 appears in full in kAllRecords.
                ASSERT_TRUE(t->deleteRecord().ok());
            }
            ASSERT_TRUE(t->unlock().ok());
        }
    }

    TempDir dir;
    std::string path;
};

// The output expected from readers that list every record: the record number, "D" for deleted or
// "-" for live, then the fields. Numbers show the field's decimals (1234.5 becomes 1234.50), an
// empty date and a blank logical show as empty text, and the cp852 bytes appear decoded as UTF-8.
const char* kAllRecords =
    "1|-|A001|Komputer|1234.50|5|2023-05-17|T\n"
    "2|-|B002|Samochód Ą|-99.25|-12||F\n"
    "3|D|C003|Usunięty|1.00|1|2020-01-01|T\n"
    "4|-|A000||0.00|0|1999-12-31|\n"
    "5|-|D004|Biurko|999999999.99|999|2000-02-29|F\n";

// This reader's script leaves out the deleted record and the record numbers, and ends with the
// count of deleted records, so its expectation lists four rows and "deleted: 1".
TEST_F(Readers, Dbfread) {
    if (!havePython("dbfread")) GTEST_SKIP() << "python3-dbfread not installed";
    int rc;
    // 2>&1 folds the script's error output into `out`, so a failing script shows its message in
    // the assertion.
    std::string out = run("/usr/bin/python3 " + script("read_dbfread.py") + " " + path + " 2>&1", &rc);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_EQ(out,
              "A001|Komputer|1234.50|5|2023-05-17|T\n"
              "B002|Samochód Ą|-99.25|-12||F\n"
              "A000||0.00|0|1999-12-31|\n"
              "D004|Biurko|999999999.99|999|2000-02-29|F\n"
              "deleted: 1\n");
}

// python3-dbf must reproduce kAllRecords exactly, the deleted record and its flag included.
TEST_F(Readers, PythonDbf) {
    if (!havePython("dbf")) GTEST_SKIP() << "python3-dbf not installed";
    int rc;
    std::string out = run("/usr/bin/python3 " + script("read_pydbf.py") + " " + path + " 2>&1", &rc);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_EQ(out, kAllRecords);
}

TEST_F(Readers, PerlXBase) {
    if (!havePerlXBase()) GTEST_SKIP() << "libdbd-xbase-perl not installed";
    int rc;
    std::string out = run("perl " + script("read_xbase.pl") + " " + path + " 2>&1", &rc);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_EQ(out, kAllRecords);
    // And its own dump tool sees the same live records.
    out = run("dbf_dump --fs '|' " + path + " 2>&1", &rc);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 4);
    EXPECT_EQ(out.substr(0, 5), "A001|");
}

// NTX files written here, read by the Perl index reader, in the order
// python3-dbf computes for the same table.
class NtxReaders : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test of this fixture compares the two readers' outputs, so both must be present or
        // the whole fixture is skipped.
        if (!havePerlXBase() || !havePython("dbf")) GTEST_SKIP() << "Perl XBase or python3-dbf not installed";
    }

    // `want` is the key order python3-dbf computes for the table and the named key kind, and `got`
    // is the keys as the Perl reader walks the NTX file. Line counts are compared first so that a
    // missing or extra key shows as such. On a mismatch the message gives the byte offset of the
    // first difference instead of printing two long outputs.
    void expectSameOrder(const std::string& dbf, const std::string& ntx, const std::string& kind) {
        int rc;
        std::string want = run("/usr/bin/python3 " + script("ntx_expected.py") + " " + dbf + " " + kind + " 2>&1", &rc);
        ASSERT_EQ(rc, 0) << want;
        std::string got = run("perl " + script("ntx_keys.pl") + " " + ntx + " 2>&1", &rc);
        ASSERT_EQ(rc, 0) << got;
        // Guards against both scripts printing nothing, which would make the comparison pass
        // without checking any key.
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), std::count(want.begin(), want.end(), '\n'));
        EXPECT_TRUE(got == want) << "first difference at byte "
                                 << std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first - got.begin();
    }

    TempDir dir;
};

// A bulk build over 4000 records is followed by 1500 key changes and 500 appends with the index
// open. The outside reader therefore checks both the built tree and the upkeep by insertion and
// removal.
TEST_F(NtxReaders, DateIndexBuiltThenChanged) {
    std::string dbf = dir.file("st.dbf"), ntx = dir.file("st.ntx");
    ASSERT_TRUE(Table::create(dbf, {{"INDEKS", 'C', 8, 0}, {"DATA", 'D', 8, 0}}).ok());
    auto t = testkit::openTable(dbf);
    // A fixed seed keeps the dates, and so the tree shape, the same on every run.
    std::mt19937 rng(99);
    auto randomDate = [&]() {
        // About one date in twenty comes out empty (rng() % 20 == 0).
        if (rng() % 20 == 0) return Date{};  // undated ones sort first
        // Years fall in 1995..2024 and days only go up to 28, so every generated month and day
        // form a valid date.
        return Date::of(1995 + int(rng() % 30), 1 + int(rng() % 12), 1 + int(rng() % 28));
    };
    for (int i = 0; i < 4000; ++i) {
        ASSERT_TRUE(t->appendBlank());
        ASSERT_TRUE(t->put("INDEKS", "I" + std::to_string(i)).ok());
        ASSERT_TRUE(t->put("DATA", randomDate()).ok());
    }
    // Three levels with 13-byte keys (43 per page).
    ASSERT_TRUE(t->createIndex(ntx, "DTOS(data)+STR(RECNO(),5)").ok());
    for (int i = 0; i < 1500; ++i) {
        // Picks a record in 1..recCount to give a new date, which moves its key inside the index.
        ASSERT_TRUE(t->go(1 + rng() % t->recCount()).ok());
        ASSERT_TRUE(t->put("DATA", randomDate()).ok());
    }
    for (int i = 0; i < 500; ++i) {
        // Appended records get only a date. INDEKS stays blank, which does not matter because it
        // is not part of the key.
        ASSERT_TRUE(t->appendBlank());
        ASSERT_TRUE(t->put("DATA", randomDate()).ok());
    }
    // The index is checked against the table before the files are handed to the outside readers,
    // so a failure here points at the tree rather than at a reader.
    ASSERT_TRUE(t->verifyIndex(1).ok());
    t->close();
    expectSameOrder(dbf, ntx, "dtos");
}

// Only 120 values, and later 40, are spread over 3000 records, so most keys are duplicates.
// Because the index is created on the empty table, every key enters by insertion, and the ranking
// of the duplicates must still match python3-dbf.
TEST_F(NtxReaders, DuplicateKeysInsertedOneByOne) {
    std::string dbf = dir.file("st.dbf"), ntx = dir.file("st1.ntx");
    ASSERT_TRUE(Table::create(dbf, {{"INDEKS", 'C', 8, 0}, {"DATA", 'D', 8, 0}}).ok());
    auto t = testkit::openTable(dbf);
    ASSERT_TRUE(t->createIndex(ntx, "indeks").ok());  // empty: every key goes in by insertion
    std::mt19937 rng(5);
    for (int i = 0; i < 3000; ++i) {
        ASSERT_TRUE(t->appendBlank());
        ASSERT_TRUE(t->put("INDEKS", "G" + std::to_string(rng() % 120)).ok());
    }
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(t->go(1 + rng() % t->recCount()).ok());
        // The replacement keys start with "H", so the changed records move from among the G keys
        // to after all of them.
        ASSERT_TRUE(t->put("INDEKS", "H" + std::to_string(rng() % 40)).ok());
    }
    ASSERT_TRUE(t->verifyIndex(1).ok());
    t->close();
    expectSameOrder(dbf, ntx, "indeks");
}

}  // namespace
}  // namespace st
