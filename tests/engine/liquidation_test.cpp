// Liquidation of an asset's years (ST_LIKWIDACJA, ST_L_POD).
#include "engine/engine_fixture.h"

namespace st::enginetest {
namespace {

// Both assets are computed up to 2022 before each test liquidates A.
class Liquidation : public Register {
protected:
    // 12000.00 at 10% (book) and 20% (tax) from 15.03.2020, computed to 2022.
    void SetUp() override {
        Register::SetUp();
        build({asset("A", "20200315", "12000.00", "10", "L", {{"AMO_P", "20"}}),
               asset("B", "20200101", "100.00", "10")});
        setToday("2022-06-30");
        compute("A");
        compute("B");
    }

    void setAsset(const Row& values) {
        gotoAsset("A");
        ASSERT_TRUE(st->lockRecord());
        fillRow(*st, values);
        ASSERT_TRUE(st->unlock().ok());
    }
    void setYear(Table& t, int year, const Row& values) {
        ASSERT_TRUE(seekYear(t, "A", year));
        ASSERT_TRUE(t.lockRecord());
        fillRow(t, values);
        ASSERT_TRUE(t.unlock().ok());
    }
    // Liquidation reads DATA_LT from the current card, so the date is stored first and the asset
    // found again.
    void liquidate(const std::string& date) {
        setAsset({{"DATA_LT", date}});
        gotoAsset("A");
        ST_LIKWIDACJA(ctx());
    }
};

// Liquidated on 15 May 2021, the book year keeps January to May at 100.00 (12000.00 at 10% / 12),
// so UM_RO is 500.00 and UM_ZM is 900.00 from 2020 plus 500.00, giving 1400.00. The tax year works
// the same at 200.00 a month: 1000.00 and 1800.00 + 1000.00 = 2800.00. The 2022 records are zeroed
// in both tables.
TEST_F(Liquidation, On15May) {
    liquidate("20210515");
    const char* book2021 =
        "UM=100.00*5,0.00*7|UM_RO=500.00|UM_ZM=1400.00|UM_BZ=0.00|WI_ZM=12000.00|WI_BZ=0.00|"
        "WI_ZM_DATA=20210515|UM_ZM_DATA=20210515";
    const char* tax2021 =
        "UM=200.00*5,0.00*7|UM_RO=1000.00|UM_ZM=2800.00|UM_BZ=0.00|WI_ZM=12000.00|WI_BZ=0.00|"
        "WI_ZM_DATA=20210515|UM_ZM_DATA=20210515";
    const char* zeroed = "AMO=0.00|WI_BO=0.00|WI_ZW=0.00|UM_BO=0.00|UM=0.00*12|UM_RO=0.00|UM_BZ=0.00";
    // The second pass runs after a form save, and the checks show that the save recomputes
    // nothing.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "after the liquidation" : "after a later save of the asset");
        check(*rok, "A", 2020, "UM_RO=900.00|UM_BZ=900.00|WI_ZM=");
        check(*rok, "A", 2021, book2021);
        check(*rok, "A", 2022, zeroed);
        check(*rokP, "A", 2020, "UM_RO=1800.00");
        check(*rokP, "A", 2021, tax2021);
        check(*rokP, "A", 2022, zeroed);
        check(*st, "A", 0, "U=L|WARTOSC_IN=12000.00|WARTOSC_UM=0.00|WARTOSC_KS=0.00");
        compute("A");  // the form's save: nothing is computed, the liquidation stands
    }
    // The start-up pass leaves it alone as well.
    gotoAsset("A");
    // Passing NIE_MIESZAJ runs the start-up pass's mode, and it must keep the zero totals too.
    JEDEN_ST(ctx(), NIE_MIESZAJ);
    check(*st, "A", 0, "WARTOSC_UM=0.00|WARTOSC_KS=0.00");
    check(*rok, "A", 2021, "UM_RO=500.00");
    // The other asset is untouched.
    check(*rok, "B", 2022, "UM_RO=10.00|UM_BZ=29.13");
}

// A locked book year keeps its stored months, but its totals count only January to May. The locked
// tax 2022 record stays whole.
TEST_F(Liquidation, LockedYearsKeepTheirMonths) {
    setYear(*rok, 2021, {{"BLOKADA", "B"}});
    setYear(*rokP, 2022, {{"BLOKADA", "B"}});
    liquidate("20210515");
    // June to December stay, but the year counts January to May only.
    check(*rok, "A", 2021, "UM=100.00*12|UM_RO=500.00|UM_ZM=1400.00|UM_BZ=0.00|WI_BZ=0.00");
    check(*rok, "A", 2022, "UM_RO=0.00|WI_BO=0.00");
    check(*rokP, "A", 2022, "UM=200.00*12|UM_RO=2400.00|WI_BO=12000.00|BLOKADA=B");
}

// For a liquidation on 10 November 2020, the months are blank before March, 0.00 in March, then
// 100.00 (book) or 200.00 (tax) for April to November: eight months, 800.00 or 1600.00.
TEST_F(Liquidation, InAnEarlierYear) {
    liquidate("20201110");
    check(*rok, "A", 2020, "UM=-,-,0.00,100.00*8,0.00|UM_RO=800.00|UM_ZM=800.00|WI_ZM=12000.00|WI_BZ=0.00");
    check(*rokP, "A", 2020, "UM=-,-,0.00,200.00*8,0.00|UM_RO=1600.00|UM_ZM=1600.00|WI_ZM=12000.00");
    for (int y : {2021, 2022}) {
        check(*rok, "A", y, "WI_BO=0.00|UM_BO=0.00|UM_RO=0.00|UM=0.00*12");
        check(*rokP, "A", y, "WI_BO=0.00|UM_BO=0.00|UM_RO=0.00|UM=0.00*12");
    }
}

// With no 2022 record there is nothing to close, so the asset keeps 2021's totals: 2100.00 written
// off and 12000.00 - 2100.00 = 9900.00 left. No records are created.
TEST_F(Liquidation, YearWithoutRecordClosesNothing) {
    // Computed up to 2021 only; liquidated in 2022 with 2023 current.
    fresh();
    build({asset("A", "20200315", "12000.00", "10")});
    setToday("2021-06-30");
    compute("A");
    setToday("2023-02-01");
    liquidate("20220515");
    check(*st, "A", 0, "U=L|WARTOSC_UM=2100.00|WARTOSC_KS=9900.00");
    check(*rok, "A", 2021, "UM_RO=1200.00|UM_BZ=2100.00|WI_ZM=");
    check(*rok, "A", 2022, "<none>");
    check(*rok, "A", 2023, "<none>");
}

TEST_F(Liquidation, YearNotLockableLeavesYearAndTotals) {
    refuse = [this](Table& t, int) { return &t == rok && t.trimmed("ROK") == "2021"; };
    liquidate("20210515");
    check(*rok, "A", 2021, "UM=100.00*12|UM_RO=1200.00|WI_ZM=");
    check(*rok, "A", 2022, "UM_RO=0.00");  // later years are still zeroed
    check(*st, "A", 0, "U=L|WARTOSC_UM=3300.00|WARTOSC_KS=8700.00");
    check(*rokP, "A", 2021, "UM_RO=1000.00");
}

// With no DATA_LT, nothing changes, and both the selected area and the asset's record position are
// put back.
TEST_F(Liquidation, NothingWithoutDateAndAreasRestored) {
    gotoAsset("A");
    const uint32_t rec = st->recno();
    areas.select(area::ROK);
    ST_LIKWIDACJA(ctx());
    EXPECT_EQ(areas.selected(), area::ROK);
    EXPECT_EQ(st->recno(), rec);
    check(*st, "A", 0, "U=|WARTOSC_UM=3300.00");
    check(*rok, "A", 2021, "UM_RO=1200.00");

    liquidate("20210515");
    areas.select(area::ST);
    gotoAsset("A");
    ST_L_POD(ctx());
    EXPECT_EQ(areas.selected(), area::ROK_P);  // the tax half leaves its table selected
}

}  // namespace
}  // namespace st::enginetest
