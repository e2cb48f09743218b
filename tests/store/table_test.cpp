// The table layer: field codec, creation, navigation with deleted records
// hidden, writes, record and open locks between two handles.
#include <gtest/gtest.h>

#include <random>

#include "platform/lock.h"
#include "text/bytes.h"
#include "store/dbf_format.h"
#include "store/table.h"
#include "store_test_util.h"

namespace st {
namespace {

using testkit::openTable;
using testkit::readFile;
using testkit::TempDir;

// ---------------------------------------------------------------- codec

TEST(DbfCodec, NumbersAreFormattedToWidthAndDecimals) {
    // Each case gives the input text, the field width and decimals, and the text expected in the
    // record; a null expected text means encodeNumber must return false.
    struct Case {
        const char* value;
        int width, decimals;
        const char* stored;  // nullptr: does not fit
    } cases[] = {
        {"1234.5", 12, 2, "     1234.50"},
        {"-99.25", 12, 2, "      -99.25"},
        {"0", 12, 2, "        0.00"},
        {"0.005", 6, 2, "  0.01"},      // half away from zero
        {"-0.005", 6, 2, " -0.01"},
        {"-0.004", 6, 2, "  0.00"},     // no negative zero
        {"100", 6, 2, "100.00"},
        {"1000", 6, 2, nullptr},        // 7 characters
        {"-100", 6, 2, nullptr},
        {"42", 3, 0, " 42"},
        {"999", 3, 0, "999"},
        {"-99", 3, 0, "-99"},
        {"1000", 3, 0, nullptr},
        {"999999999.99", 12, 2, "999999999.99"},
        {"1234567890.12", 12, 2, nullptr},
    };
    for (const auto& c : cases) {
        char buf[32];
        // Filling the buffer with 'x' first means any byte inside the width that the encoder
        // leaves unwritten shows up in the comparison.
        std::memset(buf, 'x', sizeof buf);
        // Fit is judged on the formatted text. 1000 with two decimals is "1000.00", seven
        // characters, so width 6 refuses it. 999 at width 3 with no decimals fills the field
        // exactly.
        bool ok = dbf::encodeNumber(buf, c.width, c.decimals, Decimal::of(c.value));
        EXPECT_EQ(ok, c.stored != nullptr) << c.value;
        if (ok && c.stored) {
            // Only the first width bytes are compared. For example, 0.005 at width 6 with 2
            // decimals rounds to 0.01 and is right-aligned as "  0.01".
            EXPECT_EQ(std::string(buf, size_t(c.width)), c.stored) << c.value;
        }
    }
}

TEST(DbfCodec, NumbersAreDecodedFromStoredText) {
    // The cases show the decoder's rules. An all-blank field reads as zero. Stars, a trailing
    // letter or a lone minus are not numbers. A space between the sign and the digits ("- 5") is
    // accepted as -5.
    struct Case {
        const char* stored;
        const char* value;  // nullptr: not a number
    } cases[] = {
        {"     1234.50", "1234.5"}, {"      -99.25", "-99.25"}, {"            ", "0"},
        {"        0.00", "0"},      {"  -0.5", "-0.5"},         {"  12", "12"},
        {"**********", nullptr},    {"  12a", nullptr},         {"123456789012345678", "123456789012345678"},
        {"  1.125", "1.125"},       {"- 5", "-5"},              {"-", nullptr},
    };
    for (const auto& c : cases) {
        // The width passed is the length of the stored text, so each case decodes exactly its own
        // characters.
        auto v = dbf::decodeNumber(c.stored, int(std::strlen(c.stored)));
        if (!c.value) {
            EXPECT_FALSE(v.has_value()) << c.stored;
        } else {
            ASSERT_TRUE(v.has_value()) << c.stored;
            EXPECT_EQ(*v, Decimal::of(c.value)) << c.stored;
        }
    }
}

// The fast decoder of N fields agrees with the general one on every layout,
// usual or not (it may only decline, never differ).
TEST(DbfCodec, FastNumberDecodingAgreesWithTheGeneralOne) {
    // The fixed seed makes the 20000 random samples the same on every run, so a failing sample can
    // be reproduced.
    std::mt19937 rng(77);
    // Signs, points, stars, spaces, plus and a letter sit beside the digits so random fields reach
    // malformed layouts. Subtracting one from sizeof leaves out the terminating NUL.
    const char alphabet[] = "0123456789 -.*+a";
    std::vector<std::string> samples = {"    12345.67", "   -12345.67", "       -0.01", "            ",
                                        "0.00", "  .50", " - 5.00", "12 3", "--1.00", "1-2.00",
                                        "999999999.99", "-99999999.99", "  12.3", "   7", "  -7",
                                        "1234567890123456", "*******", "  1.2.3", "  12.",
                                        "-", "    -", "12345678901234.56"};
    for (int i = 0; i < 20000; ++i) {
        int w = 1 + int(rng() % 16);
        std::string s(size_t(w), ' ');
        if (rng() % 2) {  // a well-formed number
            int d = int(rng() % 3);
            // Decimals drop to 0 when the width cannot hold them plus two more characters; for
            // example w=3 and d=2 gives 4 > 3, so d becomes 0.
            if (d + 2 > w) d = 0;
            long long units = (long long)(rng() % 100000000) * (rng() % 2 ? 1 : -1);
            char buf[32];
            // units runs up to ±99,999,999 cents. When the value does not fit, encodeNumber
            // returns false and s stays all spaces, which still serves as a blank-field sample.
            if (dbf::encodeNumber(buf, w, d, Decimal::fromCents(units))) s.assign(buf, size_t(w));
        } else {
            for (auto& c : s) c = alphabet[rng() % (sizeof alphabet - 1)];
        }
        samples.push_back(s);
    }
    for (const auto& s : samples) {
        // The record around the field: bytes before it may be anything.
        std::string rec = std::string(16, '7') + s;
        // The 16 '7' bytes before the field are digits, so a decoder that read before p would
        // change its result and fail the comparison.
        const char* p = rec.data() + 16;
        int w = int(s.size());
        // decodeNumberOrZero is the reference. The fast decoder must return the same value for
        // every declared decimals count from 0 to 3, whatever the field text holds.
        Decimal general = dbf::decodeNumberOrZero(p, w);
        for (int d = 0; d <= 3; ++d) EXPECT_EQ(dbf::decodeNumberField(p, w, d, 16), general) << "\"" << s << "\" d=" << d;
    }
}

TEST(DbfCodec, DatesAndLogicals) {
    EXPECT_EQ(dbf::decodeDate("20230517"), Date::of(2023, 5, 17));
    // A blank date and an impossible one such as 31 February both decode to an empty Date rather
    // than failing.
    EXPECT_TRUE(dbf::decodeDate("        ").empty());
    EXPECT_TRUE(dbf::decodeDate("       0").empty());  // as one writer stores an empty date
    EXPECT_TRUE(dbf::decodeDate("20230231").empty());
    char d[8];
    // An empty Date encodes as eight spaces, the same form that decodes back to empty.
    dbf::encodeDateField(d, Date{});
    EXPECT_EQ(std::string(d, 8), "        ");
    dbf::encodeDateField(d, Date::of(1999, 12, 31));
    EXPECT_EQ(std::string(d, 8), "19991231");
    // Only T, t, Y and y read as true; every other byte, including '?' and space, reads as false.
    for (char c : std::string("TtYy")) EXPECT_TRUE(dbf::decodeLogical(c)) << c;
    for (char c : std::string("FfNn? ")) EXPECT_FALSE(dbf::decodeLogical(c)) << c;
    EXPECT_EQ(dbf::decodeYear(126), 2026);  // year - 1900
    EXPECT_EQ(dbf::decodeYear(26), 2026);   // year mod 100, as some writers store it
    // 97 yields 1997 under either reading of the stored byte.
    EXPECT_EQ(dbf::decodeYear(97), 1997);
}

TEST(DbfCodec, FieldListsAreCheckedAndNormalised) {
    // The cases show that N allows width 19 but not 20, that decimals must leave room in the width
    // (3,2 is refused), that C refuses widths 255 and 0, and that a name may not start with a
    // digit, be too long or contain '-'. Names clash regardless of case, type F is refused, and an
    // empty list is refused.
    struct Case {
        std::vector<FieldDef> fields;
        bool ok;
    } cases[] = {
        {{{"indeks", 'C', 8, 3}}, true},
        {{{"DATA", 'D', 0, 0}, {"OK", 'L', 5, 0}, {"M", 'M', 0, 0}}, true},
        {{{"N", 'N', 19, 2}}, true},
        {{{"N", 'N', 20, 0}}, false},
        {{{"N", 'N', 300, 0}}, false},
        {{{"N", 'N', 3, 2}}, false},
        {{{"C", 'C', 255, 0}}, false},
        {{{"C", 'C', 0, 0}}, false},
        {{{"1ABC", 'C', 1, 0}}, false},
        {{{"NAME_TOO_LONG", 'C', 1, 0}}, false},
        {{{"A-B", 'C', 1, 0}}, false},
        {{{"A", 'C', 1, 0}, {"a", 'C', 1, 0}}, false},
        {{{"F", 'F', 8, 2}}, false},
        {{}, false},
    };
    for (auto& c : cases) {
        // normaliseFields edits its argument, so each case works on a copy.
        auto f = c.fields;
        // The name only labels a failure, and an empty list has none.
        std::string name = c.fields.empty() ? "" : c.fields[0].name;
        EXPECT_EQ(dbf::normaliseFields(f).ok(), c.ok) << name;
    }
    // Accepted lists are also rewritten.
    std::vector<FieldDef> f = {{"indeks", 'C', 8, 3}, {"data", 'd', 3, 1}, {"ok", 'L', 5, 0}};
    ASSERT_TRUE(dbf::normaliseFields(f).ok());
    // Names are upper-cased and C fields lose their decimals.
    EXPECT_EQ(f[0].name, "INDEKS");
    EXPECT_EQ(f[0].decimals, 0);
    // The type letter is upper-cased, and a D field's width becomes 8 whatever was given.
    EXPECT_EQ(f[1].type, 'D');
    EXPECT_EQ(f[1].width, 8);
    // An L field's width becomes 1.
    EXPECT_EQ(f[2].width, 1);
    // The 129 names F0 to F128 are all distinct, so the refusal comes from the field count and not
    // from a name clash.
    std::vector<FieldDef> many(129, FieldDef{"X", 'C', 1, 0});
    for (size_t i = 0; i < many.size(); ++i) many[i].name = "F" + std::to_string(i);
    EXPECT_FALSE(dbf::normaliseFields(many).ok());
}

// ---------------------------------------------------------------- tables

std::vector<FieldDef> assetFields() {
    // Record length is 1 + 8 + 20 + 12 + 8 + 1 + 4 = 54 bytes, the leading byte being the deletion
    // flag. Header length is 32 + 6 * 32 + 1 = 225.
    return {{"INDEKS", 'C', 8, 0}, {"NAZWA", 'C', 20, 0}, {"WARTOSC", 'N', 12, 2},
            {"DATA", 'D', 8, 0},   {"AKTYWNY", 'L', 1, 0}, {"ROK", 'C', 4, 0}};
}

// Every test starts from a fresh temporary directory holding a newly created, empty assets.dbf.
class TableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ST_TODAY fixes the date the table code writes into the header; the header-date test
        // shows those bytes follow it. TearDown unsets it so it does not carry over into other
        // tests.
        setenv("ST_TODAY", "2026-03-15", 1);
        path = dir.file("assets.dbf");
        ASSERT_TRUE(Table::create(path, assetFields()).ok());
    }
    void TearDown() override { unsetenv("ST_TODAY"); }

