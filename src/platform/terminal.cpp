/*
 * Draws frames of cells on a POSIX terminal and reads keys from it. FrameEncoder compares each
 * frame with the last one it encoded and emits cursor moves, colour changes and UTF-8 glyphs only
 * for the cells that changed; PosixTerminal sends that output in one write per frame. The signal
 * handlers share file-scope globals with PosixTerminal: the saved termios, the descriptors, three
 * flags and a wake pipe. Handlers only restore or re-enter raw mode, set a flag and write a byte
 * to the pipe, and readKey() checks the flags to repaint after a resize or resume. open() must run
 * first, because it fills in what restoring needs.
 */
#include "platform/terminal.h"

#include "platform/fdio.h"

#include "base/utf8.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace st {

// ---------------------------------------------------------------- encoder

namespace {

// Maps the DOS colour order (1 blue, 4 red) onto the ANSI order (1 red, 4 blue); for example, DOS
// 1 becomes ANSI 4.
constexpr int kDosToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Example: attr 0x1E gives fg 14 and bg 1, so f = 90 + kDosToAnsi[6] = 93 and b = 40 +
// kDosToAnsi[1] = 44, and the output is ESC[0;93;44m. The leading 0 clears any other rendition
// first.
void appendSgr(std::string& out, std::uint8_t attr) {
    int fg = attr & 15, bg = attr >> 4;
    int f = fg < 8 ? 30 + kDosToAnsi[fg] : 90 + kDosToAnsi[fg - 8];
    int b = bg < 8 ? 40 + kDosToAnsi[bg] : 100 + kDosToAnsi[bg - 8];
    out += "\x1b[0;";
    out += std::to_string(f);
    out += ';';
    out += std::to_string(b);
    out += 'm';
}

// Converts 0-based row and column to the 1-based CUP sequence: (0, 0) becomes ESC[1;1H.
void appendCup(std::string& out, int r, int c) {
    out += "\x1b[";
    out += std::to_string(r + 1);
    out += ';';
    out += std::to_string(c + 1);
    out += 'H';
}

}  // namespace

FrameEncoder::FrameEncoder(const std::array<char32_t, 256>& glyphs) : glyphs_(glyphs) {}

std::string FrameEncoder::encode(const Frame& f) {
    std::string out;
    // Everything is redrawn when no earlier frame is known or the size changed, since last_ cannot
    // be compared cell by cell.
    bool full = !valid_ || last_.rows != f.rows || last_.cols != f.cols;
    int curR = -1, curC = -1;  // where the terminal's cursor is after our writes
    // -1 matches no attribute byte, so the first drawn cell always gets an SGR.
    int attr = -1;
    bool hid = false;
    for (int r = 0; r < f.rows; ++r) {
        for (int c = 0; c < f.cols; ++c) {
            const Cell& cell = f.at(r, c);
            if (!full && cell == last_.at(r, c)) continue;
            if (!hid) {
                out += "\x1b[?25l";  // no flicker of the cursor while drawing
                // The screen is cleared just before the first drawn cell; a full repaint always
                // draws every cell, so it always reaches this point.
                if (full) out += "\x1b[0m\x1b[2J";
                hid = true;
            }
            // A cell right after the previous one on the same row needs no cursor move.
            if (r != curR || c != curC) appendCup(out, r, c);
            if (cell.attr != attr) {
                appendSgr(out, cell.attr);
                attr = cell.attr;
            }
            // Byte 0 is shown as a space instead of glyphs_[0].
            appendUtf8(out, cell.ch == 0 ? U' ' : glyphs_[cell.ch]);
            curR = r;
            curC = c + 1;
            if (curC >= f.cols) curR = -1;  // at the right edge the position is uncertain
        }
    }
    // Drawing any cell hid the cursor, so it must be placed and shown again even if its position
    // did not change.
    bool cursorMoved = !valid_ || hid || f.cursorRow != last_.cursorRow ||
                       f.cursorCol != last_.cursorCol || f.cursorVisible != last_.cursorVisible;
    if (!valid_ || f.insertCursor != last_.insertCursor) {
        // DECSCUSR 2 gives a steady block and 4 a steady underline.
        out += f.insertCursor ? "\x1b[2 q" : "\x1b[4 q";
    }
    if (cursorMoved) {
        if (f.cursorVisible) {
            // The cursor is clamped into the frame: for example, row 30 in a 25-row frame goes to
            // row 24.
            int r = f.cursorRow < 0 ? 0 : (f.cursorRow >= f.rows ? f.rows - 1 : f.cursorRow);
            int c = f.cursorCol < 0 ? 0 : (f.cursorCol >= f.cols ? f.cols - 1 : f.cursorCol);
            appendCup(out, r, c);
            out += "\x1b[?25h";
        } else if (!hid) {
            out += "\x1b[?25l";
        }
    }
    // The copy kept here is the baseline for the next diff.
    last_ = f;
    valid_ = true;
    return out;
}

// ---------------------------------------------------------------- signals

