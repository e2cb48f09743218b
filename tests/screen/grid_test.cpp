/*
 * Tests a grid drawn on screen rows 15 to 23 over a source of rows held in memory. Each test fills
 * the source with build, redraws with stabilize, then drives the grid by keys or direct calls. It
 * then checks the screen text, the colour attributes and the source's row pointer. The source
 * counts its cell reads, so a test can also check how much a redraw asks of it.
 */
#include "screen/grid.h"

#include "screen_fixture.h"

namespace st::screentest {
namespace {

// Rows of a table held in memory; rows can be changed between redraws.
class VectorSource : public GridSource {
public:
    std::vector<std::vector<std::string>> rows;
    int cur = 0;
    int reads = 0;

    void goTop() override { cur = 0; }
    void goBottom() override { cur = rows.empty() ? 0 : static_cast<int>(rows.size()) - 1; }
    long skip(long n) override {
        // The target is clamped to the last row, or to 0 when empty, and the distance actually
        // moved is returned: with 20 rows and cur 18, skip(5) stops at 19 and returns 1.
        long to = std::clamp<long>(cur + n, 0, rows.empty() ? 0 : static_cast<long>(rows.size()) - 1);
        long moved = to - cur;
        cur = static_cast<int>(to);
        return moved;
    }
    bool empty() override { return rows.empty(); }
    std::string cell(int col) override {
        // Counted so a test can see that each redraw reads every visible cell again.
        ++reads;
        return rows[static_cast<size_t>(cur)][static_cast<size_t>(col)];
    }
    long rowId() override { return cur + 1; }
    void goTo(long id) override { cur = static_cast<int>(id - 1); }
};

class GridTest : public ScreenTest {
protected:
    VectorSource src;
    std::unique_ptr<Grid> grid;