    // Appends records with INDEKS "R<n>"; those in `deleted` are deleted.
    void fill(Table& t, int n, std::vector<int> deleted = {}) {
        // appendBlank leaves the new record current and locked, so put works without a separate
        // lockRecord.
        for (int i = 1; i <= n; ++i) {
            ASSERT_TRUE(t.appendBlank());
            ASSERT_TRUE(t.put("INDEKS", "R" + std::to_string(i)).ok());
            ASSERT_TRUE(t.put("WARTOSC", Decimal::fromInt(i)).ok());
            if (std::find(deleted.begin(), deleted.end(), i) != deleted.end()) {
                ASSERT_TRUE(t.deleteRecord().ok());
            }
        }
        // The unlock releases the lock left by the last append, so other handles can lock records
        // or append afterwards.
        ASSERT_TRUE(t.unlock().ok());
    }

    TempDir dir;
    std::string path;
};

TEST_F(TableTest, NewTableHasTheDbaseHeaderAndEndMark) {
    std::string bytes = readFile(path);
    // An empty table is the 225-byte header plus the one-byte end mark, 226 bytes in all, with no
    // record bytes.
    ASSERT_EQ(bytes.size(), size_t(32 + 6 * 32 + 1 + 1));
    EXPECT_EQ(uint8_t(bytes[0]), 0x03);
    EXPECT_EQ(uint8_t(bytes[1]), 126);  // 2026 - 1900
    EXPECT_EQ(uint8_t(bytes[2]), 3);
    EXPECT_EQ(uint8_t(bytes[3]), 15);
    // Offset 4 holds the record count, offset 8 the header length and offset 10 the record length.
    EXPECT_EQ(bytes::get32(bytes.data() + 4), 0u);
    EXPECT_EQ(bytes::get16(bytes.data() + 8), 32 + 6 * 32 + 1);
    EXPECT_EQ(bytes::get16(bytes.data() + 10), 1 + 8 + 20 + 12 + 8 + 1 + 4);
    // The field name is followed by a NUL inside its 32-byte descriptor, and byte 11 of the
    // descriptor holds the type letter.
    EXPECT_EQ(bytes.substr(32, 7), std::string("INDEKS\0", 7));
    EXPECT_EQ(bytes[32 + 11], 'C');
    // The third descriptor, for WARTOSC, starts at 32 + 64; its width 12 sits at offset 16 and its
    // decimals 2 at offset 17.
    EXPECT_EQ(bytes[32 + 32 * 2 + 16], 12);
    EXPECT_EQ(bytes[32 + 32 * 2 + 17], 2);
    // The byte right after the six descriptors ends the header, and the file's last byte is the
    // end mark.
    EXPECT_EQ(bytes[32 + 6 * 32], 0x0D);
    EXPECT_EQ(bytes.back(), 0x1A);

    auto t = openTable(path);
    // An empty table is at eof and bof together, with recno 1, one past the count of 0.
    EXPECT_EQ(t->recCount(), 0u);
    EXPECT_TRUE(t->eof());
    EXPECT_TRUE(t->bof());
    EXPECT_EQ(t->recno(), 1u);
    ASSERT_EQ(t->fields().size(), 6u);
    // fieldIndex ignores case, counts from 0 and returns -1 for an unknown name.
    EXPECT_EQ(t->fieldIndex("wartosc"), 2);
    EXPECT_EQ(t->fieldIndex("Brak"), -1);
    EXPECT_EQ(t->field("data")->type, 'D');
}

