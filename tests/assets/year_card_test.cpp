// The year card and the seven-year view.
#include "assets/year_card.h"

#include "assets/seven_years.h"
#include "assets/forms_fixture.h"
#include "engine/depreciation.h"

namespace st::formstest {
namespace {

// Input fields of the year form before the lock field (with the second
// increase): gross opening, three movements of three fields, the rate,
// depreciation opening, two movements of three fields, twelve months.
constexpr int kFieldsThroughDecember = 1 + 9 + 1 + 1 + 6 + 12;

class YearCardTest : public FormsTest {
protected:
    // An asset acquired 10.06.2019 at 1200.00, 10 % linear: 2019 and 2020
    // computed, every month of 2020 holds 10.00.
    void computedAsset() {
        openTables();
        addAsset({{"INDEKS", "A1"}, {"DATA", "20190610"}, {"DATA_PZ", "20190610"}, {"CENA", "1200"},
                  {"PODSTAWA", "1200"}, {"METODA", "L"}, {"AMO", "10"}, {"AMO_P", "10"}, {"PODSTAWA_P", "1200"}});
        ASSERT_TRUE(year(area::ROK, "A1", "2020"));
        ASSERT_EQ(rok()->num("UM_12"), Decimal::fromInt(10));
    }
    void lockYear(int area, const std::string& y) {
        ASSERT_TRUE(year(area, "A1", y));
        Table* t = areas_.at(area);
        ASSERT_TRUE(t->lockRecord());
        ASSERT_TRUE(t->put("BLOKADA", "B").ok());
        ASSERT_TRUE(t->unlock().ok());
        onAsset("A1");
    }
};

TEST_F(YearCardTest, YearFieldTakesOnly1980UpToTheCurrentYear) {
    struct Case {
        const char* typed;
        bool accepted;
    } cases[] = {{"1979", false}, {"2021", false}, {"1980", true}, {"2019", true}};
    computedAsset();
    for (const Case& c : cases) {
        state_.M_ROK = "2020";
        onAsset("A1");
        type(c.typed);
        keys({key::Enter, key::Esc});
        ASSERT_TRUE(KARTOTEKAROK(*app_, 2, area::ROK));
        if (c.accepted) {
            // Another year chosen: shown without input, the Esc is left over.
            EXPECT_EQ(state_.M_ROK, c.typed);
            EXPECT_EQ(term_.pending(), 1u) << c.typed;
            term_.readKey(0);
        } else {
            // Refused: the cursor stayed in the field and Esc left it.
            EXPECT_EQ(state_.M_ROK, "2020") << c.typed;
            EXPECT_EQ(term_.pending(), 0u) << c.typed;
        }
    }
}

TEST_F(YearCardTest, SprDataAcceptsAnEmptyDateOrOneInTheYear) {
    EXPECT_TRUE(SPR_DATA(Date{}, "2020"));
    EXPECT_TRUE(SPR_DATA(Date::of(2020, 12, 31), "2020"));
    EXPECT_FALSE(SPR_DATA(Date::of(2019, 12, 31), "2020"));
    EXPECT_FALSE(SPR_DATA(Date::of(2021, 1, 1), "2020"));
}

TEST_F(YearCardTest, DateOutsideTheRecordsYearIsRefused) {
    computedAsset();
    state_.M_ROK = "2020";
    keys({key::Enter});  // the year
    keys({key::Enter});  // gross opening value
    keys({key::Enter});  // increase
    type("01012019");    // increase date in another year: refused
    keys({key::Enter});
    keys({key::CtrlY});  // the cursor is still there: emptied
    keys({key::Enter, key::PgDn});
    ASSERT_TRUE(KARTOTEKAROK(*app_, 2, area::ROK));
    EXPECT_EQ(term_.pending(), 0u);
    ASSERT_TRUE(year(area::ROK, "A1", "2020"));
    EXPECT_TRUE(rok()->date("WI_ZW_DATA").empty());
}

// The year record held by another station past the lock's time: said, and
// the card keeps the edit for the next save.
TEST_F(YearCardTest, ABusyYearRecordIsSaidAndTheEditStays) {
    computedAsset();
    state_.M_ROK = "2020";
    ASSERT_TRUE(year(area::ROK, "A1", "2020"));
    std::unique_ptr<Table> other;
    ASSERT_TRUE(Table::open(rok()->path(), OpenMode::Shared, &other).ok());
    ASSERT_TRUE(other->go(rok()->recno()).ok());
    ASSERT_TRUE(other->lockRecord().ok());
    int pauses = 0;
    setLockSleep([&](int) {
        if (++pauses == 20) {
            EXPECT_TRUE(other->unlock().ok());  // after the first save gave up
        }

    });
    onAsset("A1");
    keys({key::Enter, key::Enter, key::Enter, key::Enter});  // year, opening, increase, its date
    type("FV1");
    keys({key::Enter, key::PgDn});
    keys({key::PgDn});  // the card again, with the edit: saved now
    ASSERT_TRUE(KARTOTEKAROK(*app_, 2, area::ROK));
    EXPECT_EQ(term_.pending(), 0u);
    EXPECT_TRUE(ui_.saw("brief:Rekord zajety"));
    ASSERT_TRUE(year(area::ROK, "A1", "2020"));
    EXPECT_EQ(rok()->trimmed("WI_ZW_NRD"), "FV1");
}

TEST_F(YearCardTest, FunBlokadaLocksForTheActiveViewOnlyWhenTyped) {
    struct Case {
        const char* value;
        const char* view;
        const char* result;
    } cases[] = {
        {"B", "K", "BK"}, {"T", "K", "BK"}, {"t", "P", "BP"}, {"b", "P", "BP"},
        {"BK", "K", " "}, {"BP", "P", " "}, {"X", "K", " "},  {" ", "P", " "},
    };
    for (const Case& c : cases) EXPECT_EQ(FUN_BLOKADA(c.value, c.view), c.result) << c.value << c.view;
    EXPECT_EQ(storedLock("BK", "K"), "B");
    EXPECT_EQ(storedLock("BK", "P"), " ");
    EXPECT_EQ(storedLock("BP", "P"), "B");
    EXPECT_EQ(storedLock(" ", "K"), " ");
}

// Leaving December with amounts in the year ends the form: the lock field is
// passed over and a lock that was not typed again is cleared.
TEST_F(YearCardTest, DecemberEndsTheFormAndClearsAnUntypedLock) {
    computedAsset();
    lockYear(area::ROK, "2020");
    state_.M_ROK = "2020";
    keys({key::Enter});
    enters(kFieldsThroughDecember);
    ASSERT_TRUE(KARTOTEKAROK(*app_, 2, area::ROK));
    EXPECT_EQ(term_.pending(), 0u);
    ASSERT_TRUE(year(area::ROK, "A1", "2020"));
    EXPECT_EQ(rok()->str("BLOKADA"), " ");
    EXPECT_EQ(rok()->num("UM_RO"), Decimal::fromInt(120));
}

TEST_F(YearCardTest, WithTheMarkerFileTheLockFieldIsReachedAndKeepsATypedLock) {
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {{"", " "}, {"B", "B"}, {"t", "B"}};
    touch("WRZOS.TXT");
    computedAsset();
    for (const Case& c : cases) {
        lockYear(area::ROK, "2020");
        state_.M_ROK = "2020";
        keys({key::Enter});
        enters(kFieldsThroughDecember);
        type(c.typed);
        keys({key::Enter});  // the lock field: Enter ends the form
        ASSERT_TRUE(KARTOTEKAROK(*app_, 2, area::ROK));
        EXPECT_EQ(term_.pending(), 0u) << c.typed;
        ASSERT_TRUE(year(area::ROK, "A1", "2020"));
        EXPECT_EQ(rok()->str("BLOKADA"), c.stored) << "typed '" << c.typed << "'";
    }
}

TEST_F(YearCardTest, UpFromDecemberGoesBackWithoutEndingTheForm) {
    computedAsset();
    state_.M_ROK = "2020";
    keys({key::Enter});
    enters(kFieldsThroughDecember - 1);  // onto December
    keys({key::Up});                    // November
    type("5.");
    keys({key::Enter});                 // December again
    keys({key::Enter});                 // leaves December: the form ends
    ASSERT_TRUE(KARTOTEKAROK(*app_, 2, area::ROK));
    EXPECT_EQ(term_.pending(), 0u);
    ASSERT_TRUE(year(area::ROK, "A1", "2020"));
    EXPECT_EQ(rok()->num("UM_11"), Decimal::fromInt(5));
    EXPECT_EQ(rok()->num("UM_RO"), Decimal::fromInt(115));
}

// In the tax view an asset without a separate tax schedule shows its book
// year; a lock typed there ("T" as "B") is stored in that book record.
TEST_F(YearCardTest, TaxViewWithoutSeparateScheduleWorksOnTheBookYear) {
    computedAsset();
    ASSERT_FALSE(hasSeparateTaxSchedule(*st(), dir_.string()));
    ASSERT_FALSE(year(area::ROK_P, "A1", "2020"));
    onAsset("A1");
    state_.AMOR_KP = "P";
    state_.M_ROK = "2020";
    ASSERT_TRUE(KARTOTEKAROK(*app_, 1, area::ROK));
    EXPECT_EQ(text(0, 0, 21), "Amortyzacja podatkowa");
    EXPECT_EQ(text(13, 66, 14), "         10.00");

    // All twelve months cleared: December no longer ends the form, the lock
    // field is typed.
    keys({key::Enter});
    enters(kFieldsThroughDecember - 12);
    for (int m = 0; m < 12; ++m) {
        type("0");
        keys({key::Enter});
    }
    type("T");
    keys({key::Enter});
    ASSERT_TRUE(KARTOTEKAROK(*app_, 2, area::ROK));
    EXPECT_EQ(term_.pending(), 0u);
    ASSERT_TRUE(year(area::ROK, "A1", "2020"));
    EXPECT_EQ(rok()->str("BLOKADA"), "B");
    // The locked year keeps its cleared months through the recomputation.
    EXPECT_EQ(rok()->num("UM_06"), Decimal());
    EXPECT_EQ(rok()->num("UM_RO"), Decimal());
    EXPECT_FALSE(year(area::ROK_P, "A1", "2020"));
}

// The tax year table of an old register lacks the second increase (a lone
// start adds it only to the book table): the card shows no row for it and
// saves the fields the table has.
TEST_F(YearCardTest, ATaxTableWithoutTheSecondIncreaseIsShownAndSavedWithoutIt) {
    testkit::makeTable((dir_ / "st_ROK_p.dbf").string(),
                       testkit::yearFieldsWithout({"WI_ZW2", "WI_ZW2_DAT", "WI_ZW2_NRD"}), {});
    openTables();
    ASSERT_FALSE(rokP()->hasField("WI_ZW2"));
    // A tax rate of its own: the asset has tax year records.
    addAsset({{"INDEKS", "A1"}, {"DATA", "20190610"}, {"DATA_PZ", "20190610"}, {"CENA", "1200"},
              {"PODSTAWA", "1200"}, {"METODA", "L"}, {"AMO", "10"}, {"AMO_P", "20"}, {"PODSTAWA_P", "1200"}});
    ASSERT_TRUE(hasSeparateTaxSchedule(*st(), dir_.string()));
    ASSERT_TRUE(year(area::ROK_P, "A1", "2020"));
    const Decimal december = rokP()->num("UM_12");
    onAsset("A1");
    state_.AMOR_KP = "P";
    state_.M_ROK = "2020";
    keys({key::Enter, key::Enter, key::Enter, key::Enter});  // year, opening, increase, its date
    type("FV2");
    keys({key::Enter, key::PgDn});
    ASSERT_TRUE(KARTOTEKAROK(*app_, 2, area::ROK_P));
    EXPECT_EQ(term_.pending(), 0u);
    EXPECT_EQ(row(5).find("Zwiekszenia2"), std::string::npos);
    for (const std::string& said : ui_.said) EXPECT_EQ(said.rfind("alert:", 0), std::string::npos) << said;
    ASSERT_TRUE(year(area::ROK_P, "A1", "2020"));
    EXPECT_EQ(rokP()->trimmed("WI_ZW_NRD"), "FV2");
    EXPECT_EQ(rokP()->num("UM_12"), december);
    EXPECT_EQ(rokP()->num("AMO"), Decimal::fromInt(20));
}

// Opening value and increase each as large as a field holds: their sum, the
// closing value, does not fit.  Said, and nothing of the year written.
TEST_F(YearCardTest, AClosingValueTheTableCannotHoldIsSaidAndNothingIsWritten) {
    computedAsset();
    state_.M_ROK = "2020";
    const std::multiset<std::string> before = testkit::tableLines(rok()->path());
    onAsset("A1");
    keys({key::Enter});  // the year
    type("999999999.99");
    keys({key::Enter});
    type("999999999.99");
    keys({key::Enter, key::PgDn});
    keys({key::Esc});  // the card again with the edits: left
    ASSERT_TRUE(KARTOTEKAROK(*app_, 2, area::ROK));
    EXPECT_EQ(term_.pending(), 0u);
    bool said = false;
    for (const std::string& s : ui_.said)
        said = said || (s.rfind("alert:Zmiany nie zostały zapisane.;;", 0) == 0 &&
                        s.find("field WI_BZ: 1999999999.98 does not fit N(12,2)") != std::string::npos);
    EXPECT_TRUE(said) << ::testing::PrintToString(ui_.said);
    EXPECT_EQ(testkit::tableLines(rok()->path()), before);
}

TEST_F(YearCardTest, ClearedMonthsAreRecomputedAfterTheSave) {
    computedAsset();
    state_.M_ROK = "2020";
    keys({key::Enter});
    enters(kFieldsThroughDecember - 12);
    for (int m = 0; m < 12; ++m) {
        type("0");
        keys({key::Enter});
    }
    keys({key::Enter});  // the lock field left blank
    ASSERT_TRUE(KARTOTEKAROK(*app_, 2, area::ROK));
    ASSERT_TRUE(year(area::ROK, "A1", "2020"));
    EXPECT_EQ(rok()->num("UM_06"), Decimal::fromInt(10));
    EXPECT_EQ(rok()->num("UM_RO"), Decimal::fromInt(120));
}

TEST_F(YearCardTest, NetValueShowsZeroAndTotalsFollowTheBuffers) {
    openTables();
    addAsset({{"INDEKS", "A1"}, {"DATA", "20180110"}, {"CENA", "1000"}, {"PODSTAWA", "1000"}, {"AMO", "10"}},
             false);
    addYear(area::ROK, {{"INDEKS", "A1"}, {"ROK", "2020"}, {"AMO", "10"}, {"WI_BO", "1000"}, {"WI_BZ", "1000"},
                        {"UM_BO", "1000"}, {"UM_BZ", "1000"}});
    onAsset("A1");
    state_.M_ROK = "2020";
    ASSERT_TRUE(KARTOTEKAROK(*app_, 1, area::ROK));
    EXPECT_EQ(text(13, 36, 25), "Wartosc ks.          0.00");
    EXPECT_EQ(text(12, 0, 33), "     Roczne      :               ");
    EXPECT_EQ(text(7, 0, 33), "     BZ          :       1 000.00");
    EXPECT_EQ(text(1, 0, 23), "SRODKI TRWALE ROK: 2020");
    EXPECT_EQ(text(3, 0, 33), "     BO          :       1 000.00");

    YearBuffers y;
    y.M_WI_BO = Decimal::fromInt(1000);
    y.M_WI_ZW = Decimal::fromInt(200);
    y.M_WI_ZW2 = Decimal::fromInt(50);
    y.M_WI_ZM = Decimal::fromInt(100);
    y.M_UM_BO = Decimal::fromInt(300);
    y.M_UM_ZW = Decimal::fromInt(20);
    y.M_UM_ZM = Decimal::fromInt(5);
    y.M_UM[0] = Decimal::of("10.50");
    y.M_UM[11] = Decimal::of("4.50");
    const YearTotals t = yearTotals(y);
    EXPECT_EQ(t.wiBz, Decimal::fromInt(1150));
    EXPECT_EQ(t.umRo, Decimal::fromInt(15));
    EXPECT_EQ(t.umBz, Decimal::fromInt(330));
    EXPECT_EQ(t.net, Decimal::fromInt(820));
}

TEST_F(YearCardTest, YearWithoutRecordOrAfterLiquidationShowsAnEmptyCard) {
    openTables();
    addAsset({{"INDEKS", "A1"}, {"DATA", "20180110"}, {"CENA", "1000"}, {"PODSTAWA", "1000"}, {"AMO", "10"},
              {"U", "L"}, {"ROK_UM", "2019"}, {"DATA_LT", "20191231"}},
             false);
    addYear(area::ROK, {{"INDEKS", "A1"}, {"ROK", "2019"}, {"WI_BO", "1000"}, {"UM_01", "7"}});
    addYear(area::ROK, {{"INDEKS", "A1"}, {"ROK", "2020"}, {"WI_BO", "1000"}, {"UM_01", "7"}});
    onAsset("A1");
    for (const char* y : {"2020", "2017"}) {
        state_.M_ROK = y;
        ASSERT_TRUE(KARTOTEKAROK(*app_, 1, area::ROK));
        EXPECT_EQ(text(1, 0, 23), std::string("SRODKI TRWALE ROK: ") + y);
        EXPECT_EQ(text(7, 25, 18), "Umorzono  w   2019");
        EXPECT_EQ(text(9, 25, 24), "Zlikwidowano  31.12.2019");
        EXPECT_EQ(text(2, 66, 14), std::string(14, ' ')) << y;
        EXPECT_EQ(state_.year.M_UM[0], Decimal());
    }
    // The year of the liquidation itself is shown as a card.
    state_.M_ROK = "2019";
    ASSERT_TRUE(KARTOTEKAROK(*app_, 1, area::ROK));
    EXPECT_EQ(text(2, 66, 14), "          7.00");
    EXPECT_EQ(text(0, 55, 24), "Zlikwidowano  31.12.2019");
    // Input on a year without record takes nothing.
    state_.M_ROK = "2017";
    keys({key::Enter});
    ASSERT_TRUE(KARTOTEKAROK(*app_, 2, area::ROK));
    EXPECT_EQ(term_.pending(), 0u);
}

TEST_F(YearCardTest, CzytRokFallsBackToTheAssetRateOfTheView) {
    openTables();
    addAsset({{"INDEKS", "A1"}, {"DATA", "20180110"}, {"AMO", "10"}, {"AMO_P", "25"}}, false);
    addYear(area::ROK, {{"INDEKS", "A1"}, {"ROK", "2020"}, {"AMO", "0"}, {"BLOKADA", "B"}, {"UM_03", "3"}});
    onAsset("A1");
    ASSERT_TRUE(year(area::ROK, "A1", "2020"));
    state_.AMOR_KP = "K";
    CZYT_ROK(*app_, area::ROK);
    EXPECT_EQ(state_.asset.M_AMO, Decimal::fromInt(10));
    EXPECT_EQ(state_.year.M_BLOKADA, "BK");
    EXPECT_EQ(state_.year.M_UM[2], Decimal::fromInt(3));
    state_.AMOR_KP = "P";
    CZYT_ROK(*app_, area::ROK);
    EXPECT_EQ(state_.asset.M_AMO, Decimal::fromInt(25));
    EXPECT_EQ(state_.year.M_BLOKADA, "BP");
    // At the end of the table: cleared.
    ASSERT_TRUE(rok()->goBottom().ok());
    ASSERT_TRUE(rok()->skip(1).ok());
    CZYT_ROK(*app_, area::ROK);
    EXPECT_EQ(state_.year.M_UM[2], Decimal());
    EXPECT_EQ(state_.year.M_BLOKADA, " ");
}

TEST_F(YearCardTest, SevenYearViewFillsOnlyTheYearsWithRecords) {
    computedAsset();  // acquired 2019: records for 2019 and 2020
    lockYear(area::ROK, "2020");
    ASSERT_TRUE(UMORZ_LATA(*app_, area::ROK));
    EXPECT_EQ(text(0, 0, 20), "Amortyzacja ksiegowa");
    EXPECT_EQ(text(2, 0, 2), "01");
    EXPECT_EQ(text(13, 0, 2), "12");
    EXPECT_EQ(text(14, 0, 2), "B:");
    // 2014 .. 2018: empty columns.
    for (int r = 1; r <= 14; ++r) EXPECT_EQ(text(r, 3, 55), std::string(55, ' ')) << "row " << r;
    // 2019 (column 5): from July on, 10.00 a month; June is blank (zero).
    EXPECT_EQ(text(1, 59, 10), "2019      ");  // the label at the start of its column
    EXPECT_EQ(text(7, 59, 10), "          ");
    EXPECT_EQ(text(8, 59, 10), "     10.00");
    EXPECT_EQ(text(14, 59, 10), "     60.00");
    // 2020 (column 6) and its lock flag in bright red left of the sum.
    EXPECT_EQ(text(1, 70, 10), "2020      ");
    EXPECT_EQ(text(2, 70, 10), "     10.00");
    EXPECT_EQ(text(14, 69, 11), "B    120.00");
    EXPECT_EQ(scr_->attrAt(14, 69), makeAttr(12, 0));
}

}  // namespace
}  // namespace st::formstest
