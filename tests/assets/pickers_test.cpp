// The group picker, the account picker and the book/tax switch.
#include <filesystem>

#include "assets/accounts.h"
#include "assets/book_tax.h"
#include "assets/groups.h"
#include "assets/forms_fixture.h"
#include "platform/fs.h"
#include "screen/keyboard.h"

namespace st::formstest {
namespace {

// Reads every GRUPA of the dictionary in table order, or nothing when the GRUPY area has no table
// open.
class GroupPickerTest : public FormsTest {
protected:
    std::vector<std::string> groups() {
        std::vector<std::string> out;
        Table* t = areas_.at(area::GRUPY);
        if (!t) return out;
        for (Status m = t->goTop(); m.ok() && !t->eof(); m = t->skip(1)) out.push_back(t->trimmed("GRUPA"));
        return out;
    }
    // These are the eleven codes the picker writes when it creates the dictionary or restores it,
    // in the order groups() reads them back.
    const std::vector<std::string> defaults{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "X"};
};

// The dictionary does not exist before the first pick. Enter on a blank field takes the first row,
// 0, padded to the field's 8 characters. The pick also builds the index and leaves ST selected.
TEST_F(GroupPickerTest, FirstPickCreatesTheDictionaryWithTheElevenDefaults) {
    openTables();
    ASSERT_FALSE(fs::FILE_X("st_grupy.dbf"));
    // Eight spaces are the empty group field.
    state_.asset.M_GRUPA = std::string(8, ' ');
    keys({key::Enter});
    EXPECT_TRUE(GRUPA_HELP(*app_));
    EXPECT_EQ(state_.asset.M_GRUPA, "0       ");
    EXPECT_TRUE(fs::FILE_X("st_grupy.ntx"));
    EXPECT_EQ(groups(), defaults);
    Table* t = areas_.at(area::GRUPY);
    // The seek goes through the index that the pick has just built.
    ASSERT_TRUE(t->seek("4").found());
    EXPECT_EQ(t->trimmed("NAZWA"), "Maszyny, urzadzenia i aparaty ogolnego zastosowania");
    EXPECT_EQ(areas_.selected(), area::ST);
}

// The list opens on the typed group, so Down from 7 gives 8. An unknown Q opens at the first row.
// Esc returns false, keeps the field and restores the screen.
TEST_F(GroupPickerTest, ListStartsOnTheTypedGroupAndEscRefusesTheField) {
    openTables();
    state_.asset.M_GRUPA = "7       ";
    keys({key::Down, key::Enter});
    EXPECT_TRUE(GRUPA_HELP(*app_));
    EXPECT_EQ(state_.asset.M_GRUPA, "8       ");

    // Not found: the first group.
    state_.asset.M_GRUPA = "Q       ";
    keys({key::Enter});
    EXPECT_TRUE(GRUPA_HELP(*app_));
    EXPECT_EQ(state_.asset.M_GRUPA, "0       ");

    const std::string before = scr_->dump();
    state_.asset.M_GRUPA = "3       ";
    keys({key::Down, key::Esc});
    EXPECT_FALSE(GRUPA_HELP(*app_));
    EXPECT_EQ(state_.asset.M_GRUPA, "3       ");
    EXPECT_EQ(scr_->dump(), before);
}

// A hand-added group Z survives while X is there, giving twelve rows. Once X is deleted, the next
// pick rebuilds the dictionary as the eleven defaults and Z is gone.
TEST_F(GroupPickerTest, DeletingGroupXMakesTheNextPickRestoreTheDefaults) {
    openTables();
    keys({key::Esc});
    GRUPA_HELP(*app_);
    // Own group added while "X" is there: it stays.
    Table* t = areas_.at(area::GRUPY);
    ASSERT_TRUE(ADD_REC(*t, 1));
    ASSERT_TRUE(t->put("GRUPA", "Z").ok());
    ASSERT_TRUE(t->put("NAZWA", "Moja grupa").ok());
    ASSERT_TRUE(t->unlock().ok());
    // Closing the area makes the next pick open the file afresh and see the added row.
    areas_.close(area::GRUPY);
    keys({key::Esc});
    GRUPA_HELP(*app_);
    EXPECT_EQ(groups().size(), 12u);

    // Group "X" deleted: the whole dictionary becomes the defaults.
    t = areas_.at(area::GRUPY);
    ASSERT_TRUE(t->seek("X").found());
    ASSERT_TRUE(t->lockRecord());
    ASSERT_TRUE(t->deleteRecord().ok());
    ASSERT_TRUE(t->unlock().ok());
    areas_.close(area::GRUPY);
    keys({key::Esc});
    GRUPA_HELP(*app_);
    EXPECT_EQ(groups(), defaults);
}

// When another handle holds the dictionary exclusively, the picker returns false and names the
// busy table.
TEST_F(GroupPickerTest, DictionaryHeldByAnotherStationIsReported) {
    openTables();
    keys({key::Esc});
    GRUPA_HELP(*app_);
    areas_.close(area::GRUPY);
    std::unique_ptr<Table> other;
    ASSERT_TRUE(Table::open(fs::resolve("st_grupy.dbf"), OpenMode::Exclusive, &other).ok());
    EXPECT_FALSE(GRUPA_HELP(*app_));
    EXPECT_TRUE(ui_.saw("brief:Baza st_grupy zajeta"));
}

class AccountPickerTest : public FormsTest {
protected:
    // A chart in the period directory 20/03.
    void makeChart() {
        // openTables sets HH to 20\03, and the picker looks for the chart in that period
        // directory.
        std::filesystem::create_directories(dir_ / "20" / "03");
        ASSERT_TRUE(Table::create("20/03/pk.dbf", {{"NRKON", 'C', 16, 0}, {"NAZWA", 'C', 40, 0}, {"CZLON", 'N', 2, 0}})
                        .ok());
        std::unique_ptr<Table> t;
        ASSERT_TRUE(Table::open("20/03/pk.dbf", OpenMode::Exclusive, &t).ok());
        // The rows that the list later leaves out are 40 and 502, with nonzero CZLON, and the ***
        // row 400. The rest can be picked.
        const struct {
            const char* nrkon;
            const char* nazwa;
            int czlon;
        } rows[] = {
            {"010", "Srodki trwale", 0},     {"071", "Umorzenie", 0},  {"40", "Koszty wg rodzajow", 1},
            {"400", "***", 0},               {"400-01", "Amortyzacja", 0}, {"401", "Zuzycie materialow", 0},
            {"501", "Koszty produkcji", 0},  {"502", "Koszty wydzialowe", 2},
        };
        for (const auto& r : rows) {
            ASSERT_TRUE(t->appendBlank());
            ASSERT_TRUE(t->put("NRKON", r.nrkon).ok());
            ASSERT_TRUE(t->put("NAZWA", r.nazwa).ok());
            ASSERT_TRUE(t->put("CZLON", Decimal::fromInt(r.czlon)).ok());
            ASSERT_TRUE(t->unlock().ok());
        }
    }
    // Pads the text to NRKON's 16 characters, the way the field holds it.
    std::string account(const char* typed) {
        std::string a = typed;
        a.resize(16, ' ');
        return a;
    }
};

// Without pk.dbf, the text is taken unchanged and no PK table is opened.
TEST_F(AccountPickerTest, WithoutAChartAnyTextIsAccepted) {
    openTables();
    std::string acc = account("999");
    EXPECT_TRUE(FUNKONTO1(*app_, 10, 14, acc, "01"));
    EXPECT_EQ(acc, account("999"));
    EXPECT_EQ(areas_.at(area::PK), nullptr);
}

// An exact postable account returns at once. This first lookup builds pk.ntx, keeps PK open and
// reselects ST. A blank field is accepted as it is.
TEST_F(AccountPickerTest, ExactPostableAccountIsTakenWithoutTheList) {
    makeChart();
    openTables();
    ASSERT_FALSE(fs::FILE_X("20/03/pk.ntx"));
    std::string acc = account("010");
    // No key queued: opening the list would run out of keys.
    EXPECT_TRUE(FUNKONTO1(*app_, 10, 14, acc, "01"));
    EXPECT_EQ(acc, account("010"));
    EXPECT_TRUE(fs::FILE_X("20/03/pk.ntx"));
    EXPECT_NE(areas_.at(area::PK), nullptr);
    EXPECT_EQ(areas_.selected(), area::ST);

    std::string empty = account("");
    EXPECT_TRUE(FUNKONTO1(*app_, 10, 14, empty, "01"));
    EXPECT_EQ(empty, account(""));
}

// Enter takes the first row shown. For 402 nothing begins with it, but 40 does. Since 40 and 400
// are filtered out, the first row is 400-01. For 502, its CZLON of 2 sends the list to the prefix
// 50, whose first row is 501.
TEST_F(AccountPickerTest, ListOpensAtTheLongestTypedPrefixThatBeginsAnAccount) {
    struct Case {
        const char* typed;
        const char* chosen;  // Enter on the first row shown
    } cases[] = {
        {"402", "400-01"},  // "40" begins accounts; "40" and "400" are not in the list
        {"40", "400-01"},   // exists with CZLON 1: the list opens
        {"502", "501"},     // exists with CZLON 2: the list opens at "50"
        {"9", "010"},       // nothing begins with it: the start of the list
    };
    makeChart();
    openTables();
    for (const Case& c : cases) {
        std::string acc = account(c.typed);
        keys({key::Enter});
        EXPECT_TRUE(FUNKONTO1(*app_, 13, 14, acc, "4"));
        EXPECT_EQ(acc, account(c.chosen)) << c.typed;
        // Each call must use up its single Enter.
        EXPECT_EQ(term_.pending(), 0u);
    }
}

// Esc blanks the field, yet the call still returns true.
TEST_F(AccountPickerTest, EscInTheListEmptiesTheField) {
    makeChart();
    openTables();
    std::string acc = account("402");
    keys({key::Down, key::Esc});
    EXPECT_TRUE(FUNKONTO1(*app_, 13, 14, acc, "4"));
    EXPECT_EQ(acc, account(""));
}

TEST_F(AccountPickerTest, ListShowsPostableAccountsAndSearchesAsYouType) {
    makeChart();
    openTables();
    std::string acc = account("7");
    // "5" finds 501, "5","0","2" would need 502 (not postable): the "2" is
    // dropped; Backspace twice and "4","0","1" finds 401.
    type("502");
    keys({key::Backspace, key::Backspace});
    type("401");
    keys({key::Enter});
    EXPECT_TRUE(FUNKONTO1(*app_, 13, 14, acc, "4"));
    EXPECT_EQ(acc, account("401"));

    // CtrlEnd goes to the last row shown, which is 501, because 502 is filtered out.
    acc = account("7");
    keys({key::CtrlEnd, key::Enter});
    EXPECT_TRUE(FUNKONTO1(*app_, 13, 14, acc, "4"));
    EXPECT_EQ(acc, account("501"));
}

TEST_F(AccountPickerTest, ListWindowShowsTheFilteredChart) {
    makeChart();
    openTables();
    std::string acc = account("7");
    areas_.select(area::ST);
    // Look at the window while it waits: a hot key's action reads the screen.
    std::string shown;
    // The hot key's action runs while FUNKONTO1 waits for a key, so the dump captures the open
    // list window. The hot key is removed afterwards.
    scr_->keyboard().setHotKey(key::F12, [&] { shown = scr_->dump(); });
    keys({key::F12, key::Esc});
    // The result is not checked, because only the snapshot matters here.
    FUNKONTO1(*app_, 13, 14, acc, "4");
    scr_->keyboard().removeHotKey(key::F12);
    EXPECT_NE(shown.find("KONTO"), std::string::npos);
    EXPECT_NE(shown.find("NAZWA KONTA"), std::string::npos);
    EXPECT_NE(shown.find("Srodki trwale"), std::string::npos);
    EXPECT_NE(shown.find("Amortyzacja"), std::string::npos);
    EXPECT_EQ(shown.find("***"), std::string::npos);
    EXPECT_EQ(shown.find("Koszty wg rodzajow"), std::string::npos);
    EXPECT_EQ(shown.find("Koszty wydzialowe"), std::string::npos);
}

class BookTaxTest : public FormsTest {};

// WYBOR_KP sets AMOR_KP. Down and Enter choose P and restore the screen. Esc keeps the current
// view. Typing 1 chooses K without Enter.
TEST_F(BookTaxTest, MenuSetsTheViewAndEscKeepsIt) {
    openTables();
    const std::string before = scr_->dump();
    keys({key::Down, key::Enter});
    EXPECT_TRUE(WYBOR_KP(*app_));
    EXPECT_EQ(state_.AMOR_KP, "P");
    EXPECT_EQ(scr_->dump(), before);

    keys({key::Esc});
    WYBOR_KP(*app_);
    EXPECT_EQ(state_.AMOR_KP, "P");

    // The highlight starts on the current view: Enter keeps it.
    keys({key::Enter});
    WYBOR_KP(*app_);
    EXPECT_EQ(state_.AMOR_KP, "P");

    keys({key::ch('1')});
    WYBOR_KP(*app_);
    EXPECT_EQ(state_.AMOR_KP, "K");
}

}  // namespace
}  // namespace st::formstest