TEST_F(TableTest, CreateRefusesBadLayoutsAndKeepsTheOldFile) {
    std::string before = readFile(path);
    // Validation happens before the file is touched, so the refused create leaves the existing
    // bytes unchanged.
    EXPECT_EQ(Table::create(path, {{"X", 'Q', 1, 0}}).code(), Code::Invalid);
    EXPECT_EQ(readFile(path), before);
}

TEST_F(TableTest, ValuesRoundTripThroughTheFile) {
    {
        auto t = openTable(path);
        ASSERT_TRUE(t->appendBlank());
        EXPECT_EQ(t->recno(), 1u);
        EXPECT_TRUE(t->isLocked());
        ASSERT_TRUE(t->put("indeks", "A001").ok());
        // NAZWA is 20 wide, so only the first 20 characters are stored; the write still succeeds.
        ASSERT_TRUE(t->put("NAZWA", "Komputer biurowy z monitorem 24 cale").ok());  // cut to 20
        ASSERT_TRUE(t->put("WARTOSC", Decimal::of("1234.5")).ok());
        ASSERT_TRUE(t->put("DATA", Date::of(2023, 5, 17)).ok());
        ASSERT_TRUE(t->put("AKTYWNY", true).ok());
        ASSERT_TRUE(t->put("ROK", "2023").ok());
        ASSERT_TRUE(t->appendBlank());
        ASSERT_TRUE(t->put("INDEKS", "B002").ok());
        // A numeric field also accepts text, which is parsed, and a logical field accepts "F".
        ASSERT_TRUE(t->put("WARTOSC", "-99.25").ok());
        ASSERT_TRUE(t->put("AKTYWNY", "F").ok());
        ASSERT_TRUE(t->unlock().ok());
    }
    std::string bytes = readFile(path);
    const size_t hl = 32 + 6 * 32 + 1, rl = 54;
    ASSERT_EQ(bytes.size(), hl + 2 * rl + 1);
    EXPECT_EQ(bytes::get32(bytes.data() + 4), 2u);
    // The layout reads left to right: flag space, INDEKS left-aligned in 8, NAZWA in 20, WARTOSC
    // right-aligned in 12 with two decimals, the date as YYYYMMDD, T, then ROK.
    EXPECT_EQ(bytes.substr(hl, rl),
              " A001    Komputer biurowy z m     1234.5020230517T2023");
    // Fields never written stay blank; an unset date is eight spaces.
    EXPECT_EQ(bytes.substr(hl + rl, rl),
              " B002                              -99.25        F    ");
    EXPECT_EQ(bytes.back(), 0x1A);

    auto t = openTable(path, OpenMode::Shared);
    EXPECT_EQ(t->recCount(), 2u);
    // trimmed drops the padding, while str returns the full field width.
    EXPECT_EQ(t->trimmed("NAZWA"), "Komputer biurowy z m");
    EXPECT_EQ(t->str("INDEKS"), "A001    ");
    EXPECT_EQ(t->num("WARTOSC"), Decimal::of("1234.5"));
    EXPECT_EQ(t->date("DATA"), Date::of(2023, 5, 17));
    EXPECT_TRUE(t->logical("AKTYWNY"));
    ASSERT_TRUE(t->skip().ok());
    EXPECT_EQ(t->num("wartosc"), Decimal::of("-99.25"));
    EXPECT_TRUE(t->date("DATA").empty());
    EXPECT_FALSE(t->logical("AKTYWNY"));
    // An unknown field name yields an empty string rather than an error.
    EXPECT_EQ(t->trimmed("NIEMA"), "");
}

