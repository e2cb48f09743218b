/*
 * Tests the terminal layer. FrameEncoder compares a 25 x 80 Frame of cells with the last one it
 * sent and writes only the difference as escape output. PosixTerminal puts a real tty into raw
 * mode and the alternate screen, checks its size, restores it on signals and on close, and reads
 * keys through the decoder. HeadlessTerminal hands out queued keys on a virtual clock. The
 * real-terminal tests use a pseudo-terminal pair: the terminal works on the slave end and the test
 * reads its output from the master end.
 */
#include "platform/headless_terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "text/codepage.h"

namespace st {
namespace {

// Code page 852 glyphs that the encoder uses to write each cell byte as UTF-8.
const std::array<char32_t, 256>& glyphs() { return CodePage::cp852().glyphs(); }

Frame blankFrame() { return Frame{}; }

TEST(FrameEncoder, UnchangedScreenWritesNothing) {
    FrameEncoder enc(glyphs());
    Frame f = blankFrame();
    // The first frame has nothing before it to compare with, so all of it is painted. An identical
    // frame after that gives empty output.
    EXPECT_FALSE(enc.encode(f).empty());  // first frame: full paint
    EXPECT_TRUE(enc.encode(f).empty());
    EXPECT_TRUE(enc.encode(f).empty());
}

TEST(FrameEncoder, OnlyChangedCellsAreWritten) {
    FrameEncoder enc(glyphs());
    Frame f = blankFrame();
    enc.encode(f);
    f.at(4, 10) = Cell{0xA5, 0x1F};  // "ą" bright white on blue
    std::string out = enc.encode(f);
    // Cell row 4, column 10 counts from 0, while terminal positions count from 1, hence 5;11. The
    // output size below 40 bytes shows that only that cell was written.
    EXPECT_NE(out.find("\x1b[5;11H"), std::string::npos);
    EXPECT_NE(out.find("\x1b[0;97;44m"), std::string::npos);
    EXPECT_NE(out.find("ą"), std::string::npos);
    EXPECT_LT(out.size(), 40u);
}

TEST(FrameEncoder, FullRepaintShowsFramesAndLetters) {
    FrameEncoder enc(glyphs());
    Frame f = blankFrame();
    std::string box = CodePage::cp852().fromUtf8("╔═╗ Łódź ┌─┐");
    for (size_t i = 0; i < box.size(); ++i) f.at(0, static_cast<int>(i)).ch = static_cast<std::uint8_t>(box[i]);
    std::string out = enc.encode(f);
    EXPECT_NE(out.find("╔═╗ Łódź ┌─┐"), std::string::npos);
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
    // invalidate drops the encoder's memory of the last frame, so the next encode clears and
    // repaints all of it.
    enc.invalidate();
    EXPECT_NE(enc.encode(f).find("\x1b[2J"), std::string::npos);
}

TEST(FrameEncoder, CursorMovesAloneAreSmall) {
    FrameEncoder enc(glyphs());
    Frame f = blankFrame();
    enc.encode(f);
    f.cursorVisible = true;
    f.cursorRow = 19, f.cursorCol = 53;
    // Row 19, column 53 become 20;54. Changing only insertCursor afterwards writes just a
    // cursor-style sequence.
    EXPECT_EQ(enc.encode(f), "\x1b[20;54H\x1b[?25h");
    f.insertCursor = true;
    EXPECT_EQ(enc.encode(f), "\x1b[2 q");
}

TEST(PosixTerminal, OneWritePerChangedFrame) {
    PosixTerminal t(glyphs(), [](char32_t c) { return CodePage::cp852().fromUnicode(c); });
    std::vector<std::string> writes;
    // The sink collects every write, so the count shows how many writes one present makes.
    t.setOutputSink([&](std::string_view b) { writes.emplace_back(b); });
    Frame f = blankFrame();
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) f.at(r, c) = Cell{static_cast<std::uint8_t>('A' + (r + c) % 26), 0x07};
    t.present(f);
    EXPECT_EQ(writes.size(), 1u);
    t.present(f);
    EXPECT_EQ(writes.size(), 1u);  // unchanged: nothing written
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) f.at(r, c).attr = 0x1E;
    t.present(f);
    ASSERT_EQ(writes.size(), 2u);  // a whole changed screen: one frame
    // 25 x 80 is 2000 cells, each carrying at least one byte, so a whole changed screen must be
    // one write above 2000 bytes.
    EXPECT_GT(writes[1].size(), 2000u);
}

