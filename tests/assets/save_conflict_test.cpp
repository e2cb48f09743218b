// Saving a card while another station holds or has just changed the record:
// a record that stays locked is said ("Rekord zajety") and the card keeps the
// edits for another try; a record another station saved since the card read
// it is shown and the user is asked before it is overwritten.
#include "assets/asset_card.h"
#include "assets/forms_fixture.h"
#include "assets/year_card.h"
#include "store/netuse.h"

namespace st::formstest {
namespace {

class SaveConflictTest : public FormsTest {
protected:
    // The asset (M1) on the card, and another station's handle on its record.
    void setUpAsset(const std::string& index = "M1") {
        if (!st()) openTables();
        addAsset({{"INDEKS", index}, {"DATA", "20200110"}, {"DATA_PZ", "20200110"}, {"NAZWA", "Biurko"},
                  {"CENA", "100"}, {"PODSTAWA", "100"}, {"METODA", "L"}, {"AMO", "20"}});
        ASSERT_TRUE(Table::open(st()->path(), OpenMode::Shared, &other).ok());
        ASSERT_TRUE(other->go(st()->recno()).ok());
        ASSERT_TRUE(other->lockRecord().ok());
    }
    // The purchase date (the card's first field in edit mode) typed anew, saved.
    void editPurchaseDate() {
        type("01022020");
        keys({key::Enter, key::PgDn});
    }
    std::unique_ptr<Table> other;
    int pauses = 0;
};

TEST_F(SaveConflictTest, ABusyRecordIsSaidAndTheEditsStayForTheNextTry) {
    setUpAsset();
    // The other station lets go only after the first save has given up.
    setLockSleep([this](int) {
        if (++pauses == 20) {
            EXPECT_TRUE(other->unlock().ok());
        }

    });
    editPurchaseDate();
    keys({key::PgDn});  // the card opened again with the edit: saved now
    ASSERT_TRUE(KARTOTEKAST(*app_, 2));
    EXPECT_EQ(term_.pending(), 0u);
    EXPECT_TRUE(ui_.saw("brief:Rekord zajety"));
    onAsset("M1");
    EXPECT_EQ(st()->date("DATA_PZ"), Date::of(2020, 2, 1));
}

TEST_F(SaveConflictTest, AChangeFromAnotherStationIsShownAndNotOverwrittenUnlessAsked) {
    for (bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "keep theirs");
        const std::string index = overwrite ? "M2" : "M1";
        setUpAsset(index);
        pauses = 0;
        // While the card waits for the lock the other station saves a new name.
        setLockSleep([this](int) {
            if (++pauses == 1) {
                ASSERT_TRUE(other->put("NAZWA", "Szafa").ok());
                ASSERT_TRUE(other->unlock().ok());
            }
        });
        ui_.said.clear();
        ui_.answers = {overwrite};
        editPurchaseDate();
        if (!overwrite) keys({key::PgDn});  // the card shows their record: saved as it is
        ASSERT_TRUE(KARTOTEKAST(*app_, 2));
        EXPECT_EQ(term_.pending(), 0u);
        EXPECT_TRUE(ui_.saw("alert:Ten rekord zmieniono na innym stanowisku;po otwarciu formularza:;;NAZWA: Szafa;"));
        EXPECT_TRUE(ui_.saw("ask:Zapisac mimo to ?"));
        onAsset(index);
        EXPECT_EQ(st()->trimmed("NAZWA"), overwrite ? "Biurko" : "Szafa");
        EXPECT_EQ(st()->date("DATA_PZ"), overwrite ? Date::of(2020, 2, 1) : Date::of(2020, 1, 10));
        other.reset();
    }
}

// The year card the same way: what the other station changed is listed,
// numbers and dates as the card shows them, and kept unless the user says
// to write over it.
TEST_F(SaveConflictTest, AYearChangedOnAnotherStationIsShownAndNotOverwrittenUnlessAsked) {
    for (bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "keep theirs");
        const std::string index = overwrite ? "Y2" : "Y1";
        if (!st()) openTables();
        addAsset({{"INDEKS", index}, {"DATA", "20190610"}, {"DATA_PZ", "20190610"}, {"CENA", "1200"},
                  {"PODSTAWA", "1200"}, {"METODA", "L"}, {"AMO", "10"}});
        ASSERT_TRUE(year(area::ROK, index, "2020"));
        ASSERT_TRUE(Table::open(rok()->path(), OpenMode::Shared, &other).ok());
        ASSERT_TRUE(other->go(rok()->recno()).ok());
        ASSERT_TRUE(other->lockRecord().ok());
        pauses = 0;
        setLockSleep([this](int) {
            if (++pauses == 1) {
                ASSERT_TRUE(other->put("UM_05", Decimal::of("99")).ok());
                ASSERT_TRUE(other->put("WI_ZM_DATA", Date::of(2020, 5, 31)).ok());
                ASSERT_TRUE(other->unlock().ok());
            }
        });
        onAsset(index);
        state_.M_ROK = "2020";
        ui_.said.clear();
        ui_.answers = {overwrite};
        keys({key::Enter, key::Enter, key::Enter, key::Enter});  // year, opening, increase, its date
        type("FV9");
        keys({key::Enter, key::PgDn});
        if (!overwrite) keys({key::PgDn});  // the card shows their record: saved as it is
        ASSERT_TRUE(KARTOTEKAROK(*app_, 2, area::ROK));
        EXPECT_EQ(term_.pending(), 0u);
        EXPECT_TRUE(ui_.saw("alert:Ten rekord zmieniono na innym stanowisku;po otwarciu formularza:;;"
                            "WI_ZM_DATA: 31.05.2020;UM_05: 99.00;"))
            << ::testing::PrintToString(ui_.said);
        ASSERT_TRUE(year(area::ROK, index, "2020"));
        EXPECT_EQ(rok()->trimmed("WI_ZW_NRD"), overwrite ? "FV9" : "");
        EXPECT_EQ(rok()->date("WI_ZM_DATA"), overwrite ? Date() : Date::of(2020, 5, 31));
        other.reset();
    }
}

}  // namespace
}  // namespace st::formstest