namespace {

// What the signal handlers need to put the terminal back; set by open().
struct termios g_saved;
volatile sig_atomic_t g_active = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;
int g_inFd = 0, g_outFd = 1;
int g_wake[2] = {-1, -1};
// kEnter switches to the alternate screen, turns off autowrap, hides the cursor and clears; kLeave
// undoes each of these and also resets the cursor shape.
const char kEnter[] = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[0m\x1b[2J";
const char kLeave[] = "\x1b[0m\x1b[?25h\x1b[0 q\x1b[?7h\x1b[?1049l";

// The terminal's output: a failed write has nowhere to be reported.
void writeAll(int fd, const char* p, size_t n) { (void)writeFully(fd, p, n); }

// Async-signal-safe: only write() and tcsetattr().
void restoreTerminal() {
    // g_active is cleared before restoring, so a second call, for example from atexit after
    // close(), does nothing.
    if (!g_active) return;
    g_active = 0;
    writeAll(g_outFd, kLeave, sizeof kLeave - 1);
    // TCSAFLUSH also discards input that has not been read yet.
    tcsetattr(g_inFd, TCSAFLUSH, &g_saved);
}

// Builds raw mode from g_saved. With VMIN and VTIME at 0, read() returns at once with whatever is
// available. With ISIG and IXON off, Ctrl+C, Ctrl+Z and Ctrl+S reach the program as bytes.
void enterRaw() {
    struct termios raw = g_saved;
    raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~OPOST;
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(g_inFd, TCSAFLUSH, &raw);
    writeAll(g_outFd, kEnter, sizeof kEnter - 1);
    g_active = 1;
}

// One byte in the non-blocking pipe wakes poll() in pump(); if the pipe is full, the failed write
// is ignored because a wake-up is already pending.
void wake() {
    if (g_wake[1] >= 0) {
        char c = 1;
        ssize_t r = ::write(g_wake[1], &c, 1);
        (void)r;
    }
}

// The terminal is put back before the default action, such as termination or a core dump, runs for
// the re-raised signal.
void onFatal(int sig) {
    restoreTerminal();
    signal(sig, SIG_DFL);
    raise(sig);
}

void onWinch(int) {
    g_resized = 1;
    wake();
}

void onTstp(int) {
    // errno is saved because the handler may interrupt code that is about to read it.
    int saved = errno;
    restoreTerminal();
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);  // stops here until SIGCONT
    errno = saved;
}

// SIGTSTP was switched to SIG_DFL before stopping, so the handler is installed again here; then
// raw mode is re-entered and the flag asks readKey() to repaint.
void onCont(int) {
    int saved = errno;
    struct sigaction sa{};
    sa.sa_handler = onTstp;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTSTP, &sa, nullptr);
    if (!g_active) enterRaw();
    g_continued = 1;
    wake();
    errno = saved;
}

void atExitRestore() { restoreTerminal(); }

void installHandlers() {
    // The handlers and the atexit hook are installed once per process, even when open() runs
    // again.
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction sa{};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = onFatal;
    // SA_RESETHAND makes a repeat of the same signal take its default action.
    sa.sa_flags = SA_RESETHAND;
    for (int s : {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(s, &sa, nullptr);
    sa.sa_flags = 0;
    sa.sa_handler = SIG_IGN;
    sigaction(SIGINT, &sa, nullptr);  // the break key never ends the program
    sigaction(SIGPIPE, &sa, nullptr);
    sa.sa_handler = onWinch;
    sigaction(SIGWINCH, &sa, nullptr);
    sa.sa_handler = onTstp;
    sigaction(SIGTSTP, &sa, nullptr);
    sa.sa_handler = onCont;
    sigaction(SIGCONT, &sa, nullptr);
    std::atexit(atExitRestore);
}

long long monotonicMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

// ---------------------------------------------------------------- PosixTerminal

PosixTerminal::PosixTerminal(const std::array<char32_t, 256>& glyphs,
                             std::function<int(char32_t)> fromUnicode, int inFd, int outFd)
    : enc_(glyphs), dec_(KeyDecoder::Config{std::move(fromUnicode), 30}), in_(inFd), out_(outFd) {}

PosixTerminal::~PosixTerminal() { close(); }

// The output descriptor is asked first and then the input; 80 x 25 is assumed when neither reports
// a width. The pair is (columns, rows).
std::pair<int, int> PosixTerminal::size() const {
    struct winsize ws{};
    if (ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return {ws.ws_col, ws.ws_row};
    if (ioctl(in_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return {ws.ws_col, ws.ws_row};
    return {80, 25};
}

std::string PosixTerminal::tooSmallMessage(int cols, int rows) {
    return "Okno terminala jest za male: potrzeba co najmniej 80 x 25 znakow, jest " +
           std::to_string(cols) + " x " + std::to_string(rows) + ". Powieksz okno.";
}

Status PosixTerminal::open() {
    // Calling open() again while open does nothing.
    if (open_) return Status::Ok();
    if (!isatty(in_)) return Status::Invalid("Program wymaga terminala (wejscie nie jest terminalem).");
    auto [cols, rows] = size();
    // The size is checked before anything on the terminal changes, so a failed open leaves the
    // terminal untouched.
    if (cols < 80 || rows < 25) return Status::Invalid(tooSmallMessage(cols, rows));
    // g_saved is what every restore returns the terminal to.
    if (tcgetattr(in_, &g_saved) != 0)
        return Status::Io(std::string("tcgetattr: ") + std::strerror(errno));
    g_inFd = in_;
    g_outFd = out_;
    // The wake pipe is created once and kept across close() and open(). Non-blocking ends keep
    // both the drain and the writes from signal handlers from waiting; FD_CLOEXEC keeps the pipe
    // out of started programs.
    if (g_wake[0] < 0 && pipe(g_wake) == 0) {
        for (int fd : g_wake) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        for (int fd : g_wake) fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    installHandlers();
    enterRaw();
    open_ = true;
    tooSmall_ = false;
    // The screen was just cleared, so the first present() must repaint every cell.
    enc_.invalidate();
    return Status::Ok();
}

void PosixTerminal::close() {
    if (!open_) return;
    open_ = false;
    restoreTerminal();
}

void PosixTerminal::writeOut(std::string_view bytes) {
    if (bytes.empty()) return;
    if (sink_) {
        sink_(bytes);
        return;
    }
    writeAll(out_, bytes.data(), bytes.size());
}

// While the window is too small, the message replaces the screen, and the encoder is invalidated
// so that the first frame after the window grows repaints everything.
void PosixTerminal::handleResize() {
    g_resized = 0;
    auto [cols, rows] = size();
    bool small = cols < 80 || rows < 25;
    if (small) {
        tooSmall_ = true;
        std::string msg = "\x1b[0m\x1b[2J\x1b[H" + tooSmallMessage(cols, rows);
        writeOut(msg);
        enc_.invalidate();
        return;
    }
    tooSmall_ = false;
    enc_.invalidate();
    if (haveFrame_) writeOut(enc_.encode(last_));
}

void PosixTerminal::present(const Frame& f) {
    // The frame is stored even while the window is too small, so handleResize() can show it once
    // the window grows.
    last_ = f;
    haveFrame_ = true;
    if (g_continued) {
        g_continued = 0;
        enc_.invalidate();
    }
    if (tooSmall_) return;
    writeOut(enc_.encode(f));
}

bool PosixTerminal::pump(int waitMs) {
    struct pollfd fds[2];
    fds[0] = {in_, POLLIN, 0};
    fds[1] = {g_wake[0], POLLIN, 0};
    int n = poll(fds, g_wake[0] >= 0 ? 2 : 1, waitMs);
    if (n <= 0) return false;
    if (g_wake[0] >= 0 && (fds[1].revents & POLLIN)) {
        char buf[64];
        // Drains every wake byte; the loop ends when the non-blocking read finds the pipe empty.
        while (::read(g_wake[0], buf, sizeof buf) > 0) {
        }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        char buf[256];
        ssize_t r = ::read(in_, buf, sizeof buf);
        if (r > 0) {
            dec_.feed(std::string_view(buf, static_cast<size_t>(r)), nowMs());
            return true;
        }
        // End of file or a real error means the terminal is gone. close() restores it first,
        // because _Exit skips the atexit hook.
        if (r == 0 || (r < 0 && errno != EINTR && errno != EAGAIN)) {
            // The terminal is gone (hang-up): nobody can answer any more.
            close();
            std::_Exit(1);
        }
    }
    // Returns true only when input bytes were fed to the decoder.
    return false;
}

int PosixTerminal::readKey(int timeoutMs) {
    long long start = nowMs();
    for (;;) {
        if (g_resized) handleResize();
        if (g_continued) {
            g_continued = 0;
            enc_.invalidate();
            if (haveFrame_ && !tooSmall_) writeOut(enc_.encode(last_));
        }
        dec_.tick(nowMs());
        if (dec_.hasKey()) {
            int k = dec_.takeKey();
            // Keys pressed while the window is too small are dropped, since nothing can be seen.
            if (tooSmall_) continue;  // nothing can be seen: keys are dropped
            return k;
        }
        long long now = nowMs();
        long long dl = dec_.deadline();
        // d is the time until the decoder's own deadline, for example a lone Esc, or -1 when there
        // is none.
        int d = dl < 0 ? -1 : static_cast<int>(dl - now < 0 ? 0 : dl - now);
        int wait = -1;
        if (timeoutMs >= 0) {
            long long left = start + timeoutMs - now;
            if (left <= 0 && dl < 0) return key::None;
            // Time is up but an Esc waits to be told from a sequence: wait
            // for that (at most the short Esc wait), not longer.
            wait = left <= 0 ? d : static_cast<int>(left);
        }
        // The shorter of the caller's time and the decoder's deadline is used.
        if (d >= 0) wait = wait < 0 ? d : std::min(wait, d);
        pump(wait);
        // The call gives up only when time is out, no key is ready and the decoder is not waiting
        // to settle an Esc.
        if (timeoutMs >= 0 && nowMs() >= start + timeoutMs && !dec_.hasKey() &&
            dec_.deadline() < 0)
            return key::None;
    }
}

long long PosixTerminal::nowMs() { return monotonicMs(); }

void PosixTerminal::beep() { writeOut("\a"); }

}  // namespace st
