// The start-up recalculation (INIT_ROK) through the opening of the register,
// the year roll-over, the one-shot full computation, and idempotence.
#include <cstdlib>

#include "app/commands.h"
#include "engine/engine_fixture.h"

namespace st::enginetest {
namespace {

using InitRok = Register;

// A is straight-line, B declining with its own tax rate, and L already liquidated in 2021. The
// blank row is an empty card that the start-up pass deletes.
std::vector<Row> rollOverAssets() {
    return {asset("A", "20200315", "12000.00", "10"),
            asset("B", "20190710", "5000.00", "20", "D", {{"AMO_P", "30"}}),
            {},  // an empty card
            asset("L", "20200315", "1200.00", "10", "L",
                  {{"DATA_LT", "20210515"}, {"U", "L"}, {"WARTOSC_IN", "1200"}, {"WARTOSC_KS", "0"}})};
}

// At 12000.00 and 10%, A writes off 100.00 a month from April 2020. That gives 900.00 in 2020 and
// 1200.00 in 2021, so 2100.00 at the end of 2021. No 2022 record exists while today is still in
// 2021.
TEST_F(InitRok, FirstStartOfANewYear) {
    setToday("2021-12-31");
    build(rollOverAssets(), {}, {}, false, false, /*runInitRok=*/true);
    EXPECT_EQ(ctx().stats.emptyCardsDeleted, 1);
    EXPECT_EQ(ctx().stats.assetsComputed, 3);
    check(*rok, "A", 2021, "UM_BZ=2100.00");
    check(*rok, "A", 2022, "<none>");

    // Reopening with today in 2022 rolls A over: the opening values take 2021's closing, twelve
    // months of 100.00 are added, and the closing becomes 2100.00 + 1200.00 = 3300.00.
    areas.closeAll();
    setToday("2022-01-03");
    openRegister(/*runInitRok=*/true);
    check(*rok, "A", 2022, "WI_BO=12000.00|UM_BO=2100.00|UM=100.00*12|UM_RO=1200.00|UM_BZ=3300.00");
    // In both tables, B's 2022 opening equals its 2021 closing, and depreciation goes on.
    for (Table* t : {rok, rokP}) {
        ASSERT_TRUE(seekYear(*t, "B", 2021));
        const Decimal wiBz = t->num("WI_BZ"), umBz = t->num("UM_BZ");
        ASSERT_TRUE(seekYear(*t, "B", 2022));
        EXPECT_EQ(t->num("WI_BO"), wiBz);
        EXPECT_EQ(t->num("UM_BO"), umBz);
        EXPECT_GT(t->num("UM_RO"), Decimal());
    }
    // The liquidated card gets no book year records, and its stored values stay as preset.
    EXPECT_EQ(yearCount(*rok, "L"), 0);
    check(*st, "L", 0, "WARTOSC_IN=1200.00|WARTOSC_KS=0.00|U=L");
    check(*st, "A", 0, "WARTOSC_UM=3300.00");
    // No card without index and date is left, and none got a year record.
    int cards = 0;
    for (Status m = st->goTop(); m.ok() && !st->eof(); m = st->skip(1)) {
        ++cards;
        EXPECT_FALSE(st->trimmed("INDEKS").empty());
    }
    EXPECT_EQ(cards, 3);
    // An empty index pads to eight blanks, so this checks that no year record has a blank index.
    EXPECT_EQ(yearCount(*rok, ""), 0);
}

// The marker file is tried under both spellings. A1 (15 January) comes before A2 (16 January), so
// only A1 is recomputed: 1200.00 at 10% gives 10.00 a month and 120.00 a year. A2 keeps its preset
// 7.00s and 84.00. The marker is gone afterwards.
TEST_F(InitRok, UzgodnijComputesTheFirstAssetInFullModeOnce) {
    for (const char* name : {"uzgodnij.st", "UZGODNIJ.ST"}) {
        SCOPED_TRACE(name);
        fresh();
        std::vector<Row> book;
        for (const char* idx : {"A1", "A2"}) {
            book.push_back(yearRow(idx, "2020",
                                   join(months("13", 2, 11), {{"UM_12", "-5"}, {"UM_RO", "125"}, {"BLOKADA", "B"}})));
            book.push_back(yearRow(idx, "2021", join(months("7"), {{"AMO", "10"}, {"UM_RO", "84"}})));
        }
        marker(name);
        setToday("2021-06-30");
        // A1 comes first in acquisition-date order.
        build({asset("A2", "20200116", "1200.00", "10"), asset("A1", "20200115", "1200.00", "10")}, book, {},
              false, false, true);
        check(*rok, "A1", 2021, "UM=10.00*12|UM_RO=120.00");
        check(*rok, "A2", 2021, "UM=7.00*12|UM_RO=84.00");
        EXPECT_FALSE(markerFileExists(dir(), "UZGODNIJ.ST"));
    }
}

// Snapshot of the bytes of the register's tables.
std::vector<std::string> tableBytes() {
    // Whole-file bytes, so any rewrite of a header or record counts as a change, not just a change
    // of values.
    return {readFile("st.dbf"), readFile("st_rok.dbf"), readFile("st_rok_p.dbf")};
}

// The cards cover declining methods, an old or fully written-off asset, a zero price, a separate
// tax base, a liquidation, a later DATA_OD and assets with preset years.
std::vector<Row> variedAssets() {
    return {asset("A", "20200315", "12000.00", "10"),
            asset("B", "20190710", "5000.00", "20", "D", {{"AMO_P", "30"}}),
            asset("C", "20101215", "1000.00", "7"),
            asset("D", "20180510", "3000.00", "100"),
            asset("E", "20150110", "1000.00", "30", "L", {{"PODSTAWA_P", "800"}, {"AMO_P", "30"}}),
            asset("F", "20200115", "12000.00", "10"),
            asset("G", "20170315", "0", "10"),
            asset("H", "20160601", "7000.00", "15", "D", {{"METODA_P", "D"}, {"AMO_P", "25"}}),
            asset("L", "20160315", "1200.00", "10", "L", {{"DATA_LT", "20190515"}, {"AMO_P", "20"}}),
            asset("N", "20200115", "1200.00", "10"),
            asset("P", "20191130", "2400.00", "10", "L", {{"DATA_OD", "20200301"}, {"AMO_P", "15"}})};
}

// F is written off in 2021, N has a locked 2020 and a preset 2021, and H has a locked 2019. The
// same rows seed both year tables.
std::vector<Row> variedYears() {
    return {yearRow("F", "2021", {{"WI_ZW", "12000"}, {"WI_ZW_DATA", "20210510"}}),
            yearRow("N", "2020", join(months("13", 2, 11), {{"UM_12", "-5"}, {"UM_RO", "125"}, {"BLOKADA", "B"}})),
            yearRow("N", "2021", join(months("7"), {{"AMO", "10"}, {"UM_RO", "84"}})),
            yearRow("H", "2019", join(months("90"), {{"BLOKADA", "B"}, {"UM_RO", "1"}}))};
}

// The first start-up pass in 2022 creates many year records. A second pass, two full-mode sweeps
// and a reopen with the pass must then each leave every byte as it was.
TEST_F(InitRok, SecondRunChangesNoByte) {
    setToday("2022-06-30");
    build(variedAssets(), variedYears(), variedYears(), false, true, true);
    EXPECT_GT(ctx().stats.bookYearsCreated, 30);
    EXPECT_GT(ctx().stats.taxYearsCreated, 10);
    const auto first = tableBytes();
    INIT_ROK(ctx());
    EXPECT_TRUE(tableBytes() == first) << "start-up pass";

    // Full mode (a save in the form) twice: the second changes nothing.
    for (Status m = st->goTop(); m.ok() && !st->eof(); m = st->skip(1)) {
        JEDEN_ST(ctx());
        JEDEN_ST_P(ctx());
    }
    const auto full = tableBytes();
    for (Status m = st->goTop(); m.ok() && !st->eof(); m = st->skip(1)) {
        JEDEN_ST(ctx());
        JEDEN_ST_P(ctx());
    }
    EXPECT_TRUE(tableBytes() == full) << "full mode";

    // Closing and opening again (a new start-up) changes nothing either.
    areas.closeAll();
    const auto closed = tableBytes();
    openRegister(true);
    areas.closeAll();
    EXPECT_TRUE(tableBytes() == closed) << "reopened";
}

// `st recalc` in a data directory.
class RecalcCommand : public RecalcRegister {
protected:
    static int run() { return recalc(); }
};

// In an empty directory the command creates the three tables. After they are rebuilt with rows,
// two runs give identical bytes. With ST_TODAY fixed in 2021, A ends at 2100.00 and has no 2022
// year.
TEST_F(RecalcCommand, CreatesMissingTablesAndRunsTwiceWithoutChange) {
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(exists("st.dbf"));
    EXPECT_TRUE(exists("st_rok.dbf"));
    EXPECT_TRUE(exists("st_rok_p.dbf"));

    build(variedAssets(), variedYears(), variedYears(), false, true, false);
    areas.closeAll();
    EXPECT_EQ(run(), 0);
    const auto first = tableBytes();
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(tableBytes() == first);
    openRegister(false);
    check(*rok, "A", 2021, "UM_BZ=2100.00");
    check(*rok, "A", 2022, "<none>");
}

// While another handle holds st.dbf open, the command fails and writes nothing. Once the handle is
// released, it runs and computes the years that the build left out.
TEST_F(RecalcCommand, AnotherStationHoldsTheRegister) {
    build({asset("A", "20200315", "12000.00", "10")});
    areas.closeAll();
    const auto before = tableBytes();
    std::unique_ptr<Table> other;
    ASSERT_TRUE(Table::open("st.dbf", OpenMode::Shared, &other).ok());
    EXPECT_NE(run(), 0);
    EXPECT_TRUE(tableBytes() == before);
    other.reset();
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(tableBytes() == before);
}

}  // namespace
}  // namespace st::enginetest
