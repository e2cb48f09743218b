/*
 * Shows records from a GridSource in a rectangle of the screen, with optional heading and footing
 * rows, separator lines and column lines. measure() fixes each column's width once; layout()
 * chooses the columns that fit, with frozen columns first and then a scrolling run starting at
 * leftCol_. Navigation methods only move the source record and the 1-based rowPos_ and colPos_
 * cursor; stabilize() repaints everything from that state. To do this it reads the rows around the
 * current record and then returns the source to that record.
 */
#include "screen/grid.h"

#include <algorithm>

#include "platform/keys.h"

namespace st {

Grid::Grid(Screen& scr, GridSource& src, int top, int left, int bottom, int right)
    : scr_(scr), src_(src), top_(top), left_(left), bottom_(bottom), right_(right) {}

void Grid::addColumn(std::string_view heading, int width, bool rightAlign) {
    GridColumnSpec s;
    s.heading = std::string(heading);
    s.width = width;
    s.rightAlign = rightAlign;
    addColumn(s);
}

void Grid::addColumn(const GridColumnSpec& spec) {
    cols_.push_back(spec);
    // Clearing measured_ makes the next layout re-measure every column.
    measured_ = false;
}

// Takes comma-separated colour specs; a spec that does not parse gets a fixed default. A fixed
// second entry is added when fewer than two are given, because pair 2 highlights the current cell.
void Grid::setColors(std::string_view colorSet) {
    pairs_.clear();
    size_t start = 0;
    for (;;) {
        size_t comma = colorSet.find(',', start);
        std::string_view part =
            colorSet.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        pairs_.push_back(parseColor(part).value_or(0x07));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (pairs_.size() < 2) pairs_.push_back(0x70);
}

// Pairs are 1-based; an out-of-range pair falls back to the first entry.
Attr Grid::pairAttr(int pair) const {
    if (pair < 1 || pair > static_cast<int>(pairs_.size())) return pairs_[0];
    return pairs_[static_cast<size_t>(pair - 1)];
}

void Grid::setColPos(int c) {
    colPos_ = std::clamp(c, 1, std::max(1, columnCount()));
}

// One row when any column has a heading, plus one when a heading separator is set. footRows counts
// the footings the same way.
int Grid::headRows() const {
    bool any = std::any_of(cols_.begin(), cols_.end(), [](const auto& c) { return !c.heading.empty(); });
    return (any ? 1 : 0) + (headSep_.empty() ? 0 : 1);
}

int Grid::footRows() const {
    bool any = std::any_of(cols_.begin(), cols_.end(), [](const auto& c) { return !c.footing.empty(); });
    return (any ? 1 : 0) + (footSep_.empty() ? 0 : 1);
}

int Grid::dataTop() const { return top_ + headRows(); }

// Example: top 2 and bottom 20 span 19 rows; with a heading, its separator and one footing row, 16
// data rows remain.
int Grid::rowCount() const { return std::max(0, bottom_ - top_ + 1 - headRows() - footRows()); }

int Grid::shownWidth(int col0) const {
    if (col0 < 0 || col0 >= static_cast<int>(widths_.size())) return 0;
    return widths_[static_cast<size_t>(col0)];
}

// A width of 0 or less means automatic: the widest of the heading, the footing and the source's
// width hint. When the hint is negative and the source is not empty, the current record's cell
// length is used instead. Every width is at least 1 and at most the window width.
void Grid::measure() {
    if (measured_ && widths_.size() == cols_.size()) return;
    const CodePage& cp = scr_.codePage();
    widths_.assign(cols_.size(), 1);
    bool empty = src_.empty();
    for (size_t i = 0; i < cols_.size(); ++i) {
        int w = cols_[i].width;
        if (w <= 0) {
            w = std::max(static_cast<int>(cp.fromUtf8(cols_[i].heading).size()),
                         static_cast<int>(cp.fromUtf8(cols_[i].footing).size()));
            int d = src_.columnWidth(static_cast<int>(i));
            if (d < 0 && !empty) d = static_cast<int>(src_.cell(static_cast<int>(i)).size());
            w = std::max({w, d, 1});
        }
        widths_[i] = std::min(w, right_ - left_ + 1);
    }
    measured_ = true;
}

// leftCol_ never points into the frozen columns. If the cursor column lies left of the scrolling
// run, the run starts there. If it lies to the right, leftCol_ advances one column at a time until
// it is shown.
void Grid::layout() {
    measure();
    const int n = columnCount();
    const int avail = right_ - left_ + 1;
    const int sepW = static_cast<int>(scr_.codePage().fromUtf8(colSep_).size());
    int frozen = std::min(freeze_, n);
    if (leftCol_ <= frozen) leftCol_ = frozen + 1;
    if (colPos_ > frozen && colPos_ < leftCol_) leftCol_ = colPos_;
    auto build = [&]() {
        shown_.clear();
        shownX_.clear();
        int x = left_;
        auto tryAdd = [&](int c) {
            int w = widths_[static_cast<size_t>(c - 1)];
            int need = (shown_.empty() ? 0 : sepW) + w;
            // The first column is always placed even if it overflows, so a layout never ends up
            // empty.
            if (x - left_ + need > avail && !shown_.empty()) return false;
            if (!shown_.empty()) x += sepW;
            shown_.push_back(c);
            shownX_.push_back(x);
            x += w;
            return true;
        };
        // If the frozen columns alone do not fit, no scrolling column is shown.
        for (int c = 1; c <= frozen; ++c)
            if (!tryAdd(c)) return;
        for (int c = leftCol_; c <= n; ++c)
            if (!tryAdd(c)) break;
    };
    build();
    while (colPos_ > frozen && std::find(shown_.begin(), shown_.end(), colPos_) == shown_.end() &&
           leftCol_ < colPos_) {
        ++leftCol_;
        build();
    }
    rightCol_ = shown_.empty() ? leftCol_ : shown_.back();
}

// Cuts to the given width, then pads; right alignment pads on the left. Example: "42" at width 5
// right-aligned gives "   42".
std::string Grid::fit(std::string_view bytes, int width, bool right) const {
    std::string s(bytes.substr(0, static_cast<size_t>(std::max(width, 0))));
    if (static_cast<int>(s.size()) < width) {
        if (right)
            s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
        else
            s.resize(static_cast<size_t>(width), ' ');
    }
    return s;
}

// The line is filled with the separator's last character. At each column boundary its leading
// characters overwrite the fill. Example: "+-" with a one-byte column separator gives dashes with
// "+" where the column lines cross.
void Grid::drawSeparator(int row, const std::string& sepUtf8) {
    std::string sep = scr_.codePage().fromUtf8(sepUtf8);
    if (sep.empty()) return;
    Attr a = pairAttr(1);
    char fill = sep.back();
    std::string line(static_cast<size_t>(right_ - left_ + 1), fill);
    const int sepW = static_cast<int>(scr_.codePage().fromUtf8(colSep_).size());
    // Where a column line crosses: the separator's leading characters.
    for (size_t i = 1; i < shownX_.size(); ++i) {
        int x = shownX_[i] - sepW - left_;
        for (int k = 0; k < sepW && k < static_cast<int>(sep.size()) - 1; ++k)
            if (x + k >= 0 && x + k < static_cast<int>(line.size())) line[static_cast<size_t>(x + k)] = sep[static_cast<size_t>(k)];
        if (sep.size() == 1 && x >= 0 && x < static_cast<int>(line.size())) line[static_cast<size_t>(x)] = sep[0];
    }
    scr_.sayData(row, left_, line, a);
}

void Grid::stabilize() {
    layout();
    const CodePage& cp = scr_.codePage();
    const Attr a = pairAttr(1);
    const std::string sep = cp.fromUtf8(colSep_);
    const int rows = rowCount();
    int r = top_;
    // Headings
    bool anyHead = std::any_of(cols_.begin(), cols_.end(), [](const auto& c) { return !c.heading.empty(); });
    if (anyHead) {
        scr_.clear(r, left_, r, right_, a);
        for (size_t i = 0; i < shown_.size(); ++i) {
            const auto& c = cols_[static_cast<size_t>(shown_[i] - 1)];
            scr_.sayData(r, shownX_[i], fit(cp.fromUtf8(c.heading), widths_[static_cast<size_t>(shown_[i] - 1)], c.rightAlign), a);
        }
        ++r;
    }
    if (!headSep_.empty()) drawSeparator(r++, headSep_);

    // Data rows: re-read from the source around the current row.
    const int first = r;
    rowsFilled_ = 0;
    hitTop_ = hitBottom_ = false;
    scr_.clear(first, left_, first + rows - 1, right_, a);
    if (rows > 0 && !src_.empty()) {
        // Steps back rowPos_-1 records to the record on the top data row. Example: rowPos_ 5 with
        // only 2 records before it moves the current row up to 3.
        long id = src_.rowId();
        long back = -src_.skip(-(rowPos_ - 1));
        if (back < rowPos_ - 1) rowPos_ = static_cast<int>(back) + 1;
        for (int i = 0; i < rows; ++i) {
            for (size_t k = 0; k < shown_.size(); ++k) {
                int c = shown_[k] - 1;
                if (k > 0) scr_.sayData(first + i, shownX_[k] - static_cast<int>(sep.size()), sep, a);
                scr_.sayData(first + i, shownX_[k], fit(src_.cell(c), widths_[static_cast<size_t>(c)], cols_[static_cast<size_t>(c)].rightAlign), a);
            }
            rowsFilled_ = i + 1;
            // Rows stop early once the source cannot advance. No skip is attempted after the last
            // screen row.
            if (i + 1 < rows && src_.skip(1) == 0) break;
        }
        // The source returns to the record it was on, so drawing never moves the current record.
        src_.goTo(id);
        if (rowPos_ > rowsFilled_) rowPos_ = std::max(1, rowsFilled_);
    } else {
        rowPos_ = 1;
    }
    r = first + rows;
    // Column lines run down the empty rows too.
    for (int i = rowsFilled_; i < rows; ++i)
        for (size_t k = 1; k < shown_.size(); ++k)
            scr_.sayData(first + i, shownX_[k] - static_cast<int>(sep.size()), sep, a);
    if (!footSep_.empty()) drawSeparator(r++, footSep_);
    bool anyFoot = std::any_of(cols_.begin(), cols_.end(), [](const auto& c) { return !c.footing.empty(); });
    if (anyFoot && r <= bottom_) {
        scr_.clear(r, left_, r, right_, a);
        for (size_t i = 0; i < shown_.size(); ++i) {
            const auto& c = cols_[static_cast<size_t>(shown_[i] - 1)];
            scr_.sayData(r, shownX_[i], fit(cp.fromUtf8(c.footing), widths_[static_cast<size_t>(shown_[i] - 1)], c.rightAlign), a);
        }
    }
    // The current cell is painted with pair 2 and gets the cursor.
    if (!src_.empty()) colorCell(2);
}

void Grid::colorRow(int pair) {
    if (src_.empty() || rowCount() == 0) return;
    int row = dataTop() + rowPos_ - 1;
    Attr a = pairAttr(pair);
    for (size_t k = 0; k < shown_.size(); ++k) {
        int w = widths_[static_cast<size_t>(shown_[k] - 1)];
        scr_.paint(row, shownX_[k], row, shownX_[k] + w - 1, a);
    }
}

// Does nothing when the current column is scrolled out of view.
void Grid::colorCell(int pair) {
    if (src_.empty() || rowCount() == 0) return;
    int row = dataTop() + rowPos_ - 1;
    for (size_t k = 0; k < shown_.size(); ++k) {
        if (shown_[k] != colPos_) continue;
        int w = widths_[static_cast<size_t>(shown_[k] - 1)];
        scr_.paint(row, shownX_[k], row, shownX_[k] + w - 1, pairAttr(pair));
        scr_.setCursor(row, shownX_[k]);
    }
}

// The cursor row grows until the last data row and then stays, so the next stabilize scrolls the
// window. hitBottom_ records a move that failed.
bool Grid::down() {
    if (src_.empty() || src_.skip(1) == 0) {
        hitBottom_ = true;
        return false;
    }
    if (rowPos_ < rowCount()) ++rowPos_;
    return true;
}

bool Grid::up() {
    if (src_.empty() || src_.skip(-1) == 0) {
        hitTop_ = true;
        return false;
    }
    if (rowPos_ > 1) --rowPos_;
    return true;
}

// When fewer than a page of records remain, the cursor goes to the last screen row. Example:
// rowCount 10 with 4 records moved sets rowPos_ to 10; stabilize then fills the rows above.
bool Grid::pageDown() {
    if (src_.empty()) return false;
    long n = src_.skip(rowCount());
    if (n == 0) {
        hitBottom_ = true;
        return false;
    }
    if (n < rowCount()) rowPos_ = rowCount();
    return true;
}

bool Grid::pageUp() {
    if (src_.empty()) return false;
    // skip returns a negative count for backward moves, so it is negated here.
    long n = -src_.skip(-rowCount());
    if (n == 0) {
        hitTop_ = true;
        return false;
    }
    if (n < rowCount()) rowPos_ = 1;
    return true;
}

void Grid::goTop() {
    src_.goTop();
    rowPos_ = 1;
}

void Grid::goBottom() {
    src_.goBottom();
    rowPos_ = std::max(1, rowCount());
}

bool Grid::left() {
    if (colPos_ <= 1) return false;
    --colPos_;
    layout();
    return true;
}

bool Grid::right() {
    if (colPos_ >= columnCount()) return false;
    ++colPos_;
    layout();
    return true;
}

// Home and End jump to the first and last columns currently on screen, which may be frozen.
void Grid::home() {
    layout();
    if (!shown_.empty()) colPos_ = shown_.front();
}

void Grid::end() {
    layout();
    if (!shown_.empty()) colPos_ = shown_.back();
}

// The cursor column is set to leftCol_ for one layout, so layout does not scroll right again to
// reach the old cursor column. Afterwards the cursor is pulled back into view if it now lies
// beyond rightCol_.
bool Grid::panLeft() {
    layout();
    if (leftCol_ <= std::min(freeze_, columnCount()) + 1) return false;
    --leftCol_;
    int savedPos = colPos_;
    colPos_ = leftCol_;  // keep the scrolled-in column visible while laying out
    layout();
    colPos_ = savedPos;
    if (colPos_ > freeze_ && colPos_ > rightCol_) colPos_ = rightCol_;
    layout();
    return true;
}

// Fails when the last column is already shown. A cursor that scrolls off the left moves to the new
// first scrolling column.
bool Grid::panRight() {
    layout();
    if (rightCol_ >= columnCount()) return false;
    ++leftCol_;
    if (colPos_ > freeze_ && colPos_ < leftCol_) colPos_ = leftCol_;
    layout();
    return true;
}

void Grid::panHome() {
    colPos_ = 1;
    leftCol_ = freeze_ + 1;
    layout();
}

void Grid::panEnd() {
    colPos_ = std::max(1, columnCount());
    layout();
}

// Returns true for every key it handles, even when the move fails. Nothing is redrawn here.
bool Grid::applyKey(int k) {
    switch (k) {
        case key::Up: up(); return true;
        case key::Down: down(); return true;
        case key::PgUp: pageUp(); return true;
        case key::PgDn: pageDown(); return true;
        case key::CtrlPgUp: goTop(); return true;
        case key::CtrlPgDn: goBottom(); return true;
        case key::Left: left(); return true;
        case key::Right: right(); return true;
        case key::Home: home(); return true;
        case key::End: end(); return true;
        case key::CtrlLeft: panLeft(); return true;
        case key::CtrlRight: panRight(); return true;
        case key::CtrlHome: panHome(); return true;
        case key::CtrlEnd: panEnd(); return true;
        default: return false;
    }
}

}  // namespace st
