/*
 * Tests the message window, question and alert helpers on the headless screen. Each one draws a
 * framed block, waits on the virtual clock or reads keys, and then puts the screen back. The tests
 * check what was shown while it waited from the terminal's last frame, and what remains from the
 * buffer. The small STR2 and USUN_SPACJE helpers and the text column used for centring are covered
 * as well.
 */
#include "screen/window.h"

#include "platform/headless_terminal.h"
#include "screen_fixture.h"

namespace st::screentest {
namespace {

using WindowTest = ScreenTest;

constexpr Attr kFrame = 0x70, kText = 0x0F, kYellow = 0x0E, kAlertFrame = 0x4F, kRed = 0x0C;

TEST(Str2, TwoDigitsWithLeadingZero) {
    struct {
        long n;
        const char* want;
    } cases[] = {{0, "00"}, {1, "01"}, {7, "07"}, {11, "11"}, {99, "99"}, {100, "00"}, {-3, "00"}};
    // STR2 keeps two digits, so 100 gives "00", and a negative gives "00" too.
    for (auto c : cases) EXPECT_EQ(STR2(c.n), c.want) << c.n;
}

TEST(UsunSpacje, RemovesEveryBlank) {
    EXPECT_EQ(USUN_SPACJE(" rob\\ wy druk 01 .prn "), "rob\\wydruk01.prn");
    EXPECT_EQ(USUN_SPACJE("   "), "");
}

TEST(OknoGeometry, TextIsCentredBetweenColumns31And71) {
    EXPECT_EQ(okno::textColumn(9), 47);   // "Koniec ST"
    EXPECT_EQ(okno::textColumn(41), 31);
    // The expected columns fit 31 + (41 - length) / 2 with the division truncating toward zero: 9
    // gives 47, 0 gives 51 and 44 gives 30.
    EXPECT_EQ(okno::textColumn(0), 51);
    EXPECT_EQ(okno::textColumn(44), 30);  // longer texts run over the frame
}

TEST_F(WindowTest, BriefWaitsOneSecondInOrdinaryColoursAndRestores) {
    scr.say(17, 40, "under");
    // With two arguments the text is framed from (15,30) to (19,72) on row 17, the window waits
    // one second, and the block is put back.
    OKNO_(scr, "Zipuje...");
    EXPECT_EQ(term.nowMs(), 1000);
    int col = okno::textColumn(9);
    EXPECT_EQ(shown(17, col, 9), "Zipuje...");
    EXPECT_EQ(shownAttr(17, col), kText);
    EXPECT_EQ(shown(15, 30, 1), "╔");
    EXPECT_EQ(shown(19, 72, 1), "╝");
    EXPECT_EQ(shownAttr(15, 30), kFrame);
    EXPECT_EQ(at(17, 40, 5), "under");  // block restored
}

TEST_F(WindowTest, KeyEndsTheWaitAndIsConsumed) {
    term.feedAfter(300, 'x');
    OKNO_(scr, "Koniec ST");
    EXPECT_EQ(term.nowMs(), 300);
    EXPECT_EQ(kb.lastKey(), 'x');
    EXPECT_TRUE(term.empty());
    // The key at 300 ms ended the wait and was read, so nothing is left.
    EXPECT_EQ(kb.inkey(0), key::None);
}

TEST_F(WindowTest, TimedFormsAndTheirColours) {
    struct {
        int seconds;
        long long keyAt;  // -1: no key
        long long waited;
        Attr frame, text;
    } cases[] = {
        {1, -1, 1000, kFrame, kText},
        {2, -1, 2000, kAlertFrame, kRed},
        {0, 7000, 7000, kAlertFrame, kYellow},
        {5, 1500, 1500, kAlertFrame, kRed},
    };
    // Zero seconds waits until the Enter at 7000 ms. One second keeps the ordinary colours, and
    // other counts use the alert frame with red text, or yellow for zero.
    for (auto c : cases) {
        // A new terminal and screen for each case, so every clock starts at 0.
        HeadlessTerminal t;
        Screen s(t, CodePage::cp852());
        if (c.keyAt >= 0) t.feedAfter(c.keyAt, key::Enter);
        OKNO_(s, "Baza zajeta", c.seconds);
        EXPECT_EQ(t.nowMs(), c.waited) << c.seconds;
        EXPECT_EQ(t.lastFrame().at(15, 30).attr, c.frame) << c.seconds;
        EXPECT_EQ(t.lastFrame().at(17, okno::textColumn(11)).attr, c.text) << c.seconds;
        EXPECT_EQ(s.byteAt(15, 30), ' ');  // restored
    }
}

TEST_F(WindowTest, StandingFormStaysWithoutWaiting) {
    scr.setColor("GR/N");
    scr.setCursor(3, 4);
    // A string third argument shows the message without waiting and leaves it on screen, while
    // colour and cursor are put back.
    OKNO_(scr, "Start programu ST ...", "...");
    EXPECT_EQ(term.nowMs(), 0);
    EXPECT_EQ(at(17, okno::textColumn(21), 21), "Start programu ST ...");
    EXPECT_EQ(scr.attrAt(17, okno::textColumn(21)), kText);
    EXPECT_EQ(scr.standard(), makeAttr(6, 0));  // colour put back
    EXPECT_EQ(scr.row(), 3);
    EXPECT_EQ(scr.col(), 4);
}

TEST_F(WindowTest, PolishTextOfAMessageIsDrawnInTheDataCodePage) {
    OKNO_(scr, "Należy podać", "");
    int col = okno::textColumn(12);
    EXPECT_EQ(at(17, col, 12), "Należy podać");
    EXPECT_EQ(scr.byteAt(17, col + 4), 0xBE);  // ż in code page 852
}

TEST_F(WindowTest, QuestionEnterTakesTheDefault) {
    term.feed(key::Enter);
    // Enter takes the default, so "N" gives false and "T" gives true.
    EXPECT_FALSE(OKNO(scr, "Drukowac ?", "N"));
    term.feed(key::Enter);
    EXPECT_TRUE(OKNO(scr, "Drukowac ?", "T"));
}

TEST_F(WindowTest, QuestionLettersInEitherCase) {
    term.feed({'t'});
    EXPECT_TRUE(OKNO(scr, "Drukowac ?", "N"));
    term.feed({'N'});
    EXPECT_FALSE(OKNO(scr, "Drukowac ?", "T"));
}

TEST_F(WindowTest, BlankDefaultIgnoresEnterAndEsc) {
    term.feed({key::Enter, key::Esc, 'x', key::F10, 'T', 'N'});
    // With a blank default, every key but T or N is ignored; T answers and N stays queued.
    EXPECT_TRUE(OKNO(scr, "Skasowac ?", " "));
    EXPECT_EQ(term.pending(), 1u);  // only the N is left
}

TEST_F(WindowTest, ThirdArgumentTAnswersWithoutShowing) {
    term.feed('N');
    int frames = term.frames();
    // A third argument of "T" returns true at once, with no frame sent and no key read.
    EXPECT_TRUE(OKNO(scr, "Skasowac ?", " ", "T"));
    EXPECT_EQ(term.frames(), frames);
    EXPECT_EQ(term.pending(), 1u);
    EXPECT_EQ(scr.byteAt(15, 30), ' ');
}

TEST_F(WindowTest, QuestionLayoutAndColours) {
    scr.say(20, 40, "keep");
    term.feed(key::Esc);
    term.feed('n');
    OKNO(scr, "Konwertowac polskie znaki w nazwach ?", "N");
    // What was shown while waiting:
    EXPECT_EQ(shown(19, 38, 15), "      [T/N]  ? ");
    EXPECT_EQ(shown(19, 53, 1), "N");
    // The answer cell at (19,53) uses makeAttr(15, 4), inside a single frame from (18,37) to
    // (20,65), with the cursor on it.
    EXPECT_EQ(shownAttr(19, 53), makeAttr(15, 4));
    EXPECT_EQ(shown(18, 37, 1), "┌");
    EXPECT_EQ(shown(20, 65, 1), "┘");
    EXPECT_EQ(shownAttr(17, okno::textColumn(37)), kText);
    EXPECT_TRUE(term.lastFrame().cursorVisible);
    EXPECT_EQ(term.lastFrame().cursorRow, 19);
    EXPECT_EQ(term.lastFrame().cursorCol, 53);
    // Restored afterwards, cursor left visible.
    EXPECT_EQ(at(20, 40, 4), "keep");
    EXPECT_TRUE(scr.cursorShown());
}

TEST_F(WindowTest, CzyDodacQuestionHasYellowText) {
    term.feed('T');
    OKNO(scr, "Czy dodac nowy rok ?", "T");
    EXPECT_EQ(shownAttr(17, okno::textColumn(20)), kYellow);
}

TEST_F(WindowTest, MonochromeAnswerColour) {
    scr.setIsColor(false);
    term.feed('T');
    OKNO(scr, "Drukowac ?", "N");
    // Without colour the answer cell uses makeAttr(0, 7) instead.
    EXPECT_EQ(shownAttr(19, 53), makeAttr(0, 7));
}

TEST_F(WindowTest, AlertSplitsLinesAndReturnsTheButton) {
    scr.say(12, 0, std::string(80, 'x'));
    term.feed(key::Enter);
    // Semicolons split the text into lines, and with the single default button, Enter returns 1.
    int r = ALERT(scr, "Należy podać nazwę bazy danych !!!;;Wywołanie programu:  RW330 <NazwaBazy>");
    EXPECT_EQ(r, 1);
    std::string all;
    for (int row = 0; row < 25; ++row) all += shown(row, 0, 80) + "\n";
    EXPECT_NE(all.find("Należy podać nazwę bazy danych !!!"), std::string::npos);
    EXPECT_NE(all.find("Wywołanie programu:  RW330 <NazwaBazy>"), std::string::npos);
    EXPECT_NE(all.find(" Ok "), std::string::npos);
    EXPECT_EQ(at(12, 0, 80), std::string(80, 'x'));
    term.feed(key::Esc);
    EXPECT_EQ(ALERT(scr, "Tekst", {"Tak", "Nie"}), 0);
    term.feed({key::Right, key::Enter});
    // Buttons count from 1: Right then Enter picks the second, while Esc gives 0.
    EXPECT_EQ(ALERT(scr, "Tekst", {"Tak", "Nie"}), 2);
}

}  // namespace
}  // namespace st::screentest