TEST_F(TableTest, RefusedWritesChangeNothing) {
    auto t = openTable(path);
    fill(*t, 1);
    ASSERT_TRUE(t->goTop().ok());
    // 12345678901 would format as "12345678901.00", 14 characters against width 12. The later
    // cases cover text that is not a number, a month of 13, an unknown field, and a value of the
    // wrong kind.
    EXPECT_EQ(t->put("WARTOSC", Decimal::of("12345678901")).code(), Code::Invalid);
    EXPECT_EQ(t->put("WARTOSC", "abc").code(), Code::Invalid);
    EXPECT_EQ(t->put("DATA", "2023-13-01").code(), Code::Invalid);
    EXPECT_EQ(t->put("NIEMA", "x").code(), Code::Invalid);
    EXPECT_EQ(t->put("DATA", Decimal::of("1")).code(), Code::Invalid);
    EXPECT_EQ(t->put("WARTOSC", true).code(), Code::Invalid);
    // After all six refusals the record still holds 1.
    EXPECT_EQ(t->num("WARTOSC"), Decimal::fromInt(1));
    ASSERT_TRUE(t->goBottom().ok());
    ASSERT_TRUE(t->skip().ok());
    ASSERT_TRUE(t->eof());
    // The phantom record past the end can be neither written nor deleted, and the count stays at
    // 1.
    EXPECT_EQ(t->put("INDEKS", "X").code(), Code::Invalid);  // phantom record
    EXPECT_EQ(t->deleteRecord().code(), Code::Invalid);
    EXPECT_EQ(t->recCount(), 1u);
}

