// Book depreciation (JEDEN_ST), checked to the grosz over small registers.
#include "engine/engine_fixture.h"

namespace st::enginetest {
namespace {

using Book = Register;

TEST_F(Book, LinearTenPercentFromMarch) {
    build({asset("A", "20200315", "12000.00", "10")});
    // The date set as today bounds the years computed: 2020 and 2021 get records, 2022 does not.
    setToday("2021-06-30");
    compute("A");
    check(*rok, "A", 2020,
          "AMO=10.00|WI_ZW=12000.00|WI_ZW_DATA=20200315|WI_BO=|WI_BZ=12000.00|"
          "UM=-,-,0.00,100.00*9|UM_RO=900.00|UM_BZ=900.00");
    check(*rok, "A", 2021,
          "AMO=10.00|WI_BO=12000.00|WI_ZW=|WI_BZ=12000.00|UM_BO=900.00|UM=100.00*12|UM_RO=1200.00|UM_BZ=2100.00");
    check(*rok, "A", 2022, "<none>");
    check(*st, "A", 0, "WARTOSC_IN=12000.00|WARTOSC_UM=2100.00|WARTOSC_KS=9900.00|U=|ROK_UM=");
    EXPECT_EQ(yearCount(*rokP, "A"), 0);  // same tax base and rate: no tax years
}

// 1000.00 at 7% is 70.00 a year; 70.00 / 12 = 5.8333 rounds to 5.83. Eleven months give 64.13, so
// December takes 70.00 - 64.13 = 5.87 and the year totals exactly 70.00.
TEST_F(Book, DecemberGivesBackTheRounding) {
    // Acquired in December 2019: 2020 is a full year with no movements.
    build({asset("A", "20191215", "1000.00", "7")});
    setToday("2020-12-31");
    compute("A");
    // The December acquisition month holds 0.00 and the months before it are empty.
    check(*rok, "A", 2019, "UM=-*11,0.00|UM_RO=0.00");
    check(*rok, "A", 2020, "WI_BO=1000.00|UM=5.83*11,5.87|UM_RO=70.00|UM_BZ=70.00");
}

// Rate 20 with method "D" works at 40% against a linear 20% of the gross value. The year with the
// larger amount wins, and the stored 2020 row supplies the 4000.00 opening.
TEST_F(Book, DegressiveAgainstLinear) {
    // A later year opening at 10000.00 with 4000.00 depreciated.
    build({asset("A", "20200110", "10000.00", "20", "D")},
          {{{"INDEKS", "A"}, {"ROK", "2020"}, {"AMO", "20"}, {"UM_02", "400"}, {"UM_03", "400"}, {"UM_04", "400"},
            {"UM_05", "400"}, {"UM_06", "400"}, {"UM_07", "400"}, {"UM_08", "400"}, {"UM_09", "400"},
            {"UM_10", "400"}, {"UM_11", "400"}, {"UM_12", "0"}, {"UM_RO", "4000"}}});
    setToday("2022-03-01");
    // NIE_MIESZAJ keeps the hand-entered 2020 months, whose 4000.00 is then carried into 2021.
    compute("A", NIE_MIESZAJ);
    check(*rok, "A", 2020, "UM_RO=4000.00|UM_BZ=4000.00");
    // Degressive 6000 x 40% = 2400.00 beats linear 10000 x 20% = 2000.00.
    check(*rok, "A", 2021, "WI_BO=10000.00|UM_BO=4000.00|UM=200.00*12|UM_RO=2400.00|UM_BZ=6400.00");
    // 3600 x 40% = 1440.00 is below the linear 2000.00, which is taken;
    // 12 x 166.67 = 2000.04, December gives back 0.04.
    check(*rok, "A", 2022, "UM_BO=6400.00|UM=166.67*11,166.63|UM_RO=2000.00|UM_BZ=8400.00");
}

// One row of the table test: the assets and year rows to build, the day to compute on, and the
// records to check afterwards.
struct BookCase {
    const char* name;
    std::vector<Row> assets;
    std::vector<Row> book;
    const char* today;
    // True passes NIE_MIESZAJ to compute; false passes an empty string_view.
    bool keep;
    // Handed to build as its last argument. Case F is the only one that sets it, and it is also
    // the only one that checks XX_XX values.
    bool trace;
    struct Expect {
        const char* indeks;
        int year;  // 0: the asset record
        const char* want;
    };
    std::vector<Expect> expect;
};

TEST_F(Book, Cases) {
    // Worked figures. E: 1000.00 x 30% / 12 = 25.00; by the end of 2022 the total is 875.00, five
    // months of 2023 reach 1000.00, so MIE_UM is 05. R: 1000.00 x 50% / 12 = 41.67, eleven months
    // give 458.37; the stored 1200.00 for 2021 would push the total past the value, so 2021 is
    // recomputed. X: 13200.00 x 10% / 12 = 110.00 from April, and 15600.00 gives 130.00 from
    // September, so 300 + 550 + 520 = 1370.00.
    const std::vector<BookCase> cases = {
        {"December acquisition starts in January",
         {asset("A", "20201210", "1200.00", "10")}, {}, "2021-06-30", false, false,
         {{"A", 2020, "WI_ZW=1200.00|UM=-*11,0.00|UM_RO=0.00|UM_BZ=0.00"},
          {"A", 2021, "WI_BO=1200.00|UM_BO=|UM=10.00*12|UM_RO=120.00|UM_BZ=120.00"},
          {"A", 0, "WARTOSC_IN=1200.00|WARTOSC_UM=120.00|WARTOSC_KS=1080.00|U="}}},
        {"rate 100 writes the whole value in the acquisition month",
         {asset("B", "20200510", "3000.00", "100")}, {}, "2021-06-30", false, false,
         {{"B", 2020, "UM=-*4,3000.00,0.00*7|UM_RO=3000.00|UM_BZ=3000.00|WI_BZ=3000.00"},
          {"B", 2021, "WI_BO=3000.00|UM_BO=3000.00|UM=0.00*12|UM_RO=0.00|UM_BZ=3000.00"},
          {"B", 0, "U=U|ROK_UM=2020|MIE_UM=05|WARTOSC_IN=3000.00|WARTOSC_UM=3000.00|WARTOSC_KS=0.00"}}},
        {"start date before the acquisition month: the months before it are never recomputed",
         {asset("C", "20200620", "1200.00", "10", "L", {{"DATA_OD", "20200301"}})}, {}, "2020-12-31", false, false,
         {{"C", 2020, "UM=-*5,10.00*7|UM_RO=70.00"}, {"C", 0, "WARTOSC_UM=70.00"}}},
        {"start date after the month following the acquisition",
         {asset("D", "20200315", "12000.00", "10", "L", {{"DATA_OD", "20200901"}})}, {}, "2020-12-31", false, false,
         {{"D", 2020, "UM=-,-,0.00*6,100.00*4|UM_RO=400.00"}}},
        {"the last month receives only the remainder",
         {asset("E", "20200110", "1000.00", "30")}, {}, "2023-06-30", false, false,
         {{"E", 2020, "UM=0.00,25.00*11|UM_RO=275.00"},
          {"E", 2021, "UM=25.00*12|UM_RO=300.00|UM_BZ=575.00"},
          {"E", 2022, "UM_BZ=875.00"},
          {"E", 2023, "UM=25.00*5,0.00*7|UM_RO=125.00|UM_BZ=1000.00"},
          {"E", 0, "U=U|ROK_UM=2023|MIE_UM=05|WARTOSC_KS=0.00"}}},
        {"an increase dated in May raises the amount from June, noted once",
         {asset("F", "20200115", "12000.00", "10")},
         {yearRow("F", "2021", {{"WI_ZW", "12000"}, {"WI_ZW_DATA", "20210510"}})}, "2021-06-30", false, true,
         {{"F", 2020, "UM=0.00,100.00*11|UM_RO=1100.00|XX_XX=02: 12000.00"},
          {"F", 2021,
           "AMO=10.00|WI_BO=12000.00|WI_BZ=24000.00|UM_BO=1100.00|UM=100.00*5,200.00*7|UM_RO=1900.00|"
           "UM_BZ=3000.00|XX_XX=06: 12000.00"},
          {"F", 0, "WARTOSC_IN=24000.00|WARTOSC_UM=3000.00|WARTOSC_KS=21000.00"}}},
        {"a locked year keeps its months; the December correction still applies",
         {asset("G", "20200115", "12000.00", "10")},
         {yearRow("G", "2021", join(join(months("100", 1, 11), {{"UM_12", "95"}}), {{"BLOKADA", "B"}}))},
         "2021-06-30", false, false,
         {{"G", 2021, "UM=100.00*12|UM_RO=1200.00|UM_BZ=2300.00|BLOKADA=B"}}},
        {"a locked year's totals are rebuilt from its months",
         {asset("H", "20200115", "12000.00", "10")},
         {yearRow("H", "2021", join(months("90"), {{"UM_RO", "777"}, {"UM_BZ", "1"}, {"BLOKADA", "B"}}))},
         "2021-06-30", true, false,
         {{"H", 2021, "UM=90.00*12|UM_RO=1080.00|UM_BZ=2180.00"}}},
        {"year records before the acquisition year are deleted",
         {asset("I", "20200315", "1200.00", "10")},
         {yearRow("I", "2018", {{"UM_RO", "5"}}), yearRow("I", "2019", {{"UM_RO", "5"}})}, "2020-12-31", false,
         false,
         {{"I", 2018, "<none>"}, {"I", 2019, "<none>"}, {"I", 2020, "UM_RO=90.00"}}},
        {"liquidated asset with net value 0: nothing computed, totals kept (keep-existing)",
         {asset("J", "20200315", "1200.00", "10",
                "L", {{"DATA_LT", "20210510"}, {"U", "L"}, {"WARTOSC_IN", "1200"}, {"WARTOSC_UM", "0"},
                      {"WARTOSC_KS", "0"}})},
         {}, "2021-06-30", true, false,
         {{"J", 2020, "<none>"}, {"J", 0, "WARTOSC_IN=1200.00|WARTOSC_UM=0.00|WARTOSC_KS=0.00|U=L"}}},
        {"liquidated asset: full mode keeps the totals the liquidation left",
         {asset("K", "20200315", "1200.00", "10",
                "L", {{"DATA_LT", "20210510"}, {"U", "L"}, {"WARTOSC_IN", "1200"}, {"WARTOSC_UM", "700"},
                      {"WARTOSC_KS", "500"}})},
         {}, "2021-06-30", false, false,
         {{"K", 2020, "<none>"}, {"K", 0, "WARTOSC_IN=1200.00|WARTOSC_UM=700.00|WARTOSC_KS=500.00|U=L"}}},
        {"liquidated asset with a net value left: keep-existing mode writes the starting totals",
         {asset("K2", "20200315", "1200.00", "10",
                "L", {{"DATA_LT", "20210510"}, {"U", "L"}, {"WARTOSC_IN", "1200"}, {"WARTOSC_UM", "700"},
                      {"WARTOSC_KS", "500"}})},
         {}, "2021-06-30", true, false,
         {{"K2", 0, "WARTOSC_IN=1200.00|WARTOSC_UM=0.00|WARTOSC_KS=1200.00|U=L"}}},
        {"no December correction before 2011",
         {asset("L", "20091215", "1000.00", "7")}, {}, "2010-06-30", false, false,
         {{"L", 2010, "UM=5.83*12|UM_RO=69.96|UM_BZ=69.96"}}},
        {"December correction from 2011",
         {asset("M", "20101215", "1000.00", "7")}, {}, "2011-06-30", false, false,
         {{"M", 2011, "UM=5.83*11,5.87|UM_RO=70.00"}}},
        {"a negative December left in a locked year forces the next year (full mode)",
         {asset("N", "20200115", "1200.00", "10")},
         {yearRow("N", "2020",
                  join(months("13", 2, 11), {{"UM_12", "-5"}, {"UM_RO", "125"}, {"BLOKADA", "B"},
                                             {"WI_ZW_DATA", "20200115"}})),
          yearRow("N", "2021", join(months("7"), {{"AMO", "10"}, {"UM_RO", "84"}}))},
         "2021-06-30", false, false,
         {{"N", 2020, "UM=-,13.00*10,-10.00|UM_RO=120.00|UM_BZ=120.00"},
          {"N", 2021, "UM_BO=120.00|UM=10.00*12|UM_RO=120.00|UM_BZ=240.00"},
          {"N", 0, "WARTOSC_IN=1200.00|WARTOSC_UM=240.00|WARTOSC_KS=960.00"}}},
        {"keep-existing mode leaves the next year's months after a negative December",
         {asset("O", "20200115", "1200.00", "10")},
         {yearRow("O", "2020",
                  join(months("13", 2, 11), {{"UM_12", "-5"}, {"UM_RO", "125"}, {"BLOKADA", "B"},
                                             {"WI_ZW_DATA", "20200115"}})),
          yearRow("O", "2021", join(months("7"), {{"AMO", "10"}, {"UM_RO", "84"}}))},
         "2021-06-30", true, false,
         {{"O", 2020, "UM=-,13.00*10,-10.00|UM_RO=120.00"},
          {"O", 2021, "UM_BO=120.00|UM=7.00*12|UM_RO=84.00|UM_BZ=204.00"}}},
        {"an asset of value 0 is fully depreciated in its acquisition month",
         {asset("P", "20200315", "0", "10")}, {}, "2020-12-31", false, false,
         {{"P", 2020, "UM=-,-,0.00*10|UM_RO=0.00"}, {"P", 0, "U=U|ROK_UM=2020|MIE_UM=03|WARTOSC_KS=0.00"}}},
        {"a net value left clears the fully-depreciated status (the month stays)",
         {asset("Q", "20200315", "12000.00", "10", "L", {{"U", "U"}, {"ROK_UM", "2020"}, {"MIE_UM", "05"}})}, {},
         "2021-06-30", false, false,
         {{"Q", 0, "U=|ROK_UM=|MIE_UM=05|WARTOSC_KS=9900.00"}}},
        {"a balance below zero forces the recomputation of a stored year (keep-existing)",
         {asset("R", "20200115", "1000.00", "50")},
         {yearRow("R", "2021", join(months("100"), {{"UM_RO", "1200"}}))}, "2021-06-30", true, false,
         {{"R", 2020, "UM=0.00,41.67*11|UM_RO=458.37"},
          {"R", 2021, "AMO=50.00|UM_BO=458.37|UM=41.67*11,41.63|UM_RO=500.00|UM_BZ=958.37"}}},
        {"degressive from the acquisition, switching to linear",
         {asset("S", "20200110", "10000.00", "20", "D")}, {}, "2022-06-30", false, false,
         {{"S", 2020, "UM=0.00,333.33*11|UM_RO=3666.63"},
          {"S", 2021, "UM=211.11*11,211.14|UM_RO=2533.35|UM_BZ=6199.98"},
          {"S", 2022, "UM=166.67*11,166.63|UM_RO=2000.00|UM_BZ=8199.98"}}},
        {"degressive rate capped at 100, the cap ends the depreciation in February",
         {asset("T", "20200110", "1000.00", "60", "D")}, {}, "2021-06-30", false, false,
         {{"T", 2020, "UM=0.00,83.33*11|UM_RO=916.63"},
          {"T", 2021, "UM=50.00,33.37,0.00*10|UM_RO=83.37|UM_BZ=1000.00"},
          {"T", 0, "U=U|ROK_UM=2021|MIE_UM=02"}}},
        {"a base differing from the price: the base in the first year, the gross value later",
         {asset("U1", "20200315", "12000.00", "10", "L", {{"PODSTAWA", "6000"}})}, {}, "2021-06-30", false, false,
         {{"U1", 2020, "UM=-,-,0.00,50.00*9|UM_RO=450.00"}, {"U1", 2021, "UM=100.00*12|UM_RO=1200.00"}}},
        {"a decrease dated in April lowers the amount from May",
         {asset("W", "20200115", "12000.00", "10")},
         {yearRow("W", "2021", {{"WI_ZM", "6000"}, {"WI_ZM_DATA", "20210410"}})}, "2021-06-30", false, false,
         {{"W", 2021, "WI_BZ=6000.00|UM=100.00*4,50.00*8|UM_RO=800.00|UM_BZ=1900.00"},
          {"W", 0, "WARTOSC_IN=6000.00|WARTOSC_UM=1900.00|WARTOSC_KS=4100.00"}}},
        {"two increases in a year, each from the month after its date",
         {asset("X", "20200115", "12000.00", "10")},
         {yearRow("X", "2021",
                  {{"WI_ZW", "1200"}, {"WI_ZW_DATA", "20210310"}, {"WI_ZW2", "2400"}, {"WI_ZW2_DAT", "20210810"}})},
         "2021-06-30", false, false,
         {{"X", 2021, "WI_BZ=15600.00|UM=100.00*3,110.00*5,130.00*4|UM_RO=1370.00|UM_BZ=2470.00"}}},
        {"an opening depreciation entered by hand stays while nothing is carried",
         {asset("V", "20200315", "12000.00", "10")},
         {yearRow("V", "2020", {{"UM_BO", "3000"}})}, "2021-06-30", false, false,
         {{"V", 2020, "UM_BO=3000.00|UM_RO=900.00|UM_BZ=3900.00"},
          {"V", 2021, "UM_BO=3900.00|UM_RO=1200.00|UM_BZ=5100.00"}}},
    };
    // The cases share one fixture. Each case calls fresh() and builds its own register, so no case
    // sees the records another left behind.
    for (const BookCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        build(c.assets, c.book, {}, false, c.trace);
        setToday(c.today);
        // Only the assets built for this case are computed. `a[0].second` is the value of the
        // row's first column, the index.
        for (const Row& a : c.assets) compute(a[0].second, c.keep ? NIE_MIESZAJ : std::string_view());
        // A year of 0 reads the asset table. Any other year reads the book-year table.
        for (const auto& e : c.expect) check(e.year ? *rok : *st, e.indeks, e.year, e.want, c.name);
    }
}

// The routine works on the current asset and puts back the caller's area and
// records.
TEST_F(Book, RestoresTheCallersAreaAndRecords) {
    // Asset B is built but never made current, so it shows whether the routines reach beyond the
    // current asset.
    build({asset("A", "20200315", "12000.00", "10"), asset("B", "20190315", "5000.00", "20")});
    setToday("2021-06-30");
    gotoAsset("A");
    // Remembered so the test can show the routines put the asset table back on the same record.
    const uint32_t stRec = st->recno();
    areas.select(area::ROK_P);
    JEDEN_ST(ctx());
    // The tax-year routine runs too. Its return is not checked here, but the caller's state must
    // still hold after both routines.
    JEDEN_ST_P(ctx());
    EXPECT_EQ(areas.selected(), area::ROK_P);
    EXPECT_EQ(st->recno(), stRec);
    // The asset table is expected on order 1 after the calls.
    EXPECT_EQ(st->order(), 1);
    // Acquired in 2020 and computed on 2021-06-30, A has book years 2020 and 2021.
    EXPECT_EQ(yearCount(*rok, "A"), 2);
    EXPECT_EQ(yearCount(*rok, "B"), 0);  // only the current asset is computed
}

// A year record another station holds is skipped; the next year starts from
// the values carried before it.
TEST_F(Book, YearNotLockableIsSkipped) {
    build({asset("A", "20200315", "12000.00", "10")});
    setToday("2022-06-30");
    compute("A");
    // 2021 gets an increase and is cleared for recomputation, but another
    // station holds it: it stays as it is, and 2022 opens from 2020's values.
    ASSERT_TRUE(seekYear(*rok, "A", 2021));
    // The row is changed under its own record lock and released, so the compute that follows can
    // lock it.
    ASSERT_TRUE(rok->lockRecord());
    // An increase dated June, with June and the year total zeroed, puts 2021 into the state the
    // following check describes.
    fillRow(*rok, {{"WI_ZW", "1000"}, {"WI_ZW_DATA", "20210610"}, {"UM_06", "0"}, {"UM_RO", "0"}});
    ASSERT_TRUE(rok->unlock().ok());
    // Lock attempts fail only on the 2021 row of the book table; the integer argument is ignored.
    // Every other record still locks.
    refuse = [this](Table& t, int) { return &t == rok && t.trimmed("ROK") == "2021"; };
    compute("A");
    // The unlocked 2021 row keeps the values filled in above. UM_BZ still shows the 2100.00 from
    // the first compute.
    check(*rok, "A", 2021, "WI_BO=12000.00|WI_ZW=1000.00|WI_BZ=12000.00|UM_RO=0.00|UM_BZ=2100.00");
    // 2022 opens on 900.00, the closing of 2020, instead of a figure from the skipped 2021.
    check(*rok, "A", 2022, "WI_BO=12000.00|UM_BO=900.00|UM_RO=1200.00|UM_BZ=2100.00");
    check(*st, "A", 0, "WARTOSC_IN=12000.00|WARTOSC_UM=2100.00");
    // The refused lock is counted in the context's statistics.
    EXPECT_GT(ctx().stats.locksMissed, 0);

    // With no refusal left, the 2021 row can be locked and recomputed.
    refuse = nullptr;
    compute("A");
    // From July 13000 x 10% / 12 = 108.33 a month; no December correction in
    // a year with an increase.
    check(*rok, "A", 2021, "WI_BZ=13000.00|UM=100.00*6,108.33*6|UM_RO=1249.98|UM_BZ=2149.98");
    // 2022's own year stays at 1200.00 (3349.98 - 2149.98). Only its opening and closing carry the
    // new 2021 closing.
    check(*rok, "A", 2022, "WI_BO=13000.00|UM_BO=2149.98|UM_BZ=3349.98");
}

TEST_F(Book, LocksUsedAndMissedLocksSkipSilently) {
    build({asset("A", "20191215", "1000.00", "7")});
    setToday("2020-12-31");
    compute("A");
    // Same figures as the December test: 5.83 eleven times, then 5.87.
    check(*rok, "A", 2020, "UM=5.83*11,5.87|UM_RO=70.00");
    // Computed again with nothing to change: no record is locked, none written.
    lockCalls.clear();
    const std::string before = readFile("st_rok.dbf") + readFile("st.dbf");
    compute("A");
    EXPECT_TRUE(lockCalls.empty());
    EXPECT_EQ(readFile("st_rok.dbf") + readFile("st.dbf"), before);
    // A year to change is locked for 10 seconds.
    ASSERT_TRUE(seekYear(*rok, "A", 2020));
    ASSERT_TRUE(rok->lockRecord());
    // Zeroing the year total and putting 1 into May makes 2020 differ from what compute produces,
    // so it must be locked and rewritten.
    fillRow(*rok, {{"UM_RO", "0"}, {"UM_05", "1"}});
    ASSERT_TRUE(rok->unlock().ok());
    compute("A");
    // Exactly one lock request, for the single changed year, with a wait of 10.
    EXPECT_EQ(lockCalls, std::vector<int>{10});
    // The recompute restores the correct months and total.
    check(*rok, "A", 2020, "UM=5.83*11,5.87|UM_RO=70.00");

    // The asset record refused: the year records are written, the totals not.
    fresh();
    build({asset("A", "20200315", "12000.00", "10")});
    setToday("2021-06-30");
    // Every lock on the asset table is refused, while locks on the year tables still succeed.
    refuse = [this](Table& t, int) { return &t == st; };
    compute("A");
    check(*rok, "A", 2021, "UM_BZ=2100.00");
    // The asset's totals stay empty because its record could not be locked.
    check(*st, "A", 0, "WARTOSC_IN=|WARTOSC_UM=|WARTOSC_KS=");
    EXPECT_GT(ctx().stats.locksMissed, 0);

    // An append refused: that year is not computed, the next one is.
    fresh();
    build({asset("A", "20200315", "12000.00", "10")});
    setToday("2021-06-30");
    int appends = 0;
    // The post-increment makes the lambda return true only on its first call, so only the first
    // append (2020's record) is refused.
    refuseAppend = [&appends](Table&) { return appends++ == 0; };
    compute("A");
    // 2020 has no row, so nothing is carried into 2021.
    check(*rok, "A", 2020, "<none>");
    // 2021 starts from an empty opening depreciation: its closing 1200.00 is only its own year.
    check(*rok, "A", 2021, "WI_BO=12000.00|UM_BO=|UM_RO=1200.00|UM_BZ=1200.00");
}

// Clearing the months of a year (the year card) asks for its recomputation;
// a stored year with months is kept, also after the rate changed.
TEST_F(Book, StoredYearsKeptUntilCleared) {
    build({asset("A", "20200315", "12000.00", "10")});
    setToday("2021-06-30");
    compute("A");
    gotoAsset("A");
    ASSERT_TRUE(st->lockRecord());
    // The rate is raised to 20% on the asset record after the years were stored at 10%.
    ASSERT_TRUE(st->put("AMO", Decimal::of("20")).ok());
    ASSERT_TRUE(st->unlock().ok());
    compute("A");
    // The stored 2021 row keeps its old rate and its 100.00 months even though the asset's rate
    // changed.
    check(*rok, "A", 2021, "AMO=10.00|UM=100.00*12");
    ASSERT_TRUE(seekYear(*rok, "A", 2021));
    ASSERT_TRUE(rok->lockRecord());
    // Each of the twelve months, plus the year total and the rate, is blanked, which is what asks
    // for a recomputation.
    for (int m = 1; m <= 12; ++m) {
        char name[8];
        std::snprintf(name, sizeof name, "UM_%02d", m);
        ASSERT_TRUE(rok->put(name, Decimal()).ok());
    }
    ASSERT_TRUE(rok->put("UM_RO", Decimal()).ok());
    ASSERT_TRUE(rok->put("AMO", Decimal()).ok());
    ASSERT_TRUE(rok->unlock().ok());
    compute("A");
    // 12000.00 x 20% / 12 = 200.00 a month, 2400.00 for the year; with 2020's 900.00 the closing
    // is 3300.00.
    check(*rok, "A", 2021, "AMO=20.00|UM=200.00*12|UM_RO=2400.00|UM_BZ=3300.00");
}

// An asset without an acquisition date has no first year.
TEST_F(Book, AssetWithoutDateIsLeftAlone) {
    // The row is built directly, without the asset helper, so it has a price and a rate but no
    // acquisition date.
    build({{{"INDEKS", "X"}, {"CENA", "100"}, {"AMO", "10"}}});
    setToday("2021-06-30");
    compute("X");
    // No first year means no year records at all.
    EXPECT_EQ(yearCount(*rok, "X"), 0);
    // The asset record's totals and status stay empty.
    check(*st, "X", 0, "WARTOSC_IN=|U=");
}

}  // namespace
}  // namespace st::enginetest