// A pseudo-terminal of a given size, for the tests of the real terminal.
struct Pty {
    int master = -1, slave = -1;
    // The window size is given to openpty so the terminal's size check sees it.
    explicit Pty(int cols = 80, int rows = 25) {
        struct winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
    }
    ~Pty() {
        ::close(master);
        ::close(slave);
    }
    // Reads until the master end has been silent for 50 ms.
    std::string drain() {
        std::string s;
        char buf[4096];
        struct pollfd p{master, POLLIN, 0};
        while (poll(&p, 1, 50) > 0) {
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            s.append(buf, static_cast<size_t>(n));
        }
        return s;
    }
    // True only when both ICANON and ECHO are set, the line mode that raw mode turns off.
    bool canonical() {
        struct termios t{};
        tcgetattr(slave, &t);
        return (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
    }
};

PosixTerminal makeTerm(int fd) {
    // Input and output use the same descriptor.
    return PosixTerminal(glyphs(), [](char32_t c) { return CodePage::cp852().fromUnicode(c); }, fd, fd);
}

// Opening a 70 x 20 window fails with a message naming both the needed size and the actual one.
// The tty is left in line mode.
TEST(PosixTerminal, TooSmallWindowGetsAClearMessage) {
    Pty p(70, 20);
    PosixTerminal t = makeTerm(p.slave);
    Status s = t.open();
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message().find("80 x 25"), std::string::npos);
    EXPECT_NE(s.message().find("70 x 20"), std::string::npos);
    EXPECT_TRUE(p.canonical());
}

TEST(PosixTerminal, RawModeAndRestore) {
    Pty p;
    {
        PosixTerminal t = makeTerm(p.slave);
        ASSERT_TRUE(t.open().ok());
        EXPECT_FALSE(p.canonical());
        // 1049h enters the alternate screen and 1049l leaves it, so close must write the latter
        // and restore line mode.
        EXPECT_NE(p.drain().find("\x1b[?1049h"), std::string::npos);
        t.close();
        EXPECT_TRUE(p.canonical());
        EXPECT_NE(p.drain().find("\x1b[?1049l"), std::string::npos);
    }
}

TEST(PosixTerminal, KeysFromTheTerminal) {
    Pty p;
    PosixTerminal t = makeTerm(p.slave);
    ASSERT_TRUE(t.open().ok());
    p.drain();
    // The 10 bytes are a 7-byte Ctrl+F5 sequence, a 2-byte UTF-8 letter and one Ctrl+C byte.
    ASSERT_EQ(::write(p.master, "\x1b[15;5~\xc4\x85\x03", 10), 10);
    EXPECT_EQ(t.readKey(2000), key::CtrlFn(5));
    EXPECT_EQ(t.readKey(2000), 165);      // typed "ą"
    EXPECT_EQ(t.readKey(2000), key::CtrlC);  // the break key is an ordinary key
    ASSERT_EQ(::write(p.master, "\x1b", 1), 1);
    EXPECT_EQ(t.readKey(2000), key::Esc);  // a lone Esc after its short wait
    // A zero wait with nothing typed returns None at once.
    EXPECT_EQ(t.readKey(0), key::None);
    t.close();
}

