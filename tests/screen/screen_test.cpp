/*
 * Tests colour-string parsing and the screen buffer. Colour specs become foreground and background
 * pairs, and colour sets give a field colour. The buffer tests cover clipped writes, saved
 * regions, box frames, line output that scrolls, and flushing with the cursor state.
 */
#include "screen/screen.h"

#include "screen_fixture.h"

namespace st::screentest {
namespace {

TEST(Colors, ColourStringsAsTheScreensWriteThem) {
    struct {
        const char* spec;
        int fg, bg;
    } cases[] = {
        {"W+/B", 15, 1}, {"0/7", 0, 7},   {"7+/0", 15, 0}, {"N/W", 0, 7},  {"RG/N", 6, 0},
        {"GR/N", 6, 0},  {"GR+/N", 14, 0}, {"W+/RB", 15, 5}, {"B+/W", 9, 7}, {"W+/B+", 15, 9},
        {"B+/B+", 9, 9}, {"R+/N", 12, 0},  {"B/B", 1, 1},  {"N/G", 0, 2},  {"W", 7, 0},
        {"W+", 15, 0},   {"BG/N", 3, 0},   {"N/GR", 0, 6}, {"W/R*", 7, 12}, {"15/4", 15, 4},
    };
    // In the table N is 0, B 1, G 2, BG 3, R 4, RB 5, GR or RG 6 and W 7. "+" adds 8, W/R* gives a
    // background of 12, a spec without a background gets 0, and numbers pass through as they are.
    for (auto c : cases) {
        auto a = parseColor(c.spec);
        ASSERT_TRUE(a.has_value()) << c.spec;
        EXPECT_EQ(*a, makeAttr(c.fg, c.bg)) << c.spec;
    }
    EXPECT_FALSE(parseColor("Q/N").has_value());
    EXPECT_FALSE(parseColor("").has_value());
}

TEST(Colors, ColourSets) {
    ColorSet s = parseColorSet("B+/W,W+/B");
    EXPECT_EQ(s.standard, makeAttr(9, 7));
    EXPECT_EQ(s.enhanced, makeAttr(15, 1));
    // Without a fifth entry, fieldColor is the enhanced pair, while "W/N,N/W,,,GR/N" makes it
    // GR/N.
    EXPECT_EQ(s.fieldColor(), makeAttr(15, 1));
    ColorSet g = parseColorSet("W+/B+,B+/B+");
    EXPECT_EQ(g.enhanced, makeAttr(9, 9));
    ColorSet u = parseColorSet("W/N,N/W,,,GR/N");
    EXPECT_EQ(u.fieldColor(), makeAttr(6, 0));
}

using ScreenBufferTest = ScreenTest;

TEST_F(ScreenBufferTest, SayClipsAtTheEdgeAndMovesTheCursor) {
    scr.say(0, 75, "abcdefgh");
    EXPECT_EQ(at(0, 75, 5), "abcde");
    // Row 25 is below the screen, so the whole text is dropped.
    scr.say(25, 0, "ignored");
    scr.say(3, 2, "xy");
    EXPECT_EQ(scr.row(), 3);
    // The cursor ends just after the text: column 2 plus two characters.
    EXPECT_EQ(scr.col(), 4);
}

TEST_F(ScreenBufferTest, SavedRegionsComeBackExactly) {
    scr.setColor("W+/B");
    scr.say(10, 10, "hello");
    Region r = scr.save(9, 9, 11, 20);
    scr.clear(0, 0, 24, 79);
    EXPECT_EQ(at(10, 10, 5), "     ");
    scr.restore(r);
    EXPECT_EQ(at(10, 10, 5), "hello");
    EXPECT_EQ(scr.attrAt(10, 10), makeAttr(15, 1));
    // restoreAt moves the block to a new top-left, so (10,10) in a region saved from (9,9) lands
    // at (1,1).
    scr.restoreAt(r, 0, 0);
    EXPECT_EQ(at(1, 1, 5), "hello");
}

TEST_F(ScreenBufferTest, FramesSingleAndDouble) {
    scr.box(13, 28, 16, 53, BoxStyle::Single);
    scr.box(15, 30, 19, 72, BoxStyle::Double);
    EXPECT_EQ(at(13, 28, 3), "┌──");
    EXPECT_EQ(at(16, 28, 1), "└");
    EXPECT_EQ(at(14, 53, 1), "│");
    EXPECT_EQ(at(15, 30, 3), "╔══");
    EXPECT_EQ(at(19, 72, 1), "╝");
    // A box whose lower edge is below the screen loses only that edge.
    scr.box(13, 47, 25, 79, BoxStyle::Single);
    // The sides are still drawn down to row 24.
    EXPECT_EQ(at(24, 47, 1), "│");
}

TEST_F(ScreenBufferTest, QoutWritesOnTheNextLineAndScrolls) {
    scr.setCursor(23, 0);
    scr.qout("st.dbf");
    EXPECT_EQ(at(24, 0, 6), "st.dbf");
    scr.qout("st.ntx");
    // qout at the bottom row scrolls the screen up one line before writing.
    EXPECT_EQ(at(23, 0, 6), "st.dbf");
    EXPECT_EQ(at(24, 0, 6), "st.ntx");
}

TEST_F(ScreenBufferTest, FlushShowsTheBufferWithCursorState) {
    scr.say(2, 3, "x");
    scr.setCursor(5, 6);
    scr.showCursor(true);
    scr.flush();
    EXPECT_EQ(shown(2, 3, 1), "x");
    EXPECT_TRUE(term.lastFrame().cursorVisible);
    EXPECT_EQ(term.lastFrame().cursorRow, 5);
    EXPECT_TRUE(term.lastFrame().insertCursor);
}

}  // namespace
}  // namespace st::screentest
