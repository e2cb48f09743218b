// The asset card: new assets, editing, the checks of its fields and what a
// save writes and recomputes.
#include "assets/asset_card.h"

#include "engine/index_change.h"
#include "assets/forms_fixture.h"
#include "store/layouts.h"

namespace st::formstest {
namespace {

class AssetCardTest : public FormsTest {};

// Index typed, the price typed, everything else left at its default.
TEST_F(AssetCardTest, NewAssetWithDefaultsIsWrittenOffAtOnceInTheAcquisitionMonth) {
    openTables();
    type("a1");
    enters(5);  // index, acceptance date, depreciation start, purchase date, invoice
    type("1000.");
    keys({key::Enter, key::PgDn});
    ASSERT_TRUE(KARTOTEKAST(*app_, 0));
    EXPECT_EQ(term_.pending(), 0u);

    ASSERT_EQ(st()->recCount(), 1u);
    ASSERT_TRUE(st()->go(1).ok());
    EXPECT_EQ(st()->trimmed("INDEKS"), "A1");
    EXPECT_EQ(st()->date("DATA"), Date::of(2020, 3, 15));
    EXPECT_EQ(st()->str("METODA"), "L");
    EXPECT_EQ(st()->num("AMO"), Decimal::fromInt(100));
    EXPECT_EQ(st()->num("CENA"), Decimal::fromInt(1000));
    EXPECT_EQ(st()->num("PODSTAWA"), Decimal::fromInt(1000));

    // The recomputation ran: the whole price in March of the first year.
    ASSERT_TRUE(year(area::ROK, "A1", "2020"));
    EXPECT_EQ(rok()->num("UM_03"), Decimal::fromInt(1000));
    EXPECT_EQ(rok()->num("UM_RO"), Decimal::fromInt(1000));
    ASSERT_TRUE(st()->go(1).ok());
    EXPECT_EQ(st()->num("WARTOSC_KS"), Decimal());
}

TEST_F(AssetCardTest, BlankBookMethodIsSavedAsLinearAndBlankTaxMethodStaysBlank) {
    openTables();
    addAsset({{"INDEKS", "M1"}, {"DATA", "20200110"}, {"CENA", "100"}, {"PODSTAWA", "100"},
              {"METODA", "D"}, {"AMO", "20"}, {"METODA_P", " "}, {"AMO_P", "20"}, {"PODSTAWA_P", "100"}});
    // Edit mode starts on the purchase date: four fields on is the group,
    // whose list opens when it is left; Enter there takes the group.
    enters(4);
    keys({key::Enter, key::Enter});
    keys({key::Del});  // the method's one character removed
    keys({key::PgDn});
    ASSERT_TRUE(KARTOTEKAST(*app_, 2));
    onAsset("M1");
    EXPECT_EQ(st()->str("METODA"), "L");
    EXPECT_EQ(st()->str("METODA_P"), " ");
}

// Leaving the price sets the book base only while the base is 0.
TEST_F(AssetCardTest, PriceBecomesTheBaseOnlyWhileTheBaseIsZero) {
    struct Case {
        const char* storedBase;
        const char* expectedBase;
    } cases[] = {{"0", "1000"}, {"500", "500"}};
    openTables();
    int n = 0;
    for (const Case& c : cases) {
        const std::string index = "P" + std::to_string(++n);
        addAsset({{"INDEKS", index}, {"DATA", "20200110"}, {"CENA", "0"}, {"PODSTAWA", c.storedBase},
                  {"METODA", "L"}, {"AMO", "10"}},
                 false);
        enters(2);  // purchase date, invoice number
        type("1000.");
        keys({key::Enter, key::PgDn});
        ASSERT_TRUE(KARTOTEKAST(*app_, 2));
        onAsset(index);
        EXPECT_EQ(st()->num("CENA"), Decimal::fromInt(1000)) << index;
        EXPECT_EQ(st()->num("PODSTAWA"), Decimal::of(c.expectedBase)) << index;
    }
}

TEST_F(AssetCardTest, VCenaPzFollowsThePriceWhileTheBaseIsZero) {
    openTables();
    AssetBuffers& a = state_.asset;
    a.M_CENA = Decimal::of("250.50");
    a.M_PODSTAWA = Decimal();
    EXPECT_TRUE(V_CENA_PZ(*app_));
    EXPECT_EQ(a.M_PODSTAWA, Decimal::of("250.50"));
    a.M_CENA = Decimal::of("999");
    EXPECT_TRUE(V_CENA_PZ(*app_));
    EXPECT_EQ(a.M_PODSTAWA, Decimal::of("250.50"));
}

TEST_F(AssetCardTest, DepreciationStartInAnEarlierMonthGivesWayToTheAcceptanceDate) {
    struct Case {
        const char* typed;   // ddmmyyyy
        Date stored;
        bool replaced;
    } cases[] = {
        {"01032020", Date::of(2020, 3, 1), false},   // same month, before the acceptance
        {"28022020", Date::of(2020, 3, 15), true},   // an earlier month
        {"20042020", Date::of(2020, 4, 20), false},  // after the acceptance
    };
    openTables();
    int n = 0;
    for (const Case& c : cases) {
        ui_.said.clear();
        const std::string index = "D" + std::to_string(++n);
        type(index);
        enters(2);  // index, acceptance date (today, 15.03.2020)
        type(c.typed);
        keys({key::Enter, key::PgDn});
        ASSERT_TRUE(KARTOTEKAST(*app_, 0));
        onAsset(index);
        EXPECT_EQ(st()->date("DATA_OD"), c.stored) << c.typed;
        std::vector<std::string> expected;
        if (c.replaced)
            expected = {"brief:Data przyjecia > data liczenia umorzen", "brief:Data przyjecia > data liczenia umorzen",
                        "brief:Zmieniam date liczenia umorzen"};
        EXPECT_EQ(ui_.said, expected) << c.typed;
    }
    EXPECT_EQ(dataOdToStore(Date{}, Date::of(2020, 3, 15)), Date{});
}

TEST_F(AssetCardTest, SharesAreCutToOneHundredAndNeedTheirAccount) {
    struct Case {
        const char* acc2;
        const char* s1;
        const char* s2;
        const char* s3;
        int e1, e2, e3;
    } cases[] = {
        {"502", "60", "60", "10", 60, 40, 0},
        {"", "50", "30", "20", 50, 0, 20},  // the second account is empty
    };
    touch("ST_FK.TXT");
    openTables();
    ASSERT_TRUE(state_.DAC_KONTA);
    int n = 0;
    for (const Case& c : cases) {
        const std::string index = "S" + std::to_string(++n);
        addAsset({{"INDEKS", index}, {"DATA", "20200110"}, {"CENA", "100"}, {"PODSTAWA", "100"},
                  {"GRUPA", "1"}, {"METODA", "L"}, {"AMO", "10"}},
                 false);
        // With the account block the edit starts on the acceptance date.
        enters(6);               // to the group field
        keys({key::Enter});      // leaving it opens the group list ...
        keys({key::Enter});      // ... and Enter takes the group
        enters(6);               // book and tax method, rate, base
        enters(4);               // the four first accounts, left empty
        type("501");
        keys({key::Enter});
        type(std::string(c.s1) + ".");
        keys({key::Enter});
        type(c.acc2);
        keys({key::Enter});
        type(std::string(c.s2) + ".");
        keys({key::Enter});
        type("503");
        keys({key::Enter});
        type(std::string(c.s3) + ".");
        keys({key::Enter, key::PgDn});
        ASSERT_TRUE(KARTOTEKAST(*app_, 2));
        EXPECT_EQ(term_.pending(), 0u);
        onAsset(index);
        EXPECT_EQ(st()->trimmed("WN_5_1"), "501");
        EXPECT_EQ(st()->num("WN_1PP"), Decimal::fromInt(c.e1)) << index;
        EXPECT_EQ(st()->num("WN_2PP"), Decimal::fromInt(c.e2)) << index;
        EXPECT_EQ(st()->num("WN_3PP"), Decimal::fromInt(c.e3)) << index;
    }
}

TEST_F(AssetCardTest, NewAssetWithAnIndexInUseIsRefusedAndTheFormStartsAgainEmpty) {
    openTables();
    addAsset({{"INDEKS", "A1"}, {"DATA", "20200110"}, {"NAZWA", "FIRST"}, {"AMO", "10"}}, false);
    type("a1");
    keys({key::Enter});
    type("x");  // typed into the acceptance date: ignored (digits only)
    keys({key::PgDn});
    // The form is open again, from the defaults.
    keys({key::Esc});
    ASSERT_TRUE(KARTOTEKAST(*app_, 0));
    EXPECT_TRUE(ui_.saw("brief:Masz juz taki indeks"));
    EXPECT_EQ(term_.pending(), 0u);
    EXPECT_EQ(st()->recCount(), 1u);
    EXPECT_EQ(state_.asset.M_INDEKS, std::string(8, ' '));
    onAsset("A1");
    EXPECT_EQ(st()->trimmed("NAZWA"), "FIRST");
}

TEST_F(AssetCardTest, ChangingTheIndexToOneInUseIsRefused) {
    openTables();
    addAsset({{"INDEKS", "A1"}, {"DATA", "20200110"}, {"AMO", "10"}, {"CENA", "100"}, {"PODSTAWA", "100"}});
    addAsset({{"INDEKS", "B1"}, {"DATA", "20200110"}, {"AMO", "10"}, {"CENA", "100"}, {"PODSTAWA", "100"}});
    onAsset("B1");
    keys({key::Up, key::Up, key::Up, key::CtrlY});  // back to the index, emptied
    type("A1");
    keys({key::PgDn});
    keys({key::Esc});  // the form again, from the stored record
    ASSERT_TRUE(KARTOTEKAST(*app_, 2));
    EXPECT_TRUE(ui_.saw("brief:B1 - A1"));
    EXPECT_TRUE(ui_.saw("brief:Masz juz taki indeks"));
    EXPECT_EQ(state_.asset.M_INDEKS, "B1      ");
    onAsset("B1");
    EXPECT_EQ(st()->recCount(), 2u);
}

TEST_F(AssetCardTest, ChangedIndexReachesEveryYearRecord) {
    openTables();
    // Tax rate differs from the book rate: the asset has tax years too.
    addAsset({{"INDEKS", "A1"}, {"DATA", "20180110"}, {"AMO", "10"}, {"CENA", "1200"}, {"PODSTAWA", "1200"},
              {"METODA", "L"}, {"AMO_P", "20"}, {"PODSTAWA_P", "1200"}, {"METODA_P", "L"}});
    addAsset({{"INDEKS", "Z9"}, {"DATA", "20190110"}, {"AMO", "10"}, {"CENA", "100"}, {"PODSTAWA", "100"}});
    ASSERT_TRUE(year(area::ROK_P, "A1", "2018"));
    onAsset("A1");
    keys({key::Up, key::Up, key::Up, key::CtrlY});
    type("C1");
    keys({key::PgDn});
    ASSERT_TRUE(KARTOTEKAST(*app_, 2));
    EXPECT_TRUE(ui_.saw("brief:A1 - C1"));
    EXPECT_EQ(std::count(ui_.said.begin(), ui_.said.end(), "brief:Zmieniam indeks A1 -> C1"), 2);

    for (int a : {area::ST, area::ROK, area::ROK_P}) {
        Table* t = areas_.at(a);
        int renamed = 0;
        ASSERT_TRUE(t->setOrder(0).ok());
        for (Status m = t->goTop(); m.ok() && !t->eof(); m = t->skip(1)) {
            EXPECT_NE(t->trimmed("INDEKS"), "A1") << "area " << a;
            if (t->trimmed("INDEKS") == "C1") ++renamed;
        }
        EXPECT_EQ(renamed, a == area::ST ? 1 : 3) << "area " << a;
        ASSERT_TRUE(t->setOrder(1).ok());
    }
    // The other asset's years are untouched, and the renamed ones are found
    // under the new key.
    EXPECT_TRUE(year(area::ROK, "Z9", "2019"));
    EXPECT_TRUE(year(area::ROK, "C1", "2020"));
    EXPECT_TRUE(year(area::ROK_P, "C1", "2018"));
}

TEST_F(AssetCardTest, IndexChangeLeavesARecordItCannotLockUnderTheOldIndex) {
    openTables();
    addAsset({{"INDEKS", "A1"}, {"DATA", "20190110"}, {"AMO", "10"}, {"CENA", "100"}, {"PODSTAWA", "100"}});
    // Another station holds the 2019 book year of the asset.
    std::unique_ptr<Table> other;
    ASSERT_TRUE(Table::open(rok()->path(), OpenMode::Shared, &other).ok());
    ASSERT_TRUE(other->goTop().ok());
    while (!other->eof() && other->str("ROK") != "2019") ASSERT_TRUE(other->skip(1).ok());

    ASSERT_FALSE(other->eof());
    ASSERT_TRUE(other->lockRecord());

    onAsset("A1");
    EngineContext engine = engineContext(*app_);
    ASSERT_TRUE(ZMIEN_INDEKS(engine, "A1", "B1"));
    EXPECT_TRUE(year(area::ROK, "A1", "2019"));
    EXPECT_TRUE(year(area::ROK, "B1", "2020"));
    onAsset("B1");
    ASSERT_TRUE(other->unlock().ok());
}

TEST_F(AssetCardTest, DisplayShowsTheHeaderAsTextAndTheDepartmentOnlyWithTheSwitch) {
    struct Case {
        bool marker;
        bool companyFlag;
        const char* groupLabel;
        bool dz;
    } cases[] = {
        {false, false, "Grupa            :", false},
        {true, false, "Grupa:", true},
        {false, true, "Grupa:", true},
    };
    openTables();
    addAsset({{"INDEKS", "A1"}, {"DATA", "20200110"}, {"NAZWA", "TOKARKA"}, {"DZIAL", "PROD"}}, false);
    for (const Case& c : cases) {
        if (c.marker)
            touch("DZIAL.TXT");
        else
            std::filesystem::remove(dir_ / "DZIAL.TXT");
        state_.departmentSwitch = c.companyFlag;
        onAsset("A1");
        ASSERT_TRUE(KARTOTEKAST(*app_, 1));
        EXPECT_EQ(text(0, 0, 20), "Amortyzacja ksiegowa");
        EXPECT_EQ(text(1, 1, 21), "Indeks     : A1      ");
        EXPECT_EQ(text(1, 46, 29), "Data przyjecia   : 10.01.2020");
        EXPECT_EQ(text(5, 46, static_cast<int>(std::string(c.groupLabel).size())), c.groupLabel);
        EXPECT_EQ(text(5, 65, 3) == "Dz:", c.dz);
        EXPECT_EQ(text(5, 14, 7), "TOKARKA");
    }
    // Tax view title.
    state_.AMOR_KP = "P";
    ASSERT_TRUE(KARTOTEKAST(*app_, 1));
    EXPECT_EQ(text(0, 0, 21), "Amortyzacja podatkowa");
}

// The rate field shows the asset's first year rate; a first year without
// its own rate shows the asset's book rate, in the tax view too.
TEST_F(AssetCardTest, RateFieldShowsTheFirstYearsRateOrTheBookRate) {
    struct Case {
        const char* view;
        const char* firstYearRate;
        const char* shown;
    } cases[] = {{"K", "15", " 15.00"}, {"P", "15", " 15.00"}, {"K", "0", " 10.00"}, {"P", "0", " 10.00"}};
    openTables();
    addAsset({{"INDEKS", "R1"}, {"DATA", "20190110"}, {"AMO", "10"}, {"AMO_P", "25"}, {"CENA", "100"},
              {"PODSTAWA", "100"}},
             false);
    addYear(area::ROK, {{"INDEKS", "R1"}, {"ROK", "2019"}, {"AMO", "15"}});
    for (const Case& c : cases) {
        ASSERT_TRUE(year(area::ROK, "R1", "2019"));
        ASSERT_TRUE(rok()->lockRecord());
        ASSERT_TRUE(rok()->put("AMO", Decimal::of(c.firstYearRate)).ok());
        ASSERT_TRUE(rok()->unlock().ok());
        onAsset("R1");
        state_.AMOR_KP = c.view;
        ASSERT_TRUE(KARTOTEKAST(*app_, 1));
        EXPECT_EQ(text(7, 38, 6), c.shown) << c.view << c.firstYearRate;
    }
    // Saved from the tax view with a first year without rate: the book rate
    // stays the book rate.
    enters(2);
    keys({key::PgDn});
    ASSERT_TRUE(KARTOTEKAST(*app_, 2));
    onAsset("R1");
    EXPECT_EQ(st()->num("AMO"), Decimal::fromInt(10));
    EXPECT_EQ(st()->num("AMO_P"), Decimal::fromInt(25));
}

// A table written by another program of the suite with a field of its own:
// the card's save writes its fields and leaves that one, and the trailing
// X_X, as they were.
TEST_F(AssetCardTest, ASaveLeavesTheFieldsTheCardDoesNotKnow) {
    Descriptor d;
    ASSERT_TRUE(parseDescriptor(stDescriptor("st", false, false), &d).ok());
    d.fields.insert(d.fields.begin() + 3, FieldDef{"OBCE", 'C', 10, 0});
    ASSERT_TRUE(Table::create((dir_ / "st.dbf").string(), d.fields).ok());
    openTables();
    ASSERT_TRUE(st()->hasField("OBCE"));  // no upgrade for an extra field
    addAsset({{"INDEKS", "M1"}, {"DATA", "20200110"}, {"DATA_PZ", "20200110"}, {"NAZWA", "Biurko"},
              {"CENA", "100"}, {"PODSTAWA", "100"}, {"AMO", "20"}, {"OBCE", "cudze"}, {"X_X", "z"}});
    type("01022020");  // the purchase date, the first field in edit mode
    keys({key::Enter, key::PgDn});
    ASSERT_TRUE(KARTOTEKAST(*app_, 2));
    onAsset("M1");
    EXPECT_EQ(st()->date("DATA_PZ"), Date::of(2020, 2, 1));
    EXPECT_EQ(st()->str("OBCE"), "cudze     ");
    EXPECT_EQ(st()->str("X_X"), "z");
    EXPECT_EQ(st()->trimmed("NAZWA"), "Biurko");
}

// An asset table of another program keeps the price in fewer digits than
// the card takes: a price that does not fit is said and nothing is written
// (no new record, no other field of an old one); the card keeps the edits.
TEST_F(AssetCardTest, APriceTheTableCannotHoldIsSaidAndNothingIsWritten) {
    Descriptor d;
    ASSERT_TRUE(parseDescriptor(stDescriptor("st", false, false), &d).ok());
    for (FieldDef& f : d.fields)
        if (f.name == "CENA") f.width = 10;
    ASSERT_TRUE(Table::create((dir_ / "st.dbf").string(), d.fields).ok());
    openTables();
    ASSERT_EQ(st()->field("CENA")->width, 10);
    const char* refusal = "alert:Zmiany nie zostały zapisane.;;";
    auto saidRefusal = [&] {
        for (const std::string& s : ui_.said)
            if (s.rfind(refusal, 0) == 0 && s.find("field CENA: 123456789.00 does not fit N(10,2)") != std::string::npos)
                return true;
        return false;
    };

    // A new asset: index, acceptance date, start date, purchase date, invoice, price.
    type("n1");
    enters(5);
    type("123456789.");
    keys({key::Enter, key::PgDn});
    keys({key::Esc});  // the card again with the edits: left
    ASSERT_TRUE(KARTOTEKAST(*app_, 0));
    EXPECT_EQ(term_.pending(), 0u);
    EXPECT_TRUE(saidRefusal()) << ::testing::PrintToString(ui_.said);
    EXPECT_EQ(st()->recCount(), 0u);

    // An asset of the register: the purchase date and the price changed.
    addAsset({{"INDEKS", "M1"}, {"DATA", "20200110"}, {"DATA_PZ", "20200110"}, {"NAZWA", "Biurko"},
              {"CENA", "100"}, {"PODSTAWA", "100"}, {"AMO", "20"}});
    ui_.said.clear();
    type("01022020");
    keys({key::Enter, key::Enter});
    type("123456789.");
    keys({key::Enter, key::PgDn});
    keys({key::Esc});
    ASSERT_TRUE(KARTOTEKAST(*app_, 2));
    EXPECT_EQ(term_.pending(), 0u);
    EXPECT_TRUE(saidRefusal()) << ::testing::PrintToString(ui_.said);
    onAsset("M1");
    EXPECT_EQ(st()->date("DATA_PZ"), Date::of(2020, 1, 10));
    EXPECT_EQ(st()->num("CENA"), Decimal::fromInt(100));
}

TEST_F(AssetCardTest, EscWritesNothing) {
    openTables();
    addAsset({{"INDEKS", "A1"}, {"DATA", "20200110"}, {"CENA", "100"}, {"PODSTAWA", "100"}, {"AMO", "10"}});
    enters(2);
    type("555.");
    keys({key::Enter, key::Esc});
    ASSERT_TRUE(KARTOTEKAST(*app_, 2));
    onAsset("A1");
    EXPECT_EQ(st()->num("CENA"), Decimal::fromInt(100));
}

}  // namespace
}  // namespace st::formstest
