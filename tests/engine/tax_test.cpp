// Tax depreciation (JEDEN_ST_P) and the separate-tax-schedule test.
#include "engine/engine_fixture.h"

namespace st::enginetest {
namespace {

using Tax = Register;

// Builds a linear book asset (method "L") whose tax base and tax rate are PODSTAWA_P and AMO_P.
// Any extra fields follow those two, which is how the cases add METODA_P or the liquidation date
// DATA_LT.
Row taxAsset(const std::string& indeks, const std::string& data, const std::string& cena, const std::string& amo,
             const std::string& baseP, const std::string& amoP, Row extra = {}) {
    Row more{{"PODSTAWA_P", baseP}, {"AMO_P", amoP}};
    more.insert(more.end(), extra.begin(), extra.end());
    return asset(indeks, data, cena, amo, "L", more);
}

// A stored year record keyed by INDEKS and ROK, followed by the given fields. The cases use it to
// seed book or tax years before computing, to see which ones the engine keeps, rewrites or
// deletes.
Row yearRow(const std::string& indeks, const std::string& year, Row more) {
    Row r{{"INDEKS", indeks}, {"ROK", year}};
    r.insert(r.end(), more.begin(), more.end());
    return r;
}

// Gives all twelve month fields UM_01 to UM_12 the same value; the 8-byte buffer fits "UM_12" and
// its terminator.
Row months(const std::string& value) {
    Row r;
    for (int m = 1; m <= 12; ++m) {
        char name[8];
        std::snprintf(name, sizeof name, "UM_%02d", m);
        r.push_back({name, value});
    }
    return r;
}

// A book rate of 10 and a tax rate of 20 on the same 12000 base make a separate tax schedule. On
// the tax side, 12000 × 20% / 12 = 200 a month from April 2020, after the March acquisition. That
// gives 9 × 200 = 1800 in 2020, then 12 × 200 = 2400 in 2021, for 4200 in all.
TEST_F(Tax, TwentyPercentBesideBookTen) {
    build({taxAsset("A", "20200315", "12000.00", "10", "12000.00", "20")});
    setToday("2021-06-30");
    compute("A");
    check(*rokP, "A", 2020,
          "AMO=20.00|WI_ZW=12000.00|WI_ZW_DATA=20200315|WI_BZ=12000.00|UM=-,-,0.00,200.00*9|UM_RO=1800.00|"
          "UM_BZ=1800.00");
    check(*rokP, "A", 2021, "WI_BO=12000.00|UM_BO=1800.00|UM=200.00*12|UM_RO=2400.00|UM_BZ=4200.00");
    // The book side runs at 10%; the asset's totals are the book ones.
    check(*rok, "A", 2021, "UM_RO=1200.00|UM_BZ=2100.00");
    // On the book side, 900 in 2020 plus 1200 in 2021 gives 2100 written off, and 12000 − 2100 =
    // 9900 is left. METODA_P is filled because a separate schedule exists; the first Cases case
    // shows it left blank when there is none.
    check(*st, "A", 0, "METODA_P=L|WARTOSC_UM=2100.00|WARTOSC_KS=9900.00");
}

// One scenario of the Cases test: its assets, the book and tax years stored before computing, and
// the marker files made in the data directory. It also holds whether NIE_MIESZAJ is passed to
// compute (keep), the accounts flag passed to build, and the expected records.
struct TaxCase {
    const char* name;
    std::vector<Row> assets;
    std::vector<Row> book;
    std::vector<Row> tax;
    std::vector<std::string> markers;  // made after the register is opened
    bool keep;
    bool accounts;
    struct Expect {
        int area;  // 12 book, 22 tax, 11 asset
        const char* indeks;
        int year;
        const char* want;
    };
    std::vector<Expect> expect;
    // The date the computation runs on; the liquidation case moves it into 2022 so that year is
    // computed too.
    const char* today = "2021-06-30";
};

// Each case runs on a fresh register. In the ST_FK.TXT case, a tax base of 15000 at 10% gives 125
// a month, so 9 months in 2020 make 1125 and 2021 adds 1500, for 2625. Without the marker, WI_ZW
// shows the price of 12000, while the months still run at 125 from the tax base.
TEST_F(Tax, Cases) {
    // In the degressive case, 10000 × 40% / 12 = 333.33 a month, which is twice the 20% rate, for
    // 11 months from February (3666.63). In 2021 the base is 10000 − 3666.63 = 6333.37, and × 40%
    // = 2533.35. That is split as 211.11 eleven times and 211.14 in December so the year sums
    // exactly.
    const std::vector<TaxCase> cases = {
        {"tax base and rate equal to the book ones, no account fields: tax years removed",
         {taxAsset("A", "20200315", "12000.00", "10", "12000.00", "10")}, {},
         {yearRow("A", "2020", {{"UM_RO", "5"}}), yearRow("A", "2021", {{"UM_RO", "5"}})}, {}, false, false,
         {{22, "A", 2020, "<none>"}, {22, "A", 2021, "<none>"}, {11, "A", 0, "METODA_P="}}},
        {"tax rate 0 without WRZOS.TXT: no separate schedule",
         {taxAsset("B", "20200315", "12000.00", "10", "10000.00", "0")}, {},
         {yearRow("B", "2020", {{"UM_RO", "5"}})}, {}, false, false,
         {{22, "B", 2020, "<none>"}}},
        {"tax rate 0 with WRZOS.TXT and a differing base: tax years at rate 0",
         {taxAsset("C", "20200315", "12000.00", "10", "10000.00", "0")}, {}, {}, {"WRZOS.TXT"}, false, false,
         {{22, "C", 2020, "AMO=0.00|WI_ZW=12000.00|UM=-,-,0.00*10|UM_RO=0.00"},
          {22, "C", 2021, "AMO=0.00|UM=0.00*12|UM_RO=0.00|UM_BZ=0.00"}}},
        {"ST_FK.TXT: the acquisition year's increase is the tax base",
         {taxAsset("D", "20200315", "12000.00", "10", "15000.00", "10")}, {}, {}, {"ST_FK.TXT"}, false, false,
         {{22, "D", 2020, "WI_ZW=15000.00|WI_BZ=15000.00|UM=-,-,0.00,125.00*9|UM_RO=1125.00"},
          {22, "D", 2021, "WI_BO=15000.00|UM=125.00*12|UM_BZ=2625.00"},
          {12, "D", 2020, "WI_ZW=12000.00"}}},
        {"without ST_FK.TXT the increase is the price",
         {taxAsset("D2", "20200315", "12000.00", "10", "15000.00", "10")}, {}, {}, {}, false, false,
         {{22, "D2", 2020, "WI_ZW=12000.00|WI_BZ=12000.00|UM=-,-,0.00,125.00*9|UM_RO=1125.00"}}},
        {"a liquidated asset: its tax years are closed by the liquidation only",
         {taxAsset("E", "20200315", "12000.00", "10", "12000.00", "20", {{"DATA_LT", "20210515"}})}, {},
         {yearRow("E", "2019", {{"UM_RO", "1"}}), yearRow("E", "2020", {{"UM_RO", "1800"}, {"UM_BZ", "1800"}}),
          yearRow("E", "2021", [] {
              // The stored 2021 year claims twelve months of 200, but the liquidation on
              // 2021-05-15 keeps only January to May, 5 × 200 = 1000. The 1800 of 2020 plus that
              // 1000 is written off as UM_ZM 2800. The 2019 year, before acquisition, is deleted,
              // and 2022 is zeroed.
              Row r = months("200");
              r.push_back({"WI_BO", "12000"});
              r.push_back({"UM_BO", "1800"});
              r.push_back({"UM_RO", "2400"});
              r.push_back({"AMO", "20"});
              return r;
          }()),
          yearRow("E", "2022", {{"WI_BO", "12000"}, {"UM_01", "200"}, {"UM_RO", "200"}, {"AMO", "20"}})},
         {}, false, false,
         {{22, "E", 2019, "<none>"},
          {22, "E", 2020, "UM_RO=1800.00|UM_BZ=1800.00|WI_ZW="},
          {22, "E", 2021,
           "UM=200.00*5,0.00*7|UM_RO=1000.00|UM_ZM=2800.00|UM_BZ=0.00|WI_ZM=12000.00|WI_BZ=0.00|"
           "WI_ZM_DATA=20210515|UM_ZM_DATA=20210515"},
          {22, "E", 2022, "AMO=0.00|WI_BO=0.00|UM_BO=0.00|UM=0.00*12|UM_RO=0.00|UM_BZ=0.00"},
          {12, "E", 2020, "<none>"}},
         "2022-06-30"},
        {"a recomputed tax year forces every later one; the book side keeps its stored year",
         {taxAsset("F", "20200315", "12000.00", "10", "12000.00", "20")},
         {yearRow("F", "2021", [] {
             // The stored book and tax 2021 years both show 50 a month. With keep set, the book
             // year stays as stored (900 + 600 = 1500). The tax 2020 year has no record, so it is
             // computed, and 2021 is then recomputed at 200 a month.
             Row r = months("50");
             r.push_back({"UM_RO", "600"});
             return r;
         }())},
         {yearRow("F", "2021", [] {
             Row r = months("50");
             r.push_back({"UM_RO", "600"});
             return r;
         }())},
         {}, true, false,
         {{12, "F", 2021, "UM=50.00*12|UM_RO=600.00|UM_BZ=1500.00"},
          {22, "F", 2021, "UM=200.00*12|UM_RO=2400.00|UM_BZ=4200.00"}}},
        {"a stored tax year is kept while no earlier year was recomputed",
         {taxAsset("G", "20200315", "12000.00", "10", "12000.00", "20")}, {},
         {yearRow("G", "2020", {{"UM_04", "100"}, {"UM_RO", "100"}, {"AMO", "20"}}), yearRow("G", "2021", [] {
              // Here 2020 is stored (100 in April only), so no earlier year is recomputed and both
              // stored years stand. 2021 carries 100 forward and closes at 100 + 600 = 700.
              Row r = months("50");
              r.push_back({"UM_RO", "600"});
              return r;
          }())},
         {}, true, false,
         {{22, "G", 2020, "UM_04=100.00|UM_RO=100.00|UM_BZ=100.00"},
          {22, "G", 2021, "UM_BO=100.00|UM=50.00*12|UM_RO=600.00|UM_BZ=700.00"}}},
        {"degressive tax method with the book linear",
         {taxAsset("H", "20200110", "10000.00", "10", "10000.00", "20", {{"METODA_P", "D"}})}, {}, {}, {}, false,
         false,
         {{22, "H", 2020, "UM=0.00,333.33*11|UM_RO=3666.63"},
          {22, "H", 2021, "UM=211.11*11,211.14|UM_RO=2533.35|UM_BZ=6199.98"},
          {12, "H", 2020, "UM=0.00,83.33*11|UM_RO=916.63"},
          {11, "H", 0, "METODA_P=D"}}},
        {"tax base differing from the price: later years from the tax base",
         {taxAsset("I", "20200315", "12000.00", "10", "6000.00", "10")}, {}, {}, {}, false, false,
         {{22, "I", 2020, "UM=-,-,0.00,50.00*9|UM_RO=450.00"}, {22, "I", 2021, "UM=50.00*12|UM_RO=600.00"},
          {12, "I", 2021, "UM=100.00*12"}}},
        {"account fields make every asset keep tax years",
         {taxAsset("J", "20200315", "12000.00", "10", "12000.00", "10")}, {}, {}, {}, false, true,
         {{22, "J", 2020, "UM=-,-,0.00,100.00*9|UM_RO=900.00"}, {22, "J", 2021, "UM_BZ=2100.00"}}},
    };
    // fresh() clears the register between cases. Markers are made after build, and each asset is
    // computed by the value of the first field of its row.
    for (const TaxCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        build(c.assets, c.book, c.tax, c.accounts);
        for (const std::string& m : c.markers) marker(m);
        setToday(c.today);
        for (const Row& a : c.assets) compute(a[0].second, c.keep ? NIE_MIESZAJ : std::string_view());
        for (const auto& e : c.expect) {
            // Area 22 is checked in the tax years, 12 in the book years, and anything else (11) in
            // the asset table, whose year is given as 0.
            Table& t = e.area == 22 ? *rokP : e.area == 12 ? *rok : *st;
            check(t, e.indeks, e.year, e.want, c.name);
        }
    }
}

// Once the condition stops holding, the next computation deletes the tax years.
TEST_F(Tax, YearsGoWhenTheScheduleEnds) {
    // A 20% tax rate beside the 10% book rate makes tax years 2020 and 2021. Lowering AMO_P to 10
    // makes base and rate equal to the book ones, so the next compute deletes both.
    build({taxAsset("A", "20200315", "12000.00", "10", "12000.00", "20")});
    setToday("2021-06-30");
    compute("A");
    EXPECT_EQ(yearCount(*rokP, "A"), 2);
    gotoAsset("A");
    // The asset record is locked before put, and unlock must succeed before compute runs again.
    ASSERT_TRUE(st->lockRecord());
    ASSERT_TRUE(st->put("AMO_P", Decimal::of("10")).ok());
    ASSERT_TRUE(st->unlock().ok());
    compute("A");
    EXPECT_EQ(yearCount(*rokP, "A"), 0);
}

TEST_F(Tax, SeparateScheduleTest) {
    // Each case gives the tax base and rate, the book base and rate, whether WRZOS.TXT exists, the
    // accounts flag and the expected answer. The rows show that a negative tax base or rate never
    // makes a schedule. A tax rate of 0 makes one only with WRZOS.TXT and a differing base.
    // Otherwise a differing base or rate, or the accounts flag, makes one, and a tax base of 0
    // counts as differing.
    struct Case {
        const char* baseP;
        const char* rateP;
        const char* base;
        const char* rate;
        bool wrzos;
        bool accounts;
        bool expected;
    } cases[] = {
        {"12000", "10", "12000", "10", false, false, false}, {"12000", "20", "12000", "10", false, false, true},
        {"10000", "10", "12000", "10", false, false, true},  {"-1", "20", "12000", "10", false, false, false},
        {"10000", "0", "12000", "10", false, false, false},  {"10000", "0", "12000", "10", true, false, true},
        {"12000", "0", "12000", "0", true, false, false},    {"0", "10", "12000", "10", false, false, true},
        {"12000", "-5", "12000", "10", false, false, false}, {"12000", "10", "12000", "10", false, true, true},
        {"12000", "0", "12000", "10", false, true, false},   {"-1", "10", "12000", "10", false, true, false},
    };
    for (const Case& c : cases) {
        fresh();
        build({{{"INDEKS", "A"},
                {"DATA", "20200101"},
                {"PODSTAWA_P", c.baseP},
                {"AMO_P", c.rateP},
                {"PODSTAWA", c.base},
                {"AMO", c.rate}}},
              {}, {}, c.accounts);
        gotoAsset("A");
        const bool wrzos = c.wrzos;
        // The test is asked first through a predicate that reports only WRZOS.TXT, and only when
        // the case wants it. It is then asked through the real data directory after the marker
        // file is made.
        EXPECT_EQ(hasSeparateTaxSchedule(*st, [wrzos](std::string_view n) { return wrzos && n == "WRZOS.TXT"; }),
                  c.expected)
            << c.baseP << " " << c.rateP << " " << c.base << " " << c.rate << " wrzos " << c.wrzos << " accounts "
            << c.accounts;
        if (c.wrzos) marker("wrzos.txt");  // the marker is found whatever its case
        EXPECT_EQ(hasSeparateTaxSchedule(*st, dir()), c.expected) << "from the directory";
    }
}

}  // namespace
}  // namespace st::enginetest
