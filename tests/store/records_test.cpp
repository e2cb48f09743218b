// The asset and year records read and written whole: every field through a
// real table and back (and as an independent reader sees the file), a value
// that cannot be stored refusing the whole record, the fields of a wider
// layout left alone and those of a narrower one skipped, and stored text that
// the record could not read kept.
#include "store/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/text.h"
#include "store/layouts.h"
#include "store/table.h"
#include "store_test_util.h"

namespace st {
namespace {

using testkit::readFile;
using testkit::run;
using testkit::TempDir;

// Parses a descriptor into its field definitions. A parse failure is recorded as a test failure,
// but whatever field list the parse produced is still returned.
std::vector<FieldDef> layoutOf(const std::string& descriptor) {
    Descriptor d;
    EXPECT_TRUE(parseDescriptor(descriptor, &d).ok());
    return d.fields;
}

// Character values are loaded at their full width, so expected values are fitted to the same width
// with fitText before they are compared.
std::string pad(const std::string& s, size_t width) { return fitText(s, width); }

// Every field of the widest `st` layout (accounts and trace), as stored.
AssetRecord fullAsset() {
    // Values sit at the edges of their fields: CENA at its widest, PODSTAWA_P at the smallest
    // negative amount, UWAGI3 blank and WN_3PP zero.
    AssetRecord a;
    a.INDEKS = pad("ST/0001", 8);
    a.DATA = Date::of(2023, 5, 17);
    a.NAZWA = pad("Koparka \xa5", 30);  // cp852 ą
    a.WARTOSC_IN = Decimal::of("123456.78");
    a.WARTOSC_KS = Decimal::of("100000.01");
    a.U = "U";
    a.WARTOSC_UM = Decimal::of("23456.77");
    a.DATA_PZ = Date::of(2023, 5, 2);
    a.RD_NRD = pad("FV 12/2023", 12);
    a.CENA = Decimal::of("999999999.99");  // the widest amount the field holds
    a.GRUPA = pad("G-8", 8);
    a.DZIAL = pad("DZ1", 8);
    a.METODA = "D";
    a.AMO = Decimal::of("100");
    a.PODSTAWA = Decimal::of("123456.78");
    a.DATA_OD = Date::of(2023, 6, 1);
    a.METODA_P = "L";
    a.AMO_P = Decimal::of("14.5");
    a.PODSTAWA_P = Decimal::of("-0.01");
    a.UWAGI1 = std::string(64, 'x') + "y";  // the whole width
    a.UWAGI2 = pad("druga", 65);
    a.UWAGI3 = pad("", 65);
    a.ROK_UM = "2024";
    a.MIE_UM = "07";
    a.DATA_LT = Date::of(2024, 12, 31);
    a.WN_000 = pad("010", 16);
    a.MA_000 = pad("071", 16);
    a.WN_400_P = pad("400/01", 16);
    a.WN_400 = pad("400/02", 16);
    a.WN_5_1 = pad("501", 16);
    a.WN_5_2 = pad("502", 16);
    a.WN_5_3 = pad("503", 16);
    // The readers show the shares as "60", "40" and "0", so these fields carry no decimals.
    a.WN_1PP = Decimal::fromInt(60);
    a.WN_2PP = Decimal::fromInt(40);
    a.WN_3PP = Decimal::fromInt(0);
    a.XX_XX = pad("06: 12000.00", 12);
    return a;
}

// Every field of the year layout with the trace field.
YearRecord fullYear() {
    // Every year field gets its own value, so a field that is swapped or dropped on the way
    // through the table shows up in changedFields.
    YearRecord y;
    y.INDEKS = pad("ST/0001", 8);
    y.ROK = "2024";
    y.AMO = Decimal::of("20");
    y.WI_BO = Decimal::of("1000");
    y.WI_ZW = Decimal::of("200.5");
    y.WI_ZW_DATA = Date::of(2024, 3, 4);
    y.WI_ZW_NRD = pad("FV/1", 12);
    y.WI_ZW2 = Decimal::of("30.25");
    y.WI_ZW2_DAT = Date::of(2024, 4, 5);
    y.WI_ZW2_NRD = pad("FV/2", 12);
    y.WI_ZM = Decimal::of("-1.01");
    y.WI_ZM_DATA = Date::of(2024, 5, 6);
    y.WI_ZM_NRD = pad("LT/1", 12);
    y.WI_BZ = Decimal::of("1231.76");
    y.XX_XX = pad("04:   200.50", 12);
    y.UM_BO = Decimal::of("100");
    y.UM_ZW = Decimal::of("7");
    y.UM_ZW_DATA = Date::of(2024, 7, 8);
    y.UM_ZW_NRD = pad("PK/7", 12);
    y.UM_ZM = Decimal::of("8");
    y.UM_ZM_DATA = Date::of(2024, 8, 9);
    y.UM_ZM_NRD = pad("PK/8", 12);
    y.UM_RO = Decimal::of("78");
    y.UM_BZ = Decimal::of("177");
    // Months 1..12 get the values 1..12 through month(m). The round-trip test then checks
    // month(12) and, by field name, UM_07.
    for (int m = 1; m <= 12; ++m) y.month(m) = Decimal::fromInt(m);
    // A non-blank BLOKADA is what makes locked() report true after loading.
    y.BLOKADA = "B";
    return y;
}

class Records : public ::testing::Test {
protected:
    // A table of `fields` with one record, appended and stored from `fill`.
    template <class R>
    std::unique_ptr<Table> tableWith(const std::vector<FieldDef>& fields, const R& record,
                                     const std::string& name = "t.dbf") {
        // `path` is set to the new file so that dbfread() reads this table afterwards. The blank
        // record that appendBlank adds is stored into while it is still held, then unlocked, and
        // the table is returned open and positioned on it.
        path = dir.file(name);
        EXPECT_TRUE(Table::create(path, fields).ok());
        auto t = testkit::openTable(path, OpenMode::Shared);
        EXPECT_TRUE(t->appendBlank().ok());
        // The store status is printed on failure, since its message names the field that was
        // refused.
        Status s = record.store(*t);
        EXPECT_TRUE(s.ok()) << s.message();
        EXPECT_TRUE(t->unlock().ok());
        return t;
    }
    // The live records as python3-dbfread reads them.
    std::string dbfread() {
        int rc = 0;
        // The same reader script as the readers test: live records joined with "|", then the count
        // of deleted records.
        const std::string script = std::string(ST_SOURCE_DIR) + "/tests/store/readers/read_dbfread.py";
        std::string out = run("/usr/bin/python3 " + script + " " + path + " 2>&1", &rc);
        EXPECT_EQ(rc, 0) << out;
        return out;
    }

