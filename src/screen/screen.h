// The 80 x 25 text screen: a buffer of cells (data byte + colour), the
// current colour, the cursor, frames, saved regions.  Drawing only changes
// the buffer; flush() shows it on the terminal (only what changed).  The
// keyboard flushes before every wait, so callers rarely need flush().
//
// Coordinates are rows 0-24 and columns 0-79.  Writes that run past the right
// edge are cut; rows outside the screen are ignored (a box whose lower edge is
// row 25 simply loses that edge).
//
// Colour strings, as the screens write them:
//   "W+/B"          foreground/background; letters N black, B blue, G green,
//                   BG (or GB) cyan, R red, RB (BR) magenta, GR (RG) brown,
//                   W grey; "+" bright (brown+ = yellow, grey+ = white);
//                   "*" after a background letter makes it bright too;
//                   "X" hidden (foreground = background); "U" underline and
//                   "I" inverse are the monochrome forms (U = blue on black,
//                   I = black on grey).
//   "0/7", "7+/0"   numbers 0-15 work the same way (0 black ... 7 grey, 8-15
//                   bright, or "+" after the number).
//   "W"             foreground only: background black.
//   "B+/W,W+/B"     a colour set: standard, enhanced, border, background,
//                   unselected.  Standard draws text (say, labels, menu items);
//                   enhanced draws the active input field and the menu bar;
//                   unselected draws the other input fields (enhanced when
//                   not given).  A missing or empty part keeps the default.
// setColor("") restores the defaults ("W/N,N/W,N,N,N/W").
//
// Text comes in two kinds: say() takes UTF-8 (the program's own messages),
// sayData() takes data bytes (values read from tables).
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal.h"
#include "text/codepage.h"

namespace st {

class Keyboard;

// A colour attribute: foreground | background << 4.
using Attr = std::uint8_t;
constexpr Attr makeAttr(int fg, int bg) { return static_cast<Attr>((fg & 15) | (bg & 15) << 4); }

struct ColorSet {
    Attr standard = 0x07;    // W/N
    Attr enhanced = 0x70;    // N/W
    Attr border = 0x00;
    Attr background = 0x00;
    std::optional<Attr> unselected;  // defaults to enhanced
    Attr fieldColor() const { return unselected.value_or(enhanced); }
    bool operator==(const ColorSet&) const = default;
};

// One colour ("W+/B"); nullopt when the text is not a colour.
std::optional<Attr> parseColor(std::string_view spec);
// A colour set; parts that do not parse keep the value of `base`.
ColorSet parseColorSet(std::string_view spec, const ColorSet& base = ColorSet{});

enum class BoxStyle { Single, Double };

// A saved rectangle of cells; restore() puts it back where it came from (or,
// with restoreAt, somewhere else).
struct Region {
    int top = 0, left = 0, bottom = -1, right = -1;
    std::vector<Cell> cells;
    bool empty() const { return cells.empty(); }
};

class Screen {
public:
    static constexpr int kRows = 25, kCols = 80;

    Screen(Terminal& term, const CodePage& cp);
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    Terminal& terminal() { return term_; }
    Keyboard& keyboard() { return *kb_; }
    const CodePage& codePage() const { return *cp_; }
    void setCodePage(const CodePage& cp) { cp_ = &cp; }

    // Colour
    void setColor(std::string_view spec);      // colour set string, "" = defaults
    void setColorSet(const ColorSet& c) { colors_ = c; }
    const ColorSet& colorSet() const { return colors_; }
    Attr standard() const { return colors_.standard; }
    // On a monochrome display the screens choose other colours (their
    // "monochrome" forms).  This console is always a colour one; tests may
    // switch it.
    bool isColor() const { return color_; }
    void setIsColor(bool c) { color_ = c; }

