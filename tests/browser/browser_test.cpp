// The asset browser over a headless terminal: layout, columns, row colours,
// the order line, the incremental search and the view keys.
#include "browser_fixture.h"

#include <filesystem>

#include "browser/columns.h"
#include "platform/fs.h"

namespace st::browsertest {
namespace {

constexpr int kHead = 15, kFirstRow = 17, kKeyRow = 24;
constexpr Attr kPair1 = makeAttr(6, 0), kPair2 = makeAttr(0, 6), kPair3 = makeAttr(7, 0), kPair4 = makeAttr(0, 7);

TEST_F(BrowserTest, EmptyTableShowsHeadingsSeparatorsAndTheKeyLine) {
    openTables();
    startBrowser();
    EXPECT_EQ(row(kHead).substr(0, 13), "INDEKS   DATA");
    EXPECT_NE(row(16).find("┬"), std::string::npos);
    EXPECT_NE(row(23).find("┴"), std::string::npos);
    for (int r = kFirstRow; r < 23; ++r) EXPECT_EQ(row(r).find_first_not_of(" │"), std::string::npos) << r;
    EXPECT_EQ(row(kKeyRow), std::string(12, ' ') + "1) Data_zakupu      " +
                                "F5-Przyjecie  F8-Likwidacja  F9-Druk  F10-Koniec");
    EXPECT_EQ(attr(kKeyRow, 40), kPair1);                 // key help brown on black
    EXPECT_EQ(attr(kKeyRow, 12), makeAttr(14, 0));        // order name yellow
    // Commands and resynchronising on an empty table go nowhere.
    EXPECT_TRUE(key(key::Down));
    EXPECT_TRUE(key(key::F4));
    EXPECT_TRUE(key(key::CtrlPgDn));
    EXPECT_TRUE(areas_.at(area::ST)->eof());
}

TEST_F(BrowserTest, ColumnsFollowTheFieldsOfTheTable) {
    touch("ST_FK.TXT");  // st created with the account fields
    openTables();
    add({"A1", "20200110", "BIURKO"});
    startBrowser();
    const auto& cols = browser_->rows().columns();
    Table* t = areas_.at(area::ST);
    ASSERT_EQ(cols.size(), t->fields().size());
    for (size_t i = 0; i < cols.size(); ++i) EXPECT_EQ(cols[i].heading, t->fields()[i].name);
    // The account fields come right after DATA_LT.
    int lt = t->fieldIndex("DATA_LT");
    EXPECT_EQ(cols[lt + 1].heading, "WN_000");
    // Values in their stored widths: dates as dd.mm.yyyy, numbers right-aligned.
    EXPECT_EQ(row(kFirstRow).substr(0, 21), "A1      │10.01.2020");
    EXPECT_EQ(cellText(*t, cols[t->fieldIndex("CENA")]), "        0.00");
    // The last column of the table is reachable and shows its heading.
    key(key::CtrlEnd);
    EXPECT_EQ(browser_->grid().colPos(), static_cast<int>(cols.size()));
    EXPECT_NE(row(kHead).find("X_X"), std::string::npos);
    EXPECT_NE(row(kHead).find("WN_3PP"), std::string::npos);
    EXPECT_EQ(state_.L_COLPOS, static_cast<int>(cols.size()));
}

TEST_F(BrowserTest, FinishedAssetsHaveTheirOwnHighlight) {
    openTables();
    struct Case {
        AssetRow row;
        Attr highlighted, plain;
    } cases[] = {
        {{"ACTIVE", "20180101", "AKTYWNY"}, kPair2, kPair1},
        {{"DONE20", "20180102", "UMORZONY W ROKU", "1", "U", "2020"}, kPair2, kPair1},
        {{"DONE19", "20180103", "UMORZONY WCZESNIEJ", "1", "U", "2019"}, kPair4, kPair3},
        {{"LIQ", "20180104", "ZLIKWIDOWANY", "1", "L", "", "20190601"}, kPair4, kPair3},
        {{"LNODATE", "20180105", "L BEZ DATY", "1", "L", "", ""}, kPair2, kPair1},
    };
    for (const Case& c : cases) add(c.row);
    startBrowser();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.index);
        ASSERT_EQ(current(), c.row.index);
        int r = kFirstRow + browser_->grid().rowPos() - 1;
        EXPECT_EQ(attr(r, 0), c.highlighted);
        EXPECT_EQ(attr(r, 40), c.highlighted);  // the whole row
        browser_->PODSWLIN(false);               // as while a command runs on it
        EXPECT_EQ(attr(r, 0), c.plain);
        EXPECT_EQ(attr(r, 40), c.plain);
        key(key::Down);
    }
}