TEST_F(TableTest, NavigationHidesDeletedRecords) {
    auto t = openTable(path);
    fill(*t, 6, {1, 3, 6});
    // Visible: 2, 4, 5.
    struct Step {
        const char* op;
        long arg;
        uint32_t recno;
        bool eof, bof;
    } steps[] = {
        {"top", 0, 2, false, false},  {"skip", 1, 4, false, false}, {"skip", 1, 5, false, false},
        {"skip", 1, 7, true, false},  {"skip", 1, 7, true, false},  {"skip", -1, 5, false, false},
        {"skip", -1, 4, false, false}, {"skip", -1, 2, false, false}, {"skip", -1, 2, false, true},
        {"skip", 2, 5, false, false}, {"bottom", 0, 5, false, false}, {"skip", -5, 2, false, true},
        {"go", 3, 3, false, false},   {"skip", 1, 4, false, false}, {"go", 6, 6, false, false},
        {"skip", -1, 5, false, false}, {"go", 99, 7, true, false},  {"go", 0, 7, true, false},
        {"skip", -1, 5, false, false}, {"skip", 10, 7, true, false},
    };
    // Trace: top lands on 2 because 1 is deleted. Skipping from 5 reaches 7 with eof, and skipping
    // again stays there. Skipping back from 2 finds nothing earlier, so it stays on 2 with bof
    // set. go(3) lands on the deleted record itself, while skipping from it moves on to 4. go(99)
    // and go(0) both land on the phantom 7.
    for (const auto& s : steps) {
        std::string op = s.op;
        Status st = op == "top" ? t->goTop() : op == "bottom" ? t->goBottom()
                  : op == "go"  ? t->go(uint32_t(s.arg)) : t->skip(s.arg);
        // Reaching either end is reported through the eof and bof flags; the status is still ok.
        ASSERT_TRUE(st.ok()) << st.message();
        SCOPED_TRACE(op + " " + std::to_string(s.arg));
        EXPECT_EQ(t->recno(), s.recno);
        EXPECT_EQ(t->eof(), s.eof);
        EXPECT_EQ(t->bof(), s.bof);
    }
    ASSERT_TRUE(t->go(3).ok());
    // go reaches a deleted record directly, and its data stays readable.
    EXPECT_TRUE(t->deleted());
    EXPECT_EQ(t->trimmed("INDEKS"), "R3");
    ASSERT_TRUE(t->go(99).ok());
    // The phantom record reads as blank text and a zero number, and is not marked deleted.
    EXPECT_EQ(t->str("INDEKS"), "        ");  // the phantom record is blank
    EXPECT_EQ(t->num("WARTOSC"), Decimal());
    EXPECT_FALSE(t->deleted());
}