    // Writing.  `say*` write in the standard colour (or `attr`) and leave the
    // cursor after the text.
    void say(int row, int col, std::string_view utf8);
    void say(int row, int col, std::string_view utf8, Attr attr);
    void sayData(int row, int col, std::string_view bytes);
    void sayData(int row, int col, std::string_view bytes, Attr attr);
    void sayColor(int row, int col, std::string_view utf8, std::string_view colorSpec);
    void putByte(int row, int col, std::uint8_t b, Attr attr);
    // Changes the colour of cells without touching their characters.
    void paint(int top, int left, int bottom, int right, Attr attr);
    // Writes on the next line (row after the cursor, column 0), scrolling the
    // screen up when the cursor is on the last row.
    void qout(std::string_view utf8);

    // Clearing: blanks in the standard colour (or `attr`).
    void clear();                                      // whole screen, cursor to 0,0
    void clear(int top, int left, int bottom, int right);
    void clear(int top, int left, int bottom, int right, Attr attr);
    // Scrolls the rectangle up by n lines (down when n < 0), blank lines in
    // the standard colour.
    void scroll(int top, int left, int bottom, int right, int n);

    // Frames: single or double line, in the standard colour (or `attr`); with
    // `fill` the inside is cleared as well.
    void box(int top, int left, int bottom, int right, BoxStyle style, bool fill = false);
    void box(int top, int left, int bottom, int right, BoxStyle style, bool fill, Attr attr);
    // Horizontal line of the single kind from col `left` to `right`.
    void hline(int row, int left, int right, Attr attr);

    // Saving and restoring rectangles (any size, the whole screen included).
    Region save(int top, int left, int bottom, int right) const;
    Region saveAll() const { return save(0, 0, kRows - 1, kCols - 1); }
    void restore(const Region& r);
    void restoreAt(const Region& r, int top, int left);

    // Cursor
    void setCursor(int row, int col) { curRow_ = row; curCol_ = col; }
    int row() const { return curRow_; }
    int col() const { return curCol_; }
    void showCursor(bool on) { cursorOn_ = on; }
    bool cursorShown() const { return cursorOn_; }
    // Insert mode of input fields (the cursor shape shows it).  Forms start
    // in insert mode.
    bool insertMode() const { return insert_; }
    void setInsertMode(bool on) { insert_ = on; }

    // Reading the buffer (tests, the calculator's tape, the viewer).
    std::uint8_t byteAt(int row, int col) const;
    Attr attrAt(int row, int col) const;
    std::string dataText(int row, int col, int len) const;  // data bytes
    std::string text(int row) const;                         // row as UTF-8
    std::string text(int row, int col, int len) const;       // part of a row as UTF-8
    std::string dump() const;                                // all rows, '\n' after each

    // Shows the buffer on the terminal (only what changed).
    void flush();
    void beep() { term_.beep(); }

private:
    Cell* cell(int r, int c);
    void put(int row, int col, std::string_view bytes, Attr attr);

    Terminal& term_;
    const CodePage* cp_;
    std::unique_ptr<Keyboard> kb_;
    Frame frame_;
    ColorSet colors_;
    bool color_ = true;
    int curRow_ = 0, curCol_ = 0;
    bool cursorOn_ = false;
    bool insert_ = true;
};

// Saves and restores the current colour set and cursor position (and cursor
// visibility) over a scope: the "remember colour, put it back" of every
// window.
class ColorGuard {
public:
    explicit ColorGuard(Screen& s)
        : s_(s), c_(s.colorSet()), r_(s.row()), col_(s.col()), vis_(s.cursorShown()) {}
    ~ColorGuard() {
        s_.setColorSet(c_);
        s_.setCursor(r_, col_);
        if (restoreVisibility_) s_.showCursor(vis_);
    }
    // Also put the cursor's visibility back (off by default: most windows
    // leave the cursor shape as they found it but some show it on purpose).
    void alsoVisibility() { restoreVisibility_ = true; }

private:
    Screen& s_;
    ColorSet c_;
    int r_, col_;
    bool vis_;
    bool restoreVisibility_ = false;
};

}  // namespace st
