// The deletion menu over the headless screen: what each entry asks, what it
// changes, and what it leaves as it was.
#include "assets/deletion_menu.h"

#include "forms_fixture.h"

namespace st::formstest {
namespace {

// Every test starts with three computed assets A1, B2 and C3, all bought 20190610, with order 2
// set and A1 current, so each has year records for 2019 and 2020 in the ROK area.
class DeletionMenuTest : public FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        openTables();
        for (const char* a : {"A1", "B2", "C3"})
            addAsset({{"INDEKS", a}, {"DATA", "20190610"}, {"DATA_PZ", "20190610"}, {"CENA", "1200"},
                      {"PODSTAWA", "1200"}, {"AMO", "10"}, {"METODA", "L"}});
        // The Esc test later expects order 2 again, so a menu that left the table in another order
        // would be caught.
        ASSERT_TRUE(st()->setOrder(2).ok());
        onAsset("A1");
    }
    // Queues the keys and runs the menu with a callback that reopens the register. A leftover key
    // means the menu stopped asking sooner than the key sequence assumed.
    void menu(std::initializer_list<int> ks) {
        keys(ks);
        KASUJ_MENU(*app_, [this] { return reopenRegister(*app_); });
        EXPECT_TRUE(term_.empty()) << "keys left over";
    }
    // Counts which of the years 2019 and 2020 have a record for the index: 0 means both went, 2
    // means both stayed. Each call also moves the area's position.
    int years(int area, const std::string& indeks) {
        int n = 0;
        for (const char* y : {"2019", "2020"}) n += year(area, indeks, y) ? 1 : 0;
        return n;
    }
    // Reads the whole file raw from the data directory. Equal bytes before and after show that a
    // refused deletion wrote nothing, not only that the records survived.
    std::string bytes(const char* file) {
        std::ifstream in(dir_ / file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// Esc after two Down moves must restore the screen, including the line written under the menu, the
// selected area, the current asset and the order.
TEST_F(DeletionMenuTest, EscLeavesEverythingAsItWas) {
    scr_->say(9, 20, "under the menu");
    const std::string screen = scr_->dump();
    // ROK is selected first, so the test shows that the menu puts back whatever area was selected
    // before it.
    areas_.select(area::ROK);
    menu({key::Down, key::Down, key::Esc});
    EXPECT_EQ(scr_->dump(), screen);
    EXPECT_EQ(areas_.selected(), area::ROK);
    EXPECT_EQ(st()->trimmed("INDEKS"), "A1");
    EXPECT_EQ(st()->order(), 2);
}

// Key 1 liquidates and key 2 restores. U holds a blank for an active asset, and the queued answers
// reply to the yes/no questions in turn.
TEST_F(DeletionMenuTest, LiquidationAskedDatedAndRestored) {
    menu({'2'});  // restoring an active asset does nothing, asks nothing
    EXPECT_EQ(st()->str("U"), " ");
    ui_.answers = {false};
    menu({'1'});  // "Zlikwidowac A1       ?" answered no
    EXPECT_TRUE(ui_.saw("ask:Zlikwidowac A1       ?"));
    EXPECT_EQ(st()->str("U"), " ");
    ui_.answers = {true};
    menu({'1', key::Esc});  // Esc at the date
    EXPECT_EQ(st()->str("U"), " ");
    EXPECT_TRUE(st()->date("DATA_LT").empty());

    ui_.answers = {true};
    // The final Esc is still needed: menu() checks that no key is left, so Enter on the cleared
    // date must keep the date open until Esc abandons it.
    menu({'1', key::CtrlY, key::Enter, key::Esc});  // an empty date is not taken
    EXPECT_EQ(st()->str("U"), " ");
    EXPECT_EQ(st()->trimmed("INDEKS"), "A1");
}

// Liquidating A1 on 01.02.2020 sets U to L and DATA_LT. Its 2020 year record then shows the whole
// 1200 as WI_ZM with WI_BZ zero. Restoring clears both again.
TEST_F(DeletionMenuTest, LiquidationAndRestoration) {
    ui_.answers = {true};
    keys({'1'});
    type("01022020");
    keys({key::Enter});
    // With an empty callback the register is not reopened, yet A1 stays current.
    KASUJ_MENU(*app_, {});
    EXPECT_EQ(st()->trimmed("INDEKS"), "A1");
    EXPECT_EQ(st()->str("U"), "L");
    EXPECT_EQ(st()->date("DATA_LT").dtos(), "20200201");
    ASSERT_TRUE(year(area::ROK, "A1", "2020"));
    EXPECT_TRUE(rok()->num("WI_BZ").isZero());
    EXPECT_EQ(rok()->num("WI_ZM"), Decimal::of("1200"));
    ui_.answers = {true};
    menu({'2'});
    EXPECT_TRUE(ui_.saw("ask:Przywrocic A1       ?"));
    EXPECT_EQ(st()->str("U"), " ");
    EXPECT_TRUE(st()->date("DATA_LT").empty());
}

// Key 3 deletes after a yes and a password. The wrong entries lis and kot give one beep and leave
// both files byte for byte. kret removes A1 and its year records, moves to B2 and raises no alert.
TEST_F(DeletionMenuTest, DeletingOneAssetNeedsThePassword) {
    const std::string before = bytes("st.dbf") + bytes("st_rok.dbf");
    ui_.answers = {true};
    keys({'3'});
    type("lis");
    keys({key::Enter});
    type("kot");
    keys({key::Enter});
    KASUJ_MENU(*app_, {});
    EXPECT_EQ(bytes("st.dbf") + bytes("st_rok.dbf"), before);
    EXPECT_EQ(term_.beeps(), 1);

    ui_.answers = {false};
    // Answering no skips the password prompt, so this one key is all the menu reads.
    menu({'3'});
    EXPECT_TRUE(ui_.saw("ask:Skasowac ?"));
    EXPECT_EQ(st()->trimmed("INDEKS"), "A1");

    ui_.answers = {true};
    keys({'3'});
    type("kret");
    keys({key::Enter});
    KASUJ_MENU(*app_, {});
    EXPECT_EQ(st()->trimmed("INDEKS"), "B2");  // the next asset
    EXPECT_EQ(years(area::ROK, "A1"), 0);
    EXPECT_EQ(years(area::ROK, "B2"), 2);
    // rfind at position 0 tests for a prefix: no recorded message may begin with alert:.
    for (const std::string& said : ui_.said) EXPECT_NE(said.rfind("alert:", 0), 0u) << said;
}

// A second shared handle locks A1's 2020 year record. The capitalised password is still accepted,
// and the alert names the busy record. A1 keeps both years, so nothing is deleted in part.
TEST_F(DeletionMenuTest, ABusyRecordIsNamedAndNothingIsDeleted) {
    std::unique_ptr<Table> other;
    ASSERT_TRUE(Table::open((dir_ / "st_rok.dbf").string(), OpenMode::Shared, &other).ok());
    // If no row matched, the lock falls where the loop stopped, and the alert check then fails.
    for (Status m = other->goTop(); m.ok() && !other->eof(); m = other->skip(1))
        if (other->trimmed("INDEKS") == "A1" && other->str("ROK") == "2020") break;
    ASSERT_TRUE(other->lockRecord());
    ui_.answers = {true};
    keys({'3'});
    type("KRET");
    keys({key::Enter});
    KASUJ_MENU(*app_, {});
    EXPECT_TRUE(ui_.saw("alert:Rekord zajety przez inne stanowisko:;rok 2020 (ksiegowy) A1;;"
                        "Nic nie skasowano - sprobuj ponownie"));
    EXPECT_EQ(st()->trimmed("INDEKS"), "A1");
    EXPECT_EQ(years(area::ROK, "A1"), 2);
}

TEST_F(DeletionMenuTest, TotalDeletionRefusedThenDone) {
    std::unique_ptr<Table> other;
    ASSERT_TRUE(Table::open((dir_ / "st.dbf").string(), OpenMode::Shared, &other).ok());
    keys({'4'});
    type("wymiatanie");
    KASUJ_MENU(*app_, [this] { return reopenRegister(*app_); });
    EXPECT_TRUE(ui_.saw("alert:Rejestr jest otwarty na innym stanowisku.;;Nic nie skasowano."));
    EXPECT_FALSE(state_.endRun);
    ASSERT_NE(st(), nullptr);  // open again, on the same asset
    EXPECT_EQ(st()->trimmed("INDEKS"), "A1");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "st.db_"));

    // Closing the second handle is what lets the retry go ahead.
    other.reset();
    keys({'4'});
    type("WYMIATANIE");
    KASUJ_MENU(*app_, {});
    EXPECT_TRUE(state_.endRun);
    EXPECT_EQ(st(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "st.db_"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "st_rok_p.db_"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "st.dbf"));
}

}  // namespace
}  // namespace st::formstest