    // `n` rows of `cols` columns, each `width` wide: "r1c1", ...
    void build(int n, int cols, int width) {
        for (int r = 1; r <= n; ++r) {
            std::vector<std::string> row;
            for (int c = 1; c <= cols; ++c) {
                std::string t = "r" + std::to_string(r) + "c" + std::to_string(c);
                t.resize(static_cast<size_t>(width), '.');
                row.push_back(t);
            }
            src.rows.push_back(row);
        }
        // Top 15, left 0, bottom 23, right 79 gives a heading on row 15, a separator on row 16,
        // data on rows 17 to 22 and the footing separator on row 23, hence rowCount 6.
        grid = std::make_unique<Grid>(scr, src, 15, 0, 23, 79);
        for (int c = 1; c <= cols; ++c) grid->addColumn("COL" + std::to_string(c));
        grid->setHeadSep("┬─");
        grid->setColSep("│");
        grid->setFootSep("┴─");
        // The tests read pair 1 (GR/N) as makeAttr(6, 0), pair 2 (N/GR) as makeAttr(0, 6) and pair
        // 4 (N/W) as makeAttr(0, 7).
        grid->setColors("GR/N,N/GR,W/N,N/W");
    }
};

TEST_F(GridTest, LayoutHeadingsSeparatorsAndRows) {
    build(3, 3, 6);
    grid->stabilize();
    EXPECT_EQ(at(15, 0, 20), "COL1   COL2   COL3  ");
    // Width 6 plus a one-wide separator puts columns at 0, 7 and 14, and the head separator's
    // first character falls under each column line.
    EXPECT_EQ(at(16, 0, 15), "──────┬──────┬─");
    EXPECT_EQ(at(17, 0, 20), "r1c1..│r1c2..│r1c3..");
    EXPECT_EQ(at(19, 0, 20), "r3c1..│r3c2..│r3c3..");
    EXPECT_EQ(at(20, 0, 14), "      │      │");  // column lines run on
    EXPECT_EQ(at(23, 0, 15), "──────┴──────┴─");
    EXPECT_EQ(grid->rowCount(), 6);
}

TEST_F(GridTest, HighlightColoursTheWholeCurrentRow) {
    build(4, 3, 6);
    grid->stabilize();
    // Only the current cell is in pair 2 after a redraw.
    EXPECT_EQ(scr.attrAt(17, 0), makeAttr(0, 6));
    EXPECT_EQ(scr.attrAt(17, 7), makeAttr(6, 0));
    grid->colorRow(4);
    // colorRow paints every cell of the current row in the given pair, checked at both ends of
    // each cell.
    for (int c : {0, 5, 7, 12, 14, 19}) EXPECT_EQ(scr.attrAt(17, c), makeAttr(0, 7)) << c;
    EXPECT_EQ(scr.attrAt(17, 6), makeAttr(6, 0));  // the separator keeps pair 1
    EXPECT_EQ(scr.attrAt(18, 0), makeAttr(6, 0));
    grid->down();
    grid->stabilize();
    // After down and a redraw the current row is screen row 18, so pair 2 lands there and row 17
    // returns to pair 1.
    grid->colorRow(2);
    EXPECT_EQ(scr.attrAt(18, 14), makeAttr(0, 6));
    EXPECT_EQ(scr.attrAt(17, 14), makeAttr(6, 0));
}

TEST_F(GridTest, VerticalMovement) {
    build(20, 2, 5);
    grid->stabilize();
    grid->applyKey(key::PgDn);
    grid->stabilize();
    // PgDn moves by the six visible rows, from index 0 to 6.
    EXPECT_EQ(src.cur, 6);
    grid->applyKey(key::CtrlPgDn);
    grid->stabilize();
    EXPECT_EQ(src.cur, 19);
    // On the last of 20 rows the bottom visible row is current, with rows 15 to 20 on screen rows
    // 17 to 22.
    EXPECT_EQ(grid->rowPos(), 6);
    EXPECT_EQ(at(22, 0, 5), "r20c1");
    EXPECT_EQ(at(17, 0, 5), "r15c1");
    EXPECT_FALSE(grid->down());
    EXPECT_TRUE(grid->hitBottom());
    grid->applyKey(key::CtrlPgUp);
    grid->stabilize();
    EXPECT_EQ(src.cur, 0);
    EXPECT_EQ(at(17, 0, 5), "r1c1.");
    EXPECT_FALSE(grid->up());
    grid->applyKey(key::Down);
    grid->applyKey(key::Down);
    grid->stabilize();
    EXPECT_EQ(grid->rowPos(), 3);
}

TEST_F(GridTest, HorizontalScrolling) {
    build(3, 10, 15);  // 10 columns of 15: five fit in 80 columns
    grid->stabilize();
    EXPECT_EQ(grid->leftVisible(), 1);
    // Five columns of 15 with four separators take 79 characters, and a sixth would need 95.
    EXPECT_EQ(grid->rightVisible(), 5);
    for (int i = 0; i < 5; ++i) grid->applyKey(key::Right);
    grid->stabilize();
    EXPECT_EQ(grid->colPos(), 6);
    EXPECT_EQ(grid->rightVisible(), 6);
    EXPECT_EQ(at(17, 0, 4), "r1c2");
    grid->applyKey(key::Home);
    // Home and End go to the leftmost and rightmost visible columns, not to the first and last.
    EXPECT_EQ(grid->colPos(), 2);
    grid->applyKey(key::End);
    EXPECT_EQ(grid->colPos(), 6);
    grid->applyKey(key::CtrlEnd);
    grid->stabilize();
    EXPECT_EQ(grid->colPos(), 10);
    EXPECT_EQ(grid->rightVisible(), 10);
    EXPECT_EQ(at(15, 0, 4), "COL6");
    grid->applyKey(key::CtrlLeft);  // scroll one column: COL5 comes in
    grid->stabilize();
    EXPECT_EQ(grid->leftVisible(), 5);
    // With column 5 back on the left, column 10 no longer fits, so the current column falls to 9.
    EXPECT_EQ(grid->colPos(), 9);
    grid->applyKey(key::CtrlRight);
    grid->stabilize();
    EXPECT_EQ(grid->leftVisible(), 6);
    grid->applyKey(key::CtrlHome);
    grid->stabilize();
    EXPECT_EQ(grid->colPos(), 1);
    EXPECT_EQ(grid->leftVisible(), 1);
    EXPECT_EQ(at(17, 0, 4), "r1c1");
}

TEST_F(GridTest, FrozenFirstColumnStays) {
    build(2, 10, 15);
    // Set before the first redraw, the frozen column keeps screen column 0, and the next visible
    // column starts at 16, after its 15 characters and a separator.
    grid->setFreeze(1);
    grid->applyKey(key::CtrlEnd);
    grid->stabilize();
    EXPECT_EQ(at(15, 0, 4), "COL1");
    EXPECT_EQ(at(17, 0, 4), "r1c1");
    EXPECT_EQ(at(15, 16, 4), "COL7");
    grid->applyKey(key::Home);
    EXPECT_EQ(grid->colPos(), 1);
}

TEST_F(GridTest, EveryRedrawReReadsTheVisibleRows) {
    build(3, 2, 5);
    grid->stabilize();
    src.rows[1][0] = "NEW!!";
    int before = src.reads;
    grid->stabilize();
    // Three rows of two columns give six reads, even though the data was read before.
    EXPECT_EQ(src.reads - before, 6);
    EXPECT_EQ(at(18, 0, 5), "NEW!!");
}

TEST_F(GridTest, EmptySourceShowsHeadingsOnly) {
    build(0, 2, 5);
    grid->stabilize();
    EXPECT_EQ(at(15, 0, 4), "COL1");
    EXPECT_EQ(at(17, 0, 4), "    ");
    EXPECT_FALSE(grid->down());
    grid->colorRow(2);
    // With no current row, colorRow changes nothing and the cell stays in pair 1.
    EXPECT_EQ(scr.attrAt(17, 0), makeAttr(6, 0));
}

}  // namespace
}  // namespace st::screentest
