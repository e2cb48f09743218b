// The asset's JPK data, reached with Alt+J from the asset card.
#include "assets/jpk_card.h"

#include "assets/asset_card.h"
#include "engine/jpk_side.h"
#include "assets/forms_fixture.h"

namespace st::formstest {
namespace {

class JpkCardTest : public FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        openTables();
        addAsset({{"INDEKS", "A1"}, {"DATA", "20200110"}, {"AMO", "20"}, {"CENA", "1000"}, {"PODSTAWA", "1000"},
                  {"METODA", "L"}});
    }
    std::optional<JpkData> stored(const std::string& indeks) {
        std::unique_ptr<JpkSide> side;
        EXPECT_TRUE(JpkSide::open(dir_.string(), &side).ok());
        std::optional<JpkData> d;
        if (side) {
            EXPECT_TRUE(side->find(indeks, &d).ok());
        }

        return d;
    }
};

TEST_F(JpkCardTest, TypedDataIsSavedForTheStoredAsset) {
    onAsset("A1");
    keys({key::AltJ});
    type("491");
    keys({key::Enter});
    type("x");  // not an acquisition code: refused, the cursor stays
    keys({key::Enter, key::Backspace});
    type("s");
    keys({key::Enter});
    type("OT 7/2020");
    keys({key::Enter});
    type("t");
    keys({key::Enter, key::Enter, key::Enter});  // disposal reason and document left empty
    keys({key::Esc});                             // the card itself is left unchanged
    ASSERT_TRUE(KARTOTEKAST(*app_, 2));
    EXPECT_EQ(term_.pending(), 0u);
    const std::optional<JpkData> d = stored("A1");
    ASSERT_TRUE(d);
    EXPECT_EQ(*d, (JpkData{"491", "S", "OT 7/2020", true, "", ""}));

    // Opened again it shows what was saved; Esc keeps it.
    onAsset("A1");
    keys({key::AltJ, key::Esc, key::Esc});
    ASSERT_TRUE(KARTOTEKAST(*app_, 2));
    EXPECT_EQ(stored("A1"), d);
}

TEST_F(JpkCardTest, EscWritesNothingAndANewAssetMustBeSavedFirst) {
    onAsset("A1");
    keys({key::AltJ});
    type("491");
    keys({key::Esc, key::Esc});
    ASSERT_TRUE(KARTOTEKAST(*app_, 2));
    EXPECT_FALSE(stored("A1"));

    keys({key::AltJ, key::Esc});
    ASSERT_TRUE(KARTOTEKAST(*app_, 0));
    EXPECT_TRUE(ui_.saw("brief:Najpierw zapisz kartoteke srodka"));
}

}  // namespace
}  // namespace st::formstest
