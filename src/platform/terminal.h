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
//   HeadlessTerminal  for tests: keys come from a queue (optionally at given
//                   moments of a virtual clock), frames are kept in memory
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

// Keys from a queue, frames kept in memory, time on a virtual clock that
// waits advance (so tests of 1-second messages run instantly).
class HeadlessTerminal : public Terminal {
public:
    HeadlessTerminal() = default;
    // Queue keys that are already there when the program next reads.
    void feed(int key);
    void feed(std::initializer_list<int> keys);
    // Queue ASCII/UTF-8-free text as character keys (each byte one key).
    void type(std::string_view bytes);
    // Queue a key that arrives `afterMs` after the previous queued key (or
    // after now when the queue is empty).
    void feedAfter(long long afterMs, int key);
    // Queue keys as a person types them, `gapMs` apart.  Keys queued with
    // feed() count as typed ahead: code that clears the keyboard buffer (the
    // calculator, the viewer's redraw) drops them, as it would on a real
    // terminal; keys queued here arrive after such a clear.
    void feedTyped(std::initializer_list<int> keys, long long gapMs = 10);
    // Queue raw terminal input bytes: they go through the key decoder as a
    // real terminal's bytes would (arriving at once).
    void feedBytes(std::string_view bytes, const KeyDecoder::Config& cfg);
    bool empty() const { return keys_.empty(); }
    std::size_t pending() const { return keys_.size(); }

    void present(const Frame& f) override;
    // Returns the next key whose arrival is within the wait, advancing the
    // clock to its arrival; otherwise advances the clock by the wait and
    // returns key::None.  A wait without limit on an empty queue is a test
    // that ran out of keys: it throws std::runtime_error.
    int readKey(int timeoutMs) override;
    long long nowMs() override { return now_; }
    void beep() override { ++beeps_; }

    const Frame& lastFrame() const { return frame_; }
    int frames() const { return frames_; }
    int beeps() const { return beeps_; }
    void advance(long long ms) { now_ += ms; }

private:
    struct Timed {
        long long at;
        int key;
    };
    std::deque<Timed> keys_;
    long long now_ = 0;
    Frame frame_;
    int frames_ = 0;
    int beeps_ = 0;
};

}  // namespace st