TEST_F(TableTest, AllDeletedOrEmptyTableIsAtBothEnds) {
    auto t = openTable(path);
    fill(*t, 3, {1, 2, 3});
    // With all three records deleted, goTop finds nothing visible: recno is the phantom 4 and both
    // flags are set.
    ASSERT_TRUE(t->goTop().ok());
    EXPECT_TRUE(t->eof());
    EXPECT_TRUE(t->bof());
    EXPECT_EQ(t->recno(), 4u);
    ASSERT_TRUE(t->goBottom().ok());
    EXPECT_TRUE(t->eof());
    ASSERT_TRUE(t->skip(-1).ok());
    EXPECT_TRUE(t->bof());
    EXPECT_TRUE(t->eof());
}

TEST_F(TableTest, DeleteAndRecallWriteOnlyTheFlag) {
    auto t = openTable(path);
    fill(*t, 2);
    ASSERT_TRUE(t->go(1).ok());
    // A lock is needed here because fill released its lock.
    ASSERT_TRUE(t->lockRecord());
    ASSERT_TRUE(t->deleteRecord().ok());
    std::string bytes = readFile(path);
    const size_t hl = 32 + 6 * 32 + 1;
    // Deleting writes '*' into the flag byte only; the field bytes after it still hold "R1".
    EXPECT_EQ(bytes[hl], '*');
    EXPECT_EQ(bytes.substr(hl + 1, 8), "R1      ");
    ASSERT_TRUE(t->recall().ok());
    // Recall writes the space back into the flag byte.
    EXPECT_EQ(readFile(path)[hl], ' ');
}

TEST_F(TableTest, HeaderDateFollowsTheLastChange) {
    {
        auto t = openTable(path);
        // The date changes after the open, yet the header takes the new date, so the date is taken
        // when the write happens.
        setenv("ST_TODAY", "2027-11-02", 1);
        fill(*t, 1);
    }
    std::string bytes = readFile(path);
    EXPECT_EQ(uint8_t(bytes[1]), 127);
    EXPECT_EQ(uint8_t(bytes[2]), 11);
    EXPECT_EQ(uint8_t(bytes[3]), 2);
    setenv("ST_TODAY", "2028-01-05", 1);
    {
        auto t = openTable(path, OpenMode::Shared);
        ASSERT_TRUE(t->lockRecord());
        // A single field write through a shared handle also moves the header date, to 128 (2028)
        // with day 5.
        ASSERT_TRUE(t->put("ROK", "2028").ok());
        ASSERT_TRUE(t->unlock().ok());
    }
    bytes = readFile(path);
    EXPECT_EQ(uint8_t(bytes[1]), 128);
    EXPECT_EQ(uint8_t(bytes[3]), 5);
}