TEST_F(BrowserTest, TabCyclesTheOrdersAndKeepsTheAsset) {
    openTables();
    add({"ZZ", "20190101", "PIERWSZY WG DATY", "2"});
    add({"AA", "20200101", "PIERWSZY WG INDEKSU", "3"});
    add({"MM", "20180101", "NAJSTARSZY", "1"});
    startBrowser();
    EXPECT_EQ(current(), "MM");
    key(key::Down);
    EXPECT_EQ(current(), "ZZ");
    const char* labels[] = {"2) Indeks           ", "3) Grupa+Data_zakupu", "1) Data_zakupu      "};
    for (const char* label : labels) {
        key(key::Tab);
        EXPECT_EQ(row(kKeyRow).substr(12, 20), label);
        EXPECT_EQ(current(), "ZZ");  // resynchronised on the same asset
        EXPECT_EQ(browser_->rows().rowId(), static_cast<long>(areas_.at(area::ST)->recno()));
    }
}

TEST_F(BrowserTest, IncrementalSearchByIndex) {
    openTables();
    add({"XY1", "20200101", "X"});
    add({"ABC", "20200102", "A"});
    add({"ABD", "20200103", "B"});
    add({"B12", "20200104", "C"});
    startBrowser();
    key(key::Tab);  // order 2, by index
    type("ab");
    EXPECT_EQ(current(), "ABC");
    EXPECT_EQ(row(kKeyRow).substr(0, 11), "AB         ");
    EXPECT_EQ(attr(kKeyRow, 0), makeAttr(7, 0));
    type("q");  // nothing continues AB with Q: stays, text unchanged
    EXPECT_EQ(current(), "ABC");
    EXPECT_EQ(browser_->search().text(), "AB");
    type("d");
    EXPECT_EQ(current(), "ABD");
    // Moving with other keys keeps the text.
    key(key::Down);
    EXPECT_EQ(browser_->search().text(), "ABD");
    // Backspace down to empty goes to the first record of the order.
    key(key::Backspace);
    key(key::Backspace);
    EXPECT_EQ(browser_->search().text(), "A");
    EXPECT_EQ(current(), "ABC");
    key(key::Backspace);
    EXPECT_EQ(browser_->search().text(), "");
    EXPECT_EQ(current(), "ABC");
    EXPECT_EQ(row(kKeyRow).substr(0, 11), std::string(11, ' '));
    // Tab empties the text.
    type("x");
    EXPECT_EQ(current(), "XY1");
    key(key::Tab);
    EXPECT_EQ(browser_->search().text(), "");
    EXPECT_EQ(row(kKeyRow).substr(0, 11), std::string(11, ' '));
}

TEST_F(BrowserTest, SearchBlankOnlyAfterTheFirstCharacterAndNineteenAtMost) {
    openTables();
    add({"K1", "20200315", "A", "1"});
    add({"K2", "20190101", "B", "2"});
    startBrowser();
    key(key::Tab);
    key(key::Tab);  // order 3: grupa + date + record number
    EXPECT_EQ(current(), "K2");  // the first by date stays highlighted
    key(' ');  // a leading blank is not a search key
    EXPECT_EQ(browser_->search().text(), "");
    // "1" + seven blanks of the group + the date + the start of the number.
    type("1       20200315   ");
    EXPECT_EQ(browser_->search().text(), "1       20200315   ");
    EXPECT_EQ(current(), "K1");
    EXPECT_EQ(row(kKeyRow).substr(0, 12), "1       2020");
    type(" ");  // the twentieth character is not added
    EXPECT_EQ(browser_->search().text().size(), 19u);
    EXPECT_EQ(current(), "K1");
    // The next redraw writes the order name again over the long text.
    EXPECT_EQ(row(kKeyRow).substr(12, 20), "3) Grupa+Data_zakupu");
}