// The terminal is put back when the program is killed, and the break key
// (SIGINT) does not end it.
TEST(PosixTerminal, RestoredOnSignalsAndBreakIgnored) {
    // Each signal runs in a forked child. The fatal ones must still end it by that same signal,
    // after the restore was written. SIGINT must let raise return, so the child reaches _exit(7).
    for (int sig : {SIGTERM, SIGHUP, SIGSEGV, SIGINT}) {
        Pty p;
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            struct rlimit none{0, 0};
            setrlimit(RLIMIT_CORE, &none);  // no core file from the fatal signals
            PosixTerminal t = makeTerm(p.slave);
            if (!t.open().ok()) _exit(3);
            raise(sig);
            t.close();
            _exit(7);  // reached only when the signal did not end the program
        }
        int status = 0;
        std::string out;
        while (waitpid(pid, &status, WNOHANG) == 0) out += p.drain();
        out += p.drain();
        if (sig == SIGINT) {
            ASSERT_TRUE(WIFEXITED(status)) << sig;
            EXPECT_EQ(WEXITSTATUS(status), 7);
        } else {
            ASSERT_TRUE(WIFSIGNALED(status)) << sig;
            EXPECT_EQ(WTERMSIG(status), sig);
        }
        EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos) << sig;
        EXPECT_TRUE(p.canonical()) << sig;
    }
}

TEST(HeadlessTerminal, VirtualClockAndQueue) {
    HeadlessTerminal t;
    t.feed('a');
    // 'b' becomes due at virtual 500 ms. readKey(100) moves the clock to 100 and finds nothing,
    // and readKey(1000) jumps only to 500, where 'b' is waiting.
    t.feedAfter(500, 'b');
    EXPECT_EQ(t.readKey(-1), 'a');
    EXPECT_EQ(t.readKey(100), key::None);
    EXPECT_EQ(t.nowMs(), 100);
    EXPECT_EQ(t.readKey(1000), 'b');
    EXPECT_EQ(t.nowMs(), 500);
    // An empty queue with an unlimited wait throws instead of hanging; other tests rely on this to
    // stop at a question.
    EXPECT_THROW(t.readKey(-1), std::runtime_error);
    // Raw bytes are decoded with the same kind of config as the decoder tests, giving F10 and then
    // byte 165.
    t.feedBytes("\x1b[21~\xc4\x85", {[](char32_t c) { return CodePage::cp852().fromUnicode(c); }, 30});
    EXPECT_EQ(t.readKey(0), key::F10);
    EXPECT_EQ(t.readKey(0), 165);
}

}  // namespace
}  // namespace st

namespace st {
namespace {

// A window made smaller while the program runs shows the message instead of
// a broken screen, and the screen comes back when it is large again.
TEST(PosixTerminal, ResizedTooSmallShowsTheMessage) {
    Pty p;
    PosixTerminal t = makeTerm(p.slave);
    ASSERT_TRUE(t.open().ok());
    Frame f;
    f.at(0, 0).ch = 'Q';
    t.present(f);
    p.drain();
    struct winsize small{};
    small.ws_col = 60, small.ws_row = 20;
    ASSERT_EQ(ioctl(p.master, TIOCSWINSZ, &small), 0);
    // The signal is raised in this process so the terminal reads the new size. readKey(50) gives
    // it the chance to react and draw.
    raise(SIGWINCH);
    EXPECT_EQ(t.readKey(50), key::None);
    std::string out = p.drain();
    EXPECT_NE(out.find("za male"), std::string::npos) << out;
    EXPECT_NE(out.find("60 x 20"), std::string::npos) << out;
    f.at(0, 1).ch = 'R';
    t.present(f);  // nothing is drawn while the window is too small
    EXPECT_EQ(p.drain().find('R'), std::string::npos);
    struct winsize big{};
    big.ws_col = 80, big.ws_row = 25;
    ASSERT_EQ(ioctl(p.master, TIOCSWINSZ, &big), 0);
    raise(SIGWINCH);
    EXPECT_EQ(t.readKey(50), key::None);
    out = p.drain();
    // 'R' was presented while the window was too small; it shows up next to 'Q' only when the full
    // last frame is repainted.
    EXPECT_NE(out.find("QR"), std::string::npos);  // the whole last frame again
    t.close();
}

}  // namespace
}  // namespace st