// ---------------------------------------------------------------- sharing

TEST_F(TableTest, ExclusiveAndSharedOpensExcludeEachOther) {
    std::unique_ptr<Table> a, b, c;
    ASSERT_TRUE(Table::open(path, OpenMode::Shared, &a).ok());
    ASSERT_TRUE(Table::open(path, OpenMode::Shared, &b).ok());
    // Two shared opens coexist, but an exclusive open is refused as Busy while any shared one is
    // live.
    EXPECT_EQ(Table::open(path, OpenMode::Exclusive, &c).code(), Code::Busy);
    a.reset();
    b.reset();
    ASSERT_TRUE(Table::open(path, OpenMode::Exclusive, &c).ok());
    // While an exclusive handle is open, shared and exclusive opens are refused, and so is create
    // on the same path.
    EXPECT_EQ(Table::open(path, OpenMode::Shared, &a).code(), Code::Busy);
    EXPECT_EQ(Table::open(path, OpenMode::Exclusive, &a).code(), Code::Busy);
    EXPECT_EQ(Table::create(path, assetFields()).code(), Code::Busy);
    c.reset();
    EXPECT_TRUE(Table::open(path, OpenMode::Shared, &a).ok());
}

TEST_F(TableTest, RecordLocksBetweenTwoHandles) {
    {
        auto t = openTable(path);
        fill(*t, 3);
    }
    auto a = openTable(path, OpenMode::Shared);
    auto b = openTable(path, OpenMode::Shared);
    ASSERT_TRUE(a->go(1).ok());
    // put needs a lock on the current record; without one it is refused as Invalid.
    EXPECT_EQ(a->put("ROK", "2020").code(), Code::Invalid);  // not locked
    ASSERT_TRUE(a->lockRecord());
    EXPECT_TRUE(a->isLocked());
    ASSERT_TRUE(b->go(1).ok());
    // b is busy because a holds record 1, and the failed attempt leaves b without any lock.
    EXPECT_TRUE(b->lockRecord().busy());
    EXPECT_FALSE(b->isLocked());
    // Locking another record releases the first.
    ASSERT_TRUE(a->go(2).ok());
    // By locking record 2, a gives up record 1, so b can now lock it.
    ASSERT_TRUE(a->lockRecord());
    ASSERT_TRUE(b->lockRecord());
    ASSERT_TRUE(b->put("ROK", "1999").ok());
    ASSERT_TRUE(b->unlock().ok());
    // The lock re-reads the record written by the other handle.
    ASSERT_TRUE(a->go(1).ok());
    // a's new lock on record 1 re-reads it from the file, so a sees b's "1999".
    ASSERT_TRUE(a->lockRecord());
    EXPECT_EQ(a->str("ROK"), "1999");
    ASSERT_TRUE(a->unlock().ok());
}

TEST_F(TableTest, AppendsFromTwoHandlesSeeEachOther) {
    auto a = openTable(path, OpenMode::Shared);
    auto b = openTable(path, OpenMode::Shared);
    ASSERT_TRUE(a->appendBlank());
    ASSERT_TRUE(a->put("INDEKS", "A").ok());
    // The append lock stays with `a` until its record is written whole.
    EXPECT_TRUE(b->appendBlank().busy());
    EXPECT_EQ(b->recCount(), 0u);
    ASSERT_TRUE(a->unlock().ok());
    ASSERT_TRUE(b->appendBlank());  // re-reads the count under the append lock
    // b's record becomes number 2, after a's record 1.
    EXPECT_EQ(b->recno(), 2u);
    ASSERT_TRUE(b->put("INDEKS", "B").ok());
    ASSERT_TRUE(b->unlock().ok());
    ASSERT_TRUE(a->goTop().ok());
    EXPECT_EQ(a->recCount(), 2u);
    ASSERT_TRUE(a->skip().ok());
    EXPECT_EQ(a->trimmed("INDEKS"), "B");
    ASSERT_TRUE(a->skip().ok());
    EXPECT_TRUE(a->eof());
    // A new record of the other handle is found by skipping past the end.
    ASSERT_TRUE(b->appendBlank());
    ASSERT_TRUE(b->put("INDEKS", "C").ok());
    ASSERT_TRUE(b->unlock().ok());
    // b has since appended C as record 3. From record 2, a's forward skip finds it instead of
    // stopping at eof as it did before.
    ASSERT_TRUE(a->go(2).ok());
    ASSERT_TRUE(a->skip().ok());
    EXPECT_FALSE(a->eof());
    EXPECT_EQ(a->trimmed("INDEKS"), "C");
}