TEST_F(BrowserTest, SearchInDateOrderUsesTheDateKey) {
    openTables();
    add({"P1", "20190520", "A"});
    add({"P2", "20200315", "B"});
    add({"P3", "20200316", "C"});
    startBrowser();
    type("2020031");
    EXPECT_EQ(current(), "P2");
    type("6");
    EXPECT_EQ(current(), "P3");
    type("9");  // the 9th character continues no key (the record number follows)
    EXPECT_EQ(current(), "P3");
    EXPECT_EQ(browser_->search().text(), "20200316");
    // Letters match nothing in the date order.
    key(key::Tab);
    key(key::Tab);
    key(key::Tab);
    type("P");
    EXPECT_EQ(browser_->search().text(), "");
}

TEST_F(BrowserTest, EscCyclesTheViewsAndAltKeysAreNoSearchKeys) {
    openTables();
    add({"V1", "20200101", "A"});
    startBrowser();
    EXPECT_EQ(state_.M_III, 1);
    key(key::Esc);
    EXPECT_EQ(state_.M_III, 2);
    key(key::Esc);
    EXPECT_EQ(state_.M_III, 0);
    key(key::Esc);
    EXPECT_EQ(state_.M_III, 1);
    key(key::AltA);
    EXPECT_EQ(browser_->search().text(), "");
    EXPECT_FALSE(browser_->dispatch(key::F10));
}

TEST_F(BrowserTest, AltUSwitchesAccountsOnlyWithAccountFieldsAndAChart) {
    openTables();
    add({"U1", "20200101", "A"});
    state_.HH = "20\\03";
    startBrowser();
    key(key::AltU);  // no account fields: nothing
    EXPECT_FALSE(state_.DAC_KONTA);

    browser_.reset();
    areas_.closeAll();
    for (const char* f : {"st.dbf", "st.ntx", "st1.ntx", "st2.ntx"}) std::filesystem::remove(dir_ / f);
    touch("ST_FK.TXT");
    openTables();
    add({"U2", "20200101", "B"});
    state_.HH = "20\\03";
    startBrowser();
    // Without the chart the file's name is shown and nothing changes.
    key(key::AltU);
    EXPECT_FALSE(state_.DAC_KONTA);
    std::filesystem::create_directories(dir_ / "20" / "03");
    touch("20/03/pk.dbf");
    key(key::AltU);
    EXPECT_TRUE(state_.DAC_KONTA);
    key(key::AltU);
    EXPECT_FALSE(state_.DAC_KONTA);
}

TEST_F(BrowserTest, AltPAsksThenConvertsTheNamesWithTheChosenItem) {
    openTables();
    add({"N1", "20200101", "\x9D\xE0" "D\x8D"});  // ŁÓDŹ in Latin-2 bytes
    startBrowser();
    term_.feed(key::ch('N'));  // answer "no": nothing happens
    key(key::AltP);
    EXPECT_EQ(areas_.at(area::ST)->trimmed("NAZWA"), "\x9D\xE0" "D\x8D");
    term_.feed({key::ch('T'), key::Esc});  // yes, then no item
    key(key::AltP);
    EXPECT_EQ(areas_.at(area::ST)->trimmed("NAZWA"), "\x9D\xE0" "D\x8D");
    term_.feed({key::ch('T'), key::ch('2')});  // item 2: Latin-2 letters to plain ones
    key(key::AltP);
    EXPECT_EQ(areas_.at(area::ST)->trimmed("NAZWA"), "LODZ");
    EXPECT_EQ(current(), "N1");
    EXPECT_NE(row(kFirstRow).find("LODZ"), std::string::npos);
}

TEST_F(BrowserTest, ChangesOfAnotherStationShowAtTheNextRound) {
    openTables();
    add({"S1", "20200101", "STARA NAZWA"});
    startBrowser();
    EXPECT_NE(row(kFirstRow).find("STARA NAZWA"), std::string::npos);
    {
        // A second station: its own open of the same file, shared.
        std::unique_ptr<Table> other;
        ASSERT_TRUE(Table::open("st.dbf", OpenMode::Shared, &other).ok());
        ASSERT_TRUE(other->lockRecord());
        ASSERT_TRUE(other->put("NAZWA", "NOWA NAZWA").ok());
        ASSERT_TRUE(other->unlock().ok());
    }
    key(key::Right);
    EXPECT_NE(row(kFirstRow).find("NOWA NAZWA"), std::string::npos);
}

}  // namespace
}  // namespace st::browsertest