    TempDir dir;
    std::string path;
};

// Turns changedFields' names into strings so gtest prints a difference readably. An empty vector
// means the two records agree field by field.
template <class R>
std::vector<std::string> changed(const R& a, const R& b) {
    std::vector<std::string> out;
    for (const char* name : R::changedFields(a, b)) out.emplace_back(name);
    return out;
}

// Builds one line in the format of the reader script, for example joined({"a", "b"}) gives
// "a|b\n".
std::string joined(std::initializer_list<const char*> parts) {
    std::string s;
    for (const char* p : parts) s += std::string(s.empty() ? "" : "|") + p;
    return s + "\n";
}

TEST_F(Records, AnAssetGoesThroughTheTableWhole) {
    const AssetRecord a = fullAsset();
    // The widest `st` layout, which also has fields that AssetRecord does not fill, such as X_X.
    auto t = tableWith(layoutOf(stDescriptor("st", true, true)), a);
    ASSERT_TRUE(t->go(1).ok());
    const AssetRecord back = AssetRecord::load(*t);
    // Storing and then loading must give back every field of the record unchanged.
    EXPECT_EQ(changed(a, back), std::vector<std::string>{});
    EXPECT_EQ(t->str("X_X"), " ");  // not the record's: untouched
    // The independent reader sees numbers with two decimals, cp852 decoded, padding trimmed, and
    // an empty last column for X_X.
    EXPECT_EQ(dbfread(), joined({"ST/0001", "2023-05-17", "Koparka ą", "123456.78", "100000.01", "U", "23456.77",
                                 "2023-05-02", "FV 12/2023", "999999999.99", "G-8", "DZ1", "D", "100.00",
                                 "123456.78", "2023-06-01", "L", "14.50", "-0.01",
                                 (std::string(64, 'x') + "y").c_str(), "druga", "", "2024", "07", "2024-12-31",
                                 "010", "071", "400/01", "400/02", "501", "502", "503", "60", "40", "0",
                                 "06: 12000.00", ""}) +
                             "deleted: 0\n");
}

TEST_F(Records, AYearGoesThroughTheTableWhole) {
    const YearRecord y = fullYear();
    auto t = tableWith(layoutOf(yearDescriptor("st_ROK", true)), y);
    ASSERT_TRUE(t->go(1).ok());
    const YearRecord back = YearRecord::load(*t);
    EXPECT_EQ(changed(y, back), std::vector<std::string>{});
    // Comes from BLOKADA being "B" in fullYear.
    EXPECT_TRUE(back.locked());
    EXPECT_EQ(back.month(12), Decimal::fromInt(12));
    // Reading UM_07 by name ties month(7) to that field.
    EXPECT_EQ(t->num("UM_07"), Decimal::fromInt(7));
    EXPECT_EQ(dbfread(), joined({"ST/0001", "2024", "20.00", "1000.00", "200.50", "2024-03-04", "FV/1", "30.25",
                                 "2024-04-05", "FV/2", "-1.01", "2024-05-06", "LT/1", "1231.76", "04:   200.50",
                                 "100.00", "7.00", "2024-07-08", "PK/7", "8.00", "2024-08-09", "PK/8", "78.00",
                                 "177.00", "1.00", "2.00", "3.00", "4.00", "5.00", "6.00", "7.00", "8.00", "9.00",
                                 "10.00", "11.00", "12.00", "B"}) +
                             "deleted: 0\n");
}

TEST_F(Records, StoringWhatWasLoadedLeavesTheFileAsItWas) {
    // A byte-for-byte comparison of the file: storing an unchanged record must rewrite exactly the
    // same padding and number text.
    auto t = tableWith(layoutOf(stDescriptor("st", true, true)), fullAsset());
    // The table is closed before `before` is taken, so the comparison covers the complete file.
    t->close();
    const std::string before = readFile(path);
    t = testkit::openTable(path, OpenMode::Shared);
    ASSERT_TRUE(t->go(1).ok());
    // store refuses a record that is not locked, as the last test shows, so the lock is taken
    // first.
    ASSERT_TRUE(t->lockRecord().ok());
    ASSERT_TRUE(AssetRecord::load(*t).store(*t).ok());
    ASSERT_TRUE(t->unlock().ok());
    t->close();
    EXPECT_EQ(readFile(path), before);
}

TEST_F(Records, AValueThatCannotBeStoredRefusesTheWholeRecord) {
    struct Case {
        const char* what;
        std::function<void(AssetRecord&)> change;
        const char* named;
    } cases[] = {
        {"an amount past 12 digits", [](AssetRecord& a) { a.CENA = Decimal::of("1000000000"); }, "CENA"},
        {"a rate past 999.99", [](AssetRecord& a) { a.AMO = Decimal::of("1000"); }, "AMO"},
        {"a share past 3 digits", [](AssetRecord& a) { a.WN_3PP = Decimal::of("-100"); }, "WN_3PP"},
        {"a negative amount", [](AssetRecord& a) { a.WARTOSC_UM = Decimal::of("-99999999999"); }, "WARTOSC_UM"},
    };
    // A fresh table is built for each case, so earlier cases leave nothing behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = tableWith(layoutOf(stDescriptor("st", true, true)), fullAsset());
        t->close();
        const std::string before = readFile(path);
        t = testkit::openTable(path, OpenMode::Shared);
        ASSERT_TRUE(t->go(1).ok());
        ASSERT_TRUE(t->lockRecord().ok());
        AssetRecord a = AssetRecord::load(*t);
        a.NAZWA = "ZMIENIONA";  // fields before and after the bad one change too
        a.XX_XX = "zmieniony";
        c.change(a);
        // check reports the bad value from the record and the table's layout without writing
        // anything.
        EXPECT_FALSE(a.check(*t, AssetRecord::layout(*t)).ok());
        Status s = a.store(*t);
        EXPECT_EQ(s.code(), Code::Invalid);
        // The message names the refused field in the form "field NAME:".
        EXPECT_NE(s.message().find(std::string("field ") + c.named + ":"), std::string::npos) << s.message();
        EXPECT_EQ(t->trimmed("NAZWA"), "Koparka \xa5");  // the buffer as it was
        ASSERT_TRUE(t->unlock().ok());
        t->close();
        // Neither NAZWA, which comes before CENA, nor XX_XX, which comes after, reached the file.
        EXPECT_EQ(readFile(path), before);
    }
}

TEST_F(Records, AWiderLayoutKeepsItsOwnFields) {
    // Fields of another program between and after the record's own.
    std::vector<FieldDef> fields = layoutOf(stDescriptor("st", true, true));
    // A foreign field is put among the record's own fields, and ILOSC has a type and width of its
    // own, to test that fields are found by name and not by position.
    fields.insert(fields.begin() + 3, FieldDef{"OBCE", 'C', 10, 0});
    fields.insert(fields.begin() + 10, FieldDef{"ILOSC", 'N', 5, 1});
    fields.push_back(FieldDef{"KONIEC", 'D', 8, 0});
    auto t = tableWith(fields, fullAsset());
    ASSERT_TRUE(t->go(1).ok());
    ASSERT_TRUE(t->lockRecord().ok());
    // The foreign fields and X_X are given values and then unlocked so they are in the record
    // before AssetRecord loads it.
    ASSERT_TRUE(t->put("OBCE", "cudze").ok());
    ASSERT_TRUE(t->put("ILOSC", Decimal::of("12.5")).ok());
    ASSERT_TRUE(t->put("KONIEC", Date::of(2030, 1, 2)).ok());
    ASSERT_TRUE(t->put("X_X", "z").ok());
    ASSERT_TRUE(t->unlock().ok());

    ASSERT_TRUE(t->lockRecord().ok());
    AssetRecord a = AssetRecord::load(*t);
    a.NAZWA = "NOWA";
    a.CENA = Decimal::of("5");
    // Stores a record that changes only two of its own fields, then reopens the file to see what
    // reached the disk.
    ASSERT_TRUE(a.store(*t).ok());
    ASSERT_TRUE(t->unlock().ok());
    t->close();
    t = testkit::openTable(path, OpenMode::Shared);
    ASSERT_TRUE(t->go(1).ok());
    EXPECT_EQ(t->str("OBCE"), pad("cudze", 10));
    // 12.5 right-aligned in width 5 with one decimal.
    EXPECT_EQ(t->str("ILOSC"), " 12.5");
    EXPECT_EQ(t->date("KONIEC"), Date::of(2030, 1, 2));
    EXPECT_EQ(t->str("X_X"), "z");
    EXPECT_EQ(t->trimmed("NAZWA"), "NOWA");
    EXPECT_EQ(t->num("CENA"), Decimal::of("5"));
}

TEST_F(Records, ANarrowerLayoutIsReadBlankAndNotWritten) {
    // An old `st` without the department, start date, tax fields and
    // accounts; an old tax year table without the second increase and lock.
    const auto st = testkit::stFieldsWithout({"DZIAL", "DATA_OD", "METODA_P", "AMO_P", "PODSTAWA_P", "MIE_UM"});
    // This table is built without those six fields. WN_000 loading as empty shows that it has no
    // account fields either.
    auto t = tableWith(st, fullAsset());
    ASSERT_TRUE(t->go(1).ok());
    // load starts from a blank record, so the fields that are missing from the table come back
    // empty or zero.
    AssetRecord a = AssetRecord::load(*t);
    EXPECT_EQ(a.DZIAL, "");
    EXPECT_TRUE(a.DATA_OD.empty());
    EXPECT_TRUE(a.PODSTAWA_P.isZero());
    EXPECT_EQ(a.WN_000, "");
    EXPECT_EQ(a.NAZWA, pad("Koparka \xa5", 30));
    EXPECT_EQ(a.CENA, Decimal::of("999999999.99"));
    // read() keeps what the table cannot give.
    AssetRecord kept = fullAsset();
    // read fills only the fields in the given layout and leaves the rest of `kept` as it was.
    kept.read(*t, AssetRecord::layout(*t));
    EXPECT_EQ(kept.DZIAL, pad("DZ1", 8));
    EXPECT_EQ(kept.PODSTAWA_P, Decimal::of("-0.01"));

    YearRecord y = fullYear();
    auto rok = tableWith(testkit::yearFieldsWithout({"WI_ZW2", "WI_ZW2_DAT", "WI_ZW2_NRD", "BLOKADA"}), y, "rok.dbf");
    ASSERT_TRUE(rok->go(1).ok());
    const YearRecord back = YearRecord::load(*rok);
    // XX_XX is in the changed list although it was not named, so the helper's year layout lacks
    // the trace field as well.
    EXPECT_EQ(changed(y, back),
              (std::vector<std::string>{"WI_ZW2", "WI_ZW2_DAT", "WI_ZW2_NRD", "XX_XX", "BLOKADA"}));
    // Without BLOKADA the loaded record is not locked.
    EXPECT_FALSE(back.locked());
    EXPECT_EQ(back.UM_BZ, Decimal::of("177"));
}

TEST_F(Records, StoredTextTheRecordCannotReadIsKept) {
    YearRecord y = fullYear();
    auto t = tableWith(layoutOf(yearDescriptor("st_ROK", false)), y);
    t->close();
    // Another program's spelling and damage, written into the file.
    std::string bytes = readFile(path);
    // The first record starts at the header length, a little-endian value read from the header.
    // Its first byte is the deletion flag, which is why overwrite starts one past it.
    const int headerLength = (unsigned char)bytes[8] | (unsigned char)bytes[9] << 8;
    // Finds a field's offset in the first record by adding up the widths of the fields before it
    // in the layout. For the first field the offset is headerLength + 1.
    auto overwrite = [&](const char* field, const std::string& text) {
        int at = headerLength + 1;
        for (const FieldDef& f : layoutOf(yearDescriptor("st_ROK", false))) {
            if (f.name == field) break;
            at += f.width;
        }
        // Replaces text.size() bytes, so each text is given at the full width of its field.
        bytes.replace(size_t(at), text.size(), text);
    };
    overwrite("WI_ZM_DATA", "2024x506");      // not a date
    overwrite("UM_ZW", "  7.0.0     ");       // not a number
    overwrite("WI_BO", "        1000");       // 1000.00 spelt without decimals
    overwrite("UM_01", "  1.000000  ");       // and with more of them
    testkit::writeFile(path, bytes);

    t = testkit::openTable(path, OpenMode::Shared);
    ASSERT_TRUE(t->go(1).ok());
    ASSERT_TRUE(t->lockRecord().ok());
    // Text that cannot be parsed loads as an empty date or a zero amount, while "1000" without
    // decimals still loads as 1000.
    YearRecord back = YearRecord::load(*t);
    EXPECT_TRUE(back.WI_ZM_DATA.empty());
    EXPECT_TRUE(back.UM_ZW.isZero());
    EXPECT_EQ(back.WI_BO, Decimal::of("1000"));
    back.ROK = "2025";
    // Only ROK is changed before storing. The other fields, the damaged ones included, must keep
    // their stored bytes.
    ASSERT_TRUE(back.store(*t).ok());
    ASSERT_TRUE(t->unlock().ok());
    t->close();
    std::string after = readFile(path);
    // The expected bytes get the same ROK change.
    overwrite("ROK", "2025");
    // Only the bytes after the header are compared, so the header is free to differ.
    EXPECT_EQ(after.substr(size_t(headerLength)), bytes.substr(size_t(headerLength)));

    // A value set over the damage replaces it.
    t = testkit::openTable(path, OpenMode::Shared);
    ASSERT_TRUE(t->go(1).ok());
    ASSERT_TRUE(t->lockRecord().ok());
    back = YearRecord::load(*t);
    // Giving a damaged field a value writes it in the field's own format, while WI_BO, which is
    // left alone, keeps its foreign spelling.
    back.WI_ZM_DATA = Date::of(2025, 5, 6);
    back.UM_ZW = Decimal::of("7");
    ASSERT_TRUE(back.store(*t).ok());
    EXPECT_EQ(t->str("WI_ZM_DATA"), "20250506");
    // 7 in width 12 with two decimals.
    EXPECT_EQ(t->str("UM_ZW"), "        7.00");
    EXPECT_EQ(t->str("WI_BO"), "        1000");
    ASSERT_TRUE(t->unlock().ok());
}

TEST_F(Records, AFieldOfAnotherTypeIsNotWrittenInto) {
    // AMO kept as text by another program.
    std::vector<FieldDef> fields = layoutOf(yearDescriptor("st_ROK", false));
    // Redefines AMO as a 6-wide character field in an otherwise normal year layout.
    for (FieldDef& f : fields)
        if (f.name == "AMO") f = FieldDef{"AMO", 'C', 6, 0};
    YearRecord y = fullYear();
    y.AMO = Decimal();
    auto t = tableWith(fields, y);  // a blank rate is no value for it: stored
    ASSERT_TRUE(t->go(1).ok());
    ASSERT_TRUE(t->lockRecord().ok());
    // The text put here must survive the refused store below.
    ASSERT_TRUE(t->put("AMO", "20").ok());
    YearRecord back = YearRecord::load(*t);
    // A character field gives the record no amount, so AMO loads as zero.
    EXPECT_TRUE(back.AMO.isZero());
    back.AMO = Decimal::of("20");
    // A rate set for a field that is not numeric is refused with Invalid, and the text in the
    // field stays as it was.
    Status s = back.store(*t);
    EXPECT_EQ(s.code(), Code::Invalid);
    EXPECT_NE(s.message().find("field AMO is not of type N"), std::string::npos) << s.message();
    EXPECT_EQ(t->str("AMO"), pad("20", 6));
    ASSERT_TRUE(t->unlock().ok());
}

TEST_F(Records, StoringWithoutACurrentLockedRecordWritesNothing) {
    // tableWith unlocks after storing, so this record is current but not locked.
    auto t = tableWith(layoutOf(yearDescriptor("st_ROK", false)), fullYear());
    ASSERT_TRUE(t->go(1).ok());
    YearRecord y = YearRecord::load(*t);
    y.WI_BO = Decimal::of("1");
    EXPECT_EQ(y.store(*t).code(), Code::Invalid);  // not locked
    ASSERT_TRUE(t->goBottom().ok());
    // Going past the last record leaves no current record to store into.
    ASSERT_TRUE(t->skip(1).ok());  // the end of the table
    EXPECT_EQ(y.store(*t).code(), Code::Invalid);
    ASSERT_TRUE(t->go(1).ok());
    // Neither refused store changed the 1000 that fullYear put into WI_BO.
    EXPECT_EQ(t->num("WI_BO"), Decimal::of("1000"));
}

}  // namespace
}  // namespace st
