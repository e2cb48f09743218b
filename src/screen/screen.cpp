/*
 * Implements the screen buffer. Colour strings are parsed into attribute bytes, and every drawing
 * call writes cells into frame_ through cell(), which returns null outside the 25 x 80 grid, so
 * off-screen parts are dropped silently. Writing calls also move the tracked cursor (curRow_,
 * curCol_), which qout uses to find its next line. Nothing reaches the terminal until flush()
 * copies the cursor state into the frame and hands it to present(). Saved regions keep their own
 * coordinates and their cells in row-major order, and restoreAt walks them in that same order.
 */
#include "screen/screen.h"

#include "base/text.h"

#include <algorithm>
#include <cctype>

#include "screen/keyboard.h"

namespace st {

// ---------------------------------------------------------------- colours

namespace {

// Colour specs may carry any white space around their parts.
std::string trimSpace(std::string_view s) { return trim(s, " \t\n\v\f\r"); }

// One side of "fg/bg": letters or a number, "+" / "*" for bright.  Returns
// -1 when it is not a colour; `special` gets 'U', 'I' or 'X' for those.
int parseSide(std::string_view s, char* special) {
    std::string t = trimSpace(s);
    // An empty side counts as black (0), so "W/" and "/B" still parse, with that side black.
    if (t.empty()) return 0;
    bool bright = false;
    std::string core;
    for (char c : t) {
        // A '+' or '*' anywhere in the side makes it bright; every other character is upper-cased,
        // so letters work in either case.
        if (c == '+' || c == '*') {
            bright = true;
        } else {
            core += upperAscii(c);
        }
    }
    int v = -1;
    // A side of only digits is the colour index itself; e.g. "7" is 7 and "7+" is 15.
    if (!core.empty() && std::all_of(core.begin(), core.end(), ::isdigit)) {
        v = std::stoi(core);
        if (v > 15) return -1;
    } else {
        // Letters combine as bits (B is 1, G is 2, R is 4), so "GR" is 6 and "W" is 7. N only
        // marks the side as valid and adds no bit, so "BN" is still blue.
        bool r = false, g = false, b = false, n = false;
        for (char c : core) {
            switch (c) {
                case 'R': r = true; break;
                case 'G': g = true; break;
                case 'B': b = true; break;
                case 'W': r = g = b = true; break;
                case 'N': n = true; break;
                case 'U':
                case 'I':
                case 'X':
                    if (special) *special = c;
                    n = true;
                    break;
                default: return -1;
            }
        }
        // A side with no letter at all, such as a bare "+", is not a colour.
        if (!n && !r && !g && !b) return -1;
        v = (b ? 1 : 0) | (g ? 2 : 0) | (r ? 4 : 0);
    }
    // Bright sets bit 8 after either path, so "GR+" is 14 and "15+" stays 15.
    if (bright) v |= 8;
    return v;
}

}  // namespace

std::optional<Attr> parseColor(std::string_view spec) {
    std::string t = trimSpace(spec);
    if (t.empty()) return std::nullopt;
    auto slash = t.find('/');
    char sf = 0, sb = 0;
    int fg = parseSide(std::string_view(t).substr(0, slash), &sf);
    // Without a slash the whole text is the foreground and the background is black; "W+" gives 15
    // on 0.
    int bg = slash == std::string::npos ? 0 : parseSide(std::string_view(t).substr(slash + 1), &sb);
    if (fg < 0 || bg < 0) return std::nullopt;
    // The special letters override the parsed values. Underline keeps only the foreground's
    // brightness on black, so "U+" gives 9 on 0. Inverse gives 0 on 7 whichever side carries it.
    // Hidden copies the background into the foreground and runs after inverse, so "I/X" ends as 7
    // on 7.
    if (sf == 'U') fg = 1 | (fg & 8), bg = 0;         // underline: blue on black on colour screens
    if (sf == 'I' || sb == 'I') fg = 0, bg = 7;        // inverse
    if (sf == 'X' || sb == 'X') fg = bg;               // hidden
    return makeAttr(fg, bg);
}

ColorSet parseColorSet(std::string_view spec, const ColorSet& base) {
    ColorSet c = base;
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        // The spec is split on every comma and empty parts are kept, so ",N/W" changes only the
        // enhanced colour.
        size_t comma = spec.find(',', start);
        parts.emplace_back(spec.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                             : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    // A part that is missing, empty or not a colour leaves the base value in place.
    auto take = [&](size_t i, Attr& dst) {
        if (i < parts.size())
            if (auto a = parseColor(parts[i])) dst = *a;
    };
    take(0, c.standard);
    take(1, c.enhanced);
    take(2, c.border);
    take(3, c.background);
    // unselected changes only when a fifth part parses; otherwise it stays as in base, and
    // fieldColor falls back to enhanced while it is empty.
    if (parts.size() > 4)
        if (auto a = parseColor(parts[4])) c.unselected = *a;
    return c;
}

// ---------------------------------------------------------------- screen

Screen::Screen(Terminal& term, const CodePage& cp)
    : term_(term), cp_(&cp), kb_(std::make_unique<Keyboard>(*this)) {
    // Blanks the whole buffer in the default colours and puts the cursor at 0,0.
    clear();
}

Screen::~Screen() = default;

void Screen::setColor(std::string_view spec) {
    // A blank spec resets to the defaults. Otherwise the spec is parsed over the defaults, not
    // over the current colours, so any part left out returns to its default.
    if (trimSpace(spec).empty()) {
        colors_ = ColorSet{};
        return;
    }
    colors_ = parseColorSet(spec, ColorSet{});
}

// Returns null for any position outside the grid; every writer checks it, and that is how off-edge
// text gets cut.
Cell* Screen::cell(int r, int c) {
    if (r < 0 || r >= kRows || c < 0 || c >= kCols) return nullptr;
    return &frame_.at(r, c);
}

void Screen::put(int row, int col, std::string_view bytes, Attr attr) {
    int c = col;
    for (unsigned char b : bytes) {
        if (Cell* p = cell(row, c)) *p = Cell{b, attr};
        ++c;
    }
    // The cursor ends just after the text, even past the right edge; e.g. 10 bytes at column 75
    // leave it at column 85.
    curRow_ = row;
    curCol_ = c;
}

void Screen::say(int row, int col, std::string_view utf8) { say(row, col, utf8, colors_.standard); }
void Screen::say(int row, int col, std::string_view utf8, Attr attr) {
    put(row, col, cp_->fromUtf8(utf8), attr);
}
void Screen::sayData(int row, int col, std::string_view bytes) {
    put(row, col, bytes, colors_.standard);
}
void Screen::sayData(int row, int col, std::string_view bytes, Attr attr) {
    put(row, col, bytes, attr);
}
// Parses over the current colours and uses only the standard part, so the spec's first part picks
// the colour; if that part does not parse, the current standard colour is used.
void Screen::sayColor(int row, int col, std::string_view utf8, std::string_view colorSpec) {
    Attr a = parseColorSet(colorSpec, colors_).standard;
    say(row, col, utf8, a);
}

void Screen::putByte(int row, int col, std::uint8_t b, Attr attr) {
    if (Cell* p = cell(row, col)) *p = Cell{b, attr};
}

void Screen::paint(int top, int left, int bottom, int right, Attr attr) {
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            if (Cell* p = cell(r, c)) p->attr = attr;
}

void Screen::qout(std::string_view utf8) {
    // Writes on the row below the cursor. When that would pass the last row, the whole screen
    // scrolls up one line and the text goes on row 24 instead.
    int r = curRow_ + 1;
    if (r >= kRows) {
        scroll(0, 0, kRows - 1, kCols - 1, 1);
        r = kRows - 1;
    }
    say(r, 0, utf8);
}

void Screen::clear() {
    clear(0, 0, kRows - 1, kCols - 1);
    curRow_ = curCol_ = 0;
}

void Screen::clear(int top, int left, int bottom, int right) {
    clear(top, left, bottom, right, colors_.standard);
}

void Screen::clear(int top, int left, int bottom, int right, Attr attr) {
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            if (Cell* p = cell(r, c)) *p = Cell{' ', attr};
    curRow_ = top;
    curCol_ = left;
}

// The rectangle is clipped to the screen first; a zero count or an empty rectangle does nothing.
void Screen::scroll(int top, int left, int bottom, int right, int n) {
    top = std::max(top, 0), left = std::max(left, 0);
    bottom = std::min(bottom, kRows - 1), right = std::min(right, kCols - 1);
    if (top > bottom || left > right || n == 0) return;
    int h = bottom - top + 1;
    Cell blank{' ', colors_.standard};
    // A count equal to or greater than the rectangle's height, in either direction, just blanks
    // it.
    if (n >= h || -n >= h) {
        for (int r = top; r <= bottom; ++r)
            for (int c = left; c <= right; ++c) frame_.at(r, c) = blank;
        return;
    }
    // Scrolling up copies from top to bottom, so each source row is read before it is overwritten;
    // scrolling down runs bottom to top for the same reason. Rows with no source become blank;
    // e.g. rows 0-4 scrolled by 2: row 0 gets row 2, and rows 3 and 4 become blank.
    if (n > 0) {
        for (int r = top; r <= bottom; ++r)
            for (int c = left; c <= right; ++c)
                frame_.at(r, c) = r + n <= bottom ? frame_.at(r + n, c) : blank;
    } else {
        for (int r = bottom; r >= top; --r)
            for (int c = left; c <= right; ++c)
                frame_.at(r, c) = r + n >= top ? frame_.at(r + n, c) : blank;
    }
}

void Screen::box(int top, int left, int bottom, int right, BoxStyle style, bool fill) {
    box(top, left, bottom, right, style, fill, colors_.standard);
}

void Screen::box(int top, int left, int bottom, int right, BoxStyle style, bool fill, Attr attr) {
    // Box-drawing characters through the code page (both code pages have them).
    bool dbl = style == BoxStyle::Double;
    // Box characters are mapped through the code page; a character the page lacks becomes '+'.
    auto b = [&](char32_t u) {
        int v = cp_->fromUnicode(u);
        return static_cast<std::uint8_t>(v < 0 ? '+' : v);
    };
    std::uint8_t tl = b(dbl ? U'╔' : U'┌'), tr = b(dbl ? U'╗' : U'┐');
    std::uint8_t bl = b(dbl ? U'╚' : U'└'), br = b(dbl ? U'╝' : U'┘');
    std::uint8_t h = b(dbl ? U'═' : U'─'), v = b(dbl ? U'║' : U'│');
    // Fill clears only the inside, before the edges are drawn.
    if (fill) clear(top + 1, left + 1, bottom - 1, right - 1, attr);
    for (int c = left + 1; c < right; ++c) {
        putByte(top, c, h, attr);
        putByte(bottom, c, h, attr);
    }
    for (int r = top + 1; r < bottom; ++r) {
        putByte(r, left, v, attr);
        putByte(r, right, v, attr);
    }
    // The edge loops stop one short of each end, so the corners are written only here.
    putByte(top, left, tl, attr);
    putByte(top, right, tr, attr);
    putByte(bottom, left, bl, attr);
    putByte(bottom, right, br, attr);
    // The cursor is left on the first cell inside the box.
    curRow_ = top + 1;
    curCol_ = left + 1;
}

void Screen::hline(int row, int left, int right, Attr attr) {
    int v = cp_->fromUnicode(U'─');
    for (int c = left; c <= right; ++c) putByte(row, c, static_cast<std::uint8_t>(v), attr);
}

Region Screen::save(int top, int left, int bottom, int right) const {
    Region r;
    r.top = top, r.left = left, r.bottom = bottom, r.right = right;
    // Cells outside the screen are saved as default Cells, so the vector always holds width times
    // height entries in row-major order, which restoreAt relies on.
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            if (y >= 0 && y < kRows && x >= 0 && x < kCols)
                r.cells.push_back(frame_.at(y, x));
            else
                r.cells.push_back(Cell{});
        }
    return r;
}

void Screen::restore(const Region& r) { restoreAt(r, r.top, r.left); }

// Places the saved cells with their top-left at top,left and skips any that land off screen. A
// default Region has width 0 and restores nothing.
void Screen::restoreAt(const Region& r, int top, int left) {
    int w = r.right - r.left + 1;
    if (w <= 0) return;
    size_t i = 0;
    for (int y = 0; y <= r.bottom - r.top; ++y)
        for (int x = 0; x < w; ++x, ++i)
            if (Cell* p = cell(top + y, left + x)) *p = r.cells[i];
}

std::uint8_t Screen::byteAt(int row, int col) const {
    if (row < 0 || row >= kRows || col < 0 || col >= kCols) return 0;
    return frame_.at(row, col).ch;
}

Attr Screen::attrAt(int row, int col) const {
    if (row < 0 || row >= kRows || col < 0 || col >= kCols) return 0;
    return frame_.at(row, col).attr;
}

std::string Screen::dataText(int row, int col, int len) const {
    std::string s;
    // Stops at the right edge, so the result can be shorter than len.
    for (int c = col; c < col + len && c < kCols; ++c) s += static_cast<char>(byteAt(row, c));
    return s;
}

std::string Screen::text(int row) const { return text(row, 0, kCols); }

std::string Screen::text(int row, int col, int len) const {
    return cp_->toUtf8(dataText(row, col, len));
}

std::string Screen::dump() const {
    std::string s;
    for (int r = 0; r < kRows; ++r) s += text(r) + "\n";
    return s;
}

// Cursor position, visibility and insert shape are copied into the frame just before present, so
// calls made between flushes only change what the next flush shows.
void Screen::flush() {
    frame_.cursorRow = curRow_;
    frame_.cursorCol = curCol_;
    frame_.cursorVisible = cursorOn_;
    frame_.insertCursor = insert_;
    term_.present(frame_);
}

}  // namespace st
