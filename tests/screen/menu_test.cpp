/*
 * Tests a three-item menu at rows 14 to 16, column 29. Keys are queued before run, and the tests
 * check the number it returns: 1-based, or 0 for no choice. They also check the colours shown
 * while it waited.
 */
#include "screen/menu.h"

#include "screen_fixture.h"

namespace st::screentest {
namespace {

class MenuTest : public ScreenTest {
protected:
    Menu menu{scr};
    void SetUp() override {
        scr.setColor("W/N,N/W");
        menu.item(14, 29, "1. Amortyzacja ksiegowa ");
        menu.item(15, 29, "2. Amortyzacja podatkowa");
        menu.item(16, 29, "3. Trzecia pozycja      ");
    }
};

TEST_F(MenuTest, UpFromTheFirstWrapsToTheLast) {
    term.feed({key::Up, key::Enter});
    EXPECT_EQ(menu.run(1), 3);
}

TEST_F(MenuTest, DownFromTheLastWrapsToTheFirst) {
    term.feed({key::Down, key::Enter});
    EXPECT_EQ(menu.run(3), 1);
}

TEST_F(MenuTest, EscReturnsNoChoice) {
    term.feed({key::Down, key::Esc});
    EXPECT_EQ(menu.run(1), 0);
    EXPECT_EQ(kb.lastKey(), key::Esc);
}

TEST_F(MenuTest, StartItemIsHighlighted) {
    term.feed(key::Enter);
    EXPECT_EQ(menu.run(2), 2);
    // The start item is shown in the enhanced N/W colour, and the others in the standard W/N.
    EXPECT_EQ(shownAttr(15, 29), makeAttr(0, 7));
    EXPECT_EQ(shownAttr(14, 29), makeAttr(7, 0));
    EXPECT_EQ(shown(15, 29, 24), "2. Amortyzacja podatkowa");
}

TEST_F(MenuTest, FirstCharacterChoosesTheItem) {
    term.feed('3');
    // A key matching an item's first character chooses it at once, with no Enter.
    EXPECT_EQ(menu.run(1), 3);
}

TEST_F(MenuTest, OutOfRangeStartBeginsOnTheFirst) {
    term.feed(key::Enter);
    EXPECT_EQ(menu.run(9), 1);
}

TEST_F(MenuTest, HotKeysRunWhileTheMenuWaits) {
    int runs = 0;
    kb.setHotKey(key::AltK, [&] { ++runs; });
    term.feed({key::AltK, key::Down, key::AltK, key::Enter});
    EXPECT_EQ(menu.run(1), 2);
    EXPECT_EQ(runs, 2);
}

TEST_F(MenuTest, ItemsInDataBytesAreShownAsTheyAre) {
    Menu m(scr);
    std::string maz = "1. Mazovia  : \x86\x8f";  // ą Ą in Mazovia bytes
    m.itemData(16, 17, maz);
    term.feed(key::Enter);
    EXPECT_EQ(m.run(), 1);
    // The item starts at column 17 and its first 14 characters come before the two data bytes, so
    // those bytes land at 31 and 32 unchanged.
    EXPECT_EQ(scr.byteAt(16, 31), 0x86);
    EXPECT_EQ(scr.byteAt(16, 32), 0x8f);
}

}  // namespace
}  // namespace st::screentest
