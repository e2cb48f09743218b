// The grid widget: a scrolling table of rows and columns over a data
// source.  The same grid serves the asset table, the group
// dictionary and the chart of accounts: the rows come from a GridSource.
//
//   class AssetRows : public GridSource { ... };   // over area 11
//   Grid g(scr, rows, 15, 0, 23, 79);               // rectangle on screen
//   for (...) g.addColumn(fieldName, width);        // width 0: from heading/data
//   g.setHeadSep("┬─"); g.setColSep("│"); g.setFootSep("┴─");
//   g.setColors("GR/N,N/GR,W/N,N/W");               // colour pairs 1..4
//   g.setFreeze(1);                                 // first column stays
//   for (;;) {
//       g.stabilize();                    // re-reads the visible rows, draws
//       g.colorRow(finished ? 4 : 2);     // highlight the whole current row
//       int k = scr.keyboard().waitKey();
//       g.colorRow(1);
//       if (!g.applyKey(k)) ...           // movement keys handled here
//   }
//
// Layout inside the rectangle: the heading row (when any column has a
// heading), the heading separator line (when set), the data rows, the footing
// separator line (when set) and the footing row (when any column has one).
// Columns are separated by the column separator; in the separator lines the
// first character of the separator text stands where a column line crosses
// them and the last character fills the rest.
//
// Colours: setColors takes a colour-set string; pair n is the n-th colour in
// it (1: ordinary cells, 2: the current cell / highlighted row, and any
// others a caller wants for colorRow).  Headings and separators use pair 1.
//
// Keys (applyKey): Up/Down a row, PgUp/PgDn a screenful, Ctrl+PgUp/Ctrl+PgDn
// first/last row, Left/Right a column (scrolling the columns when the column
// is off screen), Home/End the leftmost/rightmost column on the screen,
// Ctrl+Left/Ctrl+Right scroll the columns one to the left/right, Ctrl+Home/
// Ctrl+End the first/last column.  A frozen column never scrolls away.
//
// The source is re-read on every stabilize(): nothing is cached, so changes
// made by other workstations show at the next redraw.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/screen.h"

namespace st {

// The rows a grid shows.  The source has a current row; the grid moves it
// with goTop/goBottom/skip and reads the current row's cells.
class GridSource {
public:
    virtual ~GridSource() = default;
    virtual void goTop() = 0;
    virtual void goBottom() = 0;
    // Moves n rows forward (back when n < 0) and returns how many rows it
    // really moved (signed); stops on the first or last row.
    virtual long skip(long n) = 0;
    // True when there are no rows at all (the grid then shows only headings).
    virtual bool empty() = 0;
    // The text of column `col` (0-based) of the current row, as data bytes.
    virtual std::string cell(int col) = 0;
    // Identity of the current row (a record number), and positioning on it.
    virtual long rowId() = 0;
    virtual void goTo(long id) = 0;
    // Width of a column's data when known in advance (a field width); -1 when
    // the grid should measure the first row's text.
    virtual int columnWidth(int col) { return -1; }
};

struct GridColumnSpec {
    std::string heading;  // UTF-8
    std::string footing;  // UTF-8, may be empty
    int width = 0;        // 0: the wider of heading and data
    bool rightAlign = false;
};

class Grid {
public:
    Grid(Screen& scr, GridSource& src, int top, int left, int bottom, int right);

    void addColumn(std::string_view heading, int width = 0, bool rightAlign = false);
    void addColumn(const GridColumnSpec& spec);
    int columnCount() const { return static_cast<int>(cols_.size()); }
    const GridColumnSpec& column(int i) const { return cols_[i]; }

    void setHeadSep(std::string_view utf8) { headSep_ = utf8; }
    void setColSep(std::string_view utf8) { colSep_ = utf8; }
    void setFootSep(std::string_view utf8) { footSep_ = utf8; }
    void setColors(std::string_view colorSet);
    Attr pairAttr(int pair) const;  // pair 1 = cells, 2 = current cell...
    void setFreeze(int n) { freeze_ = n; }

    // Current column (1-based) and row on the screen
    // (1-based among the data rows).
    int colPos() const { return colPos_; }
    void setColPos(int c);
    int rowPos() const { return rowPos_; }
    int rowCount() const;  // data rows on the screen
    int leftVisible() const { return leftCol_; }   // first scrolled column (1-based)
    int rightVisible() const { return rightCol_; } // last column on screen (1-based)

    // Re-reads the visible rows from the source and draws the whole grid,
    // the current cell in pair 2.  The source ends on the current row.
    void stabilize();
    // Marks everything for re-reading (the next stabilize does it anyway).
    void refreshAll() {}
    // Colours the whole current row (all visible columns) with a pair.
    void colorRow(int pair);
    // Colours the current cell with a pair (2 = highlight, 1 = plain).
    void colorCell(int pair);

    // Movement; return false when nothing moved (top/bottom/edge reached).
    bool up();
    bool down();
    bool pageUp();
    bool pageDown();
    void goTop();
    void goBottom();
    bool left();
    bool right();
    void home();
    void end();
    bool panLeft();
    bool panRight();
    void panHome();
    void panEnd();
    bool hitTop() const { return hitTop_; }
    bool hitBottom() const { return hitBottom_; }

    // The movement keys above; true when the key is one of them.
    bool applyKey(int key);

    // Width a column takes on screen (after measuring).
    int shownWidth(int col0) const;

private:
    void measure();
    void layout();  // chooses the columns shown from leftCol_
    int dataTop() const;
    int headRows() const;
    int footRows() const;
    std::string fit(std::string_view bytes, int width, bool right) const;
    void drawSeparator(int row, const std::string& sep);

    Screen& scr_;
    GridSource& src_;
    int top_, left_, bottom_, right_;
    std::vector<GridColumnSpec> cols_;
    std::vector<int> widths_;
    std::string headSep_, colSep_ = " ", footSep_;
    std::vector<Attr> pairs_{0x07, 0x70};
    int freeze_ = 0;
    int colPos_ = 1, rowPos_ = 1;
    int leftCol_ = 1, rightCol_ = 1;
    std::vector<int> shown_;       // 1-based columns on screen, in order
    std::vector<int> shownX_;      // their screen columns
    int rowsFilled_ = 0;           // data rows with a record at the last draw
    bool measured_ = false;
    bool hitTop_ = false, hitBottom_ = false;
};

}  // namespace st