TEST_F(TableTest, AppendLockHeldElsewhereRefusesTheAppend) {
    auto a = openTable(path, OpenMode::Shared);
    LockedFile other;
    // This handle takes the append lock at its lock offset directly, outside any Table, so the
    // Table append finds it taken.
    ASSERT_TRUE(other.open(path, false).ok());
    ASSERT_TRUE(other.tryLock(lockoff::kAppend, 1, LockKind::Exclusive).ok());
    EXPECT_TRUE(a->appendBlank().busy());
    EXPECT_EQ(a->recCount(), 0u);
    other.unlock(lockoff::kAppend, 1);
    // Once that lock is released, the append goes through.
    EXPECT_TRUE(a->appendBlank());
}

TEST_F(TableTest, AppendFromCopiesFieldsByName) {
    {
        auto t = openTable(path);
        // The source holds four records, with R2 deleted.
        fill(*t, 4, {2});
        ASSERT_TRUE(t->go(3).ok());
        ASSERT_TRUE(t->put("DATA", Date::of(2020, 2, 29)).ok());
        ASSERT_TRUE(t->put("NAZWA", "Biurko").ok());
        ASSERT_TRUE(t->put("WARTOSC", Decimal::of("1234.5")).ok());
        ASSERT_TRUE(t->unlock().ok());
    }
    std::string dst = dir.file("nowa.dbf");
    // The destination orders fields differently, changes widths, lacks AKTYWNY and ROK, and adds
    // DZIAL. Fields are matched by name.
    ASSERT_TRUE(Table::create(dst, {{"NAZWA", 'C', 5, 0}, {"INDEKS", 'C', 10, 0}, {"WARTOSC", 'N', 14, 3},
                                    {"DATA", 'D', 8, 0}, {"DZIAL", 'C', 8, 0}}).ok());
    auto s = openTable(path);
    auto d = openTable(dst);
    ASSERT_TRUE(d->appendFrom(*s).ok());
    // The deleted R2 is not copied, so three records arrive and R3 becomes the second.
    EXPECT_EQ(d->recCount(), 3u);
    ASSERT_TRUE(d->go(2).ok());
    EXPECT_EQ(d->str("INDEKS"), "R3        ");
    // NAZWA is cut to the new width of 5, WARTOSC is reformatted to width 14 with 3 decimals, and
    // DZIAL, absent from the source, stays blank.
    EXPECT_EQ(d->str("NAZWA"), "Biurk");
    EXPECT_EQ(d->str("WARTOSC"), "      1234.500");
    EXPECT_EQ(d->date("DATA"), Date::of(2020, 2, 29));
    EXPECT_EQ(d->str("DZIAL"), "        ");

    // A value that does not fit the new width stops the copy before any record.
    std::string narrow = dir.file("waska.dbf");
    // Width 4 with 2 decimals holds "1.00", but 1234.5 needs "1234.50", seven characters.
    ASSERT_TRUE(Table::create(narrow, {{"WARTOSC", 'N', 4, 2}}).ok());
    auto w = openTable(narrow);
    Status st = w->appendFrom(*s);
    EXPECT_EQ(st.code(), Code::Invalid);
    EXPECT_NE(st.message().find("WARTOSC"), std::string::npos);
    // The error names the field, and the count of 0 shows that nothing is appended, not even R1
    // whose value fits.
    EXPECT_EQ(w->recCount(), 0u);
}

}  // namespace
}  // namespace st
