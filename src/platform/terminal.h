// The terminal: the only code that talks to the real console.
//
// The screen layer (screen/screen.h) keeps an 80 x 25 buffer of cells; a cell
// is a data byte (code page 852 or Mazovia) and a DOS-style colour attribute
// (foreground 0-15 in the low nibble, background 0-15 in the high nibble:
// 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 grey, +8
// bright).  The terminal shows a frame of such cells and reads keys.
//
//   Terminal        the interface the screen layer uses
//   PosixTerminal   a real terminal: raw mode, alternate screen, 16 colours,
//                   UTF-8 output of the data bytes, only changed cells are
//                   written (one write per frame), keys decoded by KeyDecoder
//   HeadlessTerminal  for tests and benchmarks (platform/headless_terminal.h)
//
// Restoring the terminal: PosixTerminal::open() installs handlers so that the
// terminal is put back (cooked mode, normal screen, cursor shown, colours
// reset) on every way out: close(), the destructor, exit(), and the signals
// SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT (after
// restoring, the signal's default action runs).  SIGINT is ignored and
// Ctrl+C arrives as an ordinary key (code 3): the break key never ends the
// program.  SIGTSTP/SIGCONT leave and re-enter raw mode and repaint.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "platform/keydecode.h"

namespace st {

struct Cell {
    std::uint8_t ch = ' ';     // data byte
    std::uint8_t attr = 0x07;  // fg | bg << 4
    bool operator==(const Cell&) const = default;
};

// One picture of the whole screen as the terminal should show it.
struct Frame {
    int rows = 25, cols = 80;
    std::vector<Cell> cells = std::vector<Cell>(25 * 80);  // row-major
    int cursorRow = 0, cursorCol = 0;
    bool cursorVisible = false;
    bool insertCursor = false;  // block cursor (insert mode) instead of underline
    const Cell& at(int r, int c) const { return cells[r * cols + c]; }
    Cell& at(int r, int c) { return cells[r * cols + c]; }
};

// Turns frames into terminal output: the escape sequences and UTF-8 text that
// change what the terminal shows from the previous frame to the next one.
// Pure (no I/O): given the same frames it gives the same bytes.
class FrameEncoder {
public:
    // `glyphs[b]` is the character shown for data byte b.
    explicit FrameEncoder(const std::array<char32_t, 256>& glyphs);
    // Bytes that bring the terminal from the last encoded frame to `f`; empty
    // when nothing visible changed.  The first call (and the first after
    // invalidate()) repaints every cell.
    std::string encode(const Frame& f);
    // Forget what the terminal shows (after a resize, a suspend, a message
    // drawn over it): the next encode() repaints everything.
    void invalidate() { valid_ = false; }

private:
    const std::array<char32_t, 256>& glyphs_;
    Frame last_;
    bool valid_ = false;
};

class Terminal {
public:
    virtual ~Terminal() = default;
    // Shows `f`; writes nothing when nothing changed since the last frame.
    virtual void present(const Frame& f) = 0;
    // Waits up to `timeoutMs` milliseconds (-1: without limit, 0: only look)
    // for a key and returns it, or key::None when the time ran out.
    virtual int readKey(int timeoutMs) = 0;
    // Milliseconds on the terminal's clock (a real monotonic clock, or the
    // virtual clock of the headless terminal).  Timed waits measure with it.
    virtual long long nowMs() = 0;
    virtual void beep() {}
};

class PosixTerminal : public Terminal {
public:
    // `glyphs`: the character shown for each data byte; `fromUnicode`: the data
    // byte of a typed character (-1: not in the code page, ignored).
    PosixTerminal(const std::array<char32_t, 256>& glyphs, std::function<int(char32_t)> fromUnicode,
                  int inFd = 0, int outFd = 1);
    ~PosixTerminal() override;

    // Raw mode, alternate screen, no line wrap, signal handlers.  Fails with a
    // clear message (in Polish, for the user) when the input is not a
    // terminal or the window is smaller than 80 x 25.  While the program runs,
    // a window made smaller shows that message until it is made large again.
    Status open();
    // Puts the terminal back as it was.  Safe to call more than once.
    void close();

    void present(const Frame& f) override;
    int readKey(int timeoutMs) override;
    long long nowMs() override;
    void beep() override;

    // Current window size (columns, rows).
    std::pair<int, int> size() const;
    // The message shown while the window is too small.
    static std::string tooSmallMessage(int cols, int rows);

    // For tests: where output goes instead of write(outFd) (each call is one
    // write of one frame).
    void setOutputSink(std::function<void(std::string_view)> sink) { sink_ = std::move(sink); }

private:
    void writeOut(std::string_view bytes);
    void handleResize();
    bool pump(int waitMs);  // reads available bytes into the decoder

    FrameEncoder enc_;
    KeyDecoder dec_;
    int in_, out_;
    bool open_ = false;
    Frame last_;
    bool haveFrame_ = false;
    bool tooSmall_ = false;
    std::deque<int> pending_;
    std::function<void(std::string_view)> sink_;
};

}  // namespace st
