// The rendering back-end on a recording device: lines, pages, fonts,
// escape codes, overstrikes, ranges.
#include <gtest/gtest.h>

#include "print/render.h"
#include "print_fixture.h"
#include "text/codepage.h"

namespace st {
namespace {

using printtest::RecordingDevice;
using printtest::writeFile;

// Writes the bytes to job.prn in the test's data directory and renders them with code page 852;
// the EXPECT marks the test failed on a bad status but the result is still returned. The default
// to of 999999 covers every line of these short files.
RenderResult render(RecordingDevice& dev, const std::string& bytes, long from = 0, long to = 999999, int margin = 0) {
    writeFile("job.prn", bytes);
    RenderResult r;
    EXPECT_TRUE(W32TYPEFILE("job.prn", dev, margin, from, to, CodePage::cp852(), &r).ok());
    return r;
}

class Render : public ::testing::Test {
protected:
    testkit::TempDataDir dir{"render"};
    RecordingDevice dev;
};

TEST_F(Render, LinesAtSixPerInchAndPagesAtTheBottomMargin) {
    std::string f;
    for (int i = 1; i <= 70; ++i) f += "line " + std::to_string(i) + "\r\n";
    RenderResult r = render(dev, f);
    // 600 dpi: 100 dots a line; the bottom margin is 7016 - 2 * 100.
    ASSERT_GE(dev.texts.size(), 70u);
    EXPECT_EQ(dev.texts[0].x, 100);
    EXPECT_EQ(dev.texts[0].y, 100);
    EXPECT_EQ(dev.texts[1].y, 200);
    EXPECT_EQ(dev.texts[66].text, "line 67");
    EXPECT_EQ(dev.texts[66].page, 1);
    EXPECT_EQ(dev.texts[66].y, 6700);
    EXPECT_EQ(dev.texts[67].text, "line 68");
    EXPECT_EQ(dev.texts[67].page, 2);
    EXPECT_EQ(dev.texts[67].y, 100);
    EXPECT_EQ(r.pages, 2);
    EXPECT_TRUE(r.printed);
    EXPECT_TRUE(dev.ended);
}

// 12 * 600 / 72 is 100 dots, one 12-point character at 600 dpi, so the first line lands at 150
// rather than at the offset of 50.
TEST_F(Render, SmallTopOffsetGetsOneCharacterHeightMore) {
    dev.offsetTop = 50;
    render(dev, "x\r\n");
    EXPECT_EQ(dev.texts[0].y, 50 + 12 * 600 / 72);
}

// In the first file the first form feed has eight bytes after it and ejects, and the last has only
// CR LF after it, so two pages result. The other two files show eight trailing bytes eject and
// seven do not.
TEST_F(Render, FormFeedEjectsUnlessAtMostSevenBytesFollow) {
    RenderResult r = render(dev, "A\r\n\f\r\nB\r\n\f\r\n");
    EXPECT_EQ(r.pages, 2);
    EXPECT_EQ(dev.lines(), (std::vector<std::string>{"A", "B"}));
    RecordingDevice d2;
    r = render(d2, "A\f12345678");
    EXPECT_EQ(r.pages, 2);
    RecordingDevice d3;
    r = render(d3, "A\f1234567");
    EXPECT_EQ(r.pages, 1);
}

// The set-up line of kPcl draws no text, yet the next line already uses its font: 10 point, 20
// cpi, normal weight, upright Courier New.
TEST_F(Render, PclSetUpChoosesTheStatementFontAndPrintsNothing) {
    render(dev, printtest::kPcl + "\r\nAB\r\n");
    ASSERT_EQ(dev.lines(), (std::vector<std::string>{"AB"}));
    const PrintFont& f = dev.texts.back().font;
    EXPECT_EQ(f.points, 10);
    EXPECT_EQ(f.cpi, 20);
    EXPECT_EQ(f.effectiveWeight(), 400);
    EXPECT_FALSE(f.italic);
    EXPECT_EQ(f.face, "Courier New");
}

// These sequences are not interpreted: the escape byte and the 0x05 argument each show as a blank,
// and the other bytes print as text.
TEST_F(Render, EscPSetUpShowsAsText) {
    render(dev, "\x1b" "3 \r\n\x1b!\x05" "AB\r\n");
    EXPECT_EQ(dev.lines(), (std::vector<std::string>{" 3 ", " ! AB"}));
}

// "(s3B" sets weight 600, "(s0B" goes back to 400, "&d1D" turns underline on and "&d@" off. The 70
// "u" lines force a second page, and the underline set on page 1 must still hold there.
TEST_F(Render, WeightItalicUnderlineAndTheFontAcrossPageBreaks) {
    std::string f = "\x1b(s3B" "bold\x1b(s0B" "normal\x1b&d1D" "under\r\n";
    for (int i = 0; i < 70; ++i) f += "u\r\n";
    f += "\x1b&d@" "plain\r\n";
    render(dev, f);
    ASSERT_GE(dev.texts.size(), 4u);
    EXPECT_EQ(dev.texts[0].text, "bold");
    EXPECT_EQ(dev.texts[0].font.weight, 600);
    EXPECT_EQ(dev.texts[1].font.effectiveWeight(), 400);
    EXPECT_TRUE(dev.texts[2].font.underline);
    bool sawPage2 = false;
    for (const auto& t : dev.texts) {
        if (t.page == 2 && t.text == "u") {
            sawPage2 = true;
            EXPECT_TRUE(t.font.underline);
            EXPECT_FALSE(t.font.italic);
        }
    }
    EXPECT_TRUE(sawPage2);
    EXPECT_FALSE(dev.texts.back().font.underline);
}

TEST_F(Render, OverstrikesControlBytesAndCodePage) {
    // "L\b/" combines into Ł and "z\b." into ż.
    render(dev, "L\b/odz\b.\b? Z\b-x\by\x01\xa5\r\n");
    // Z with "-" is Ź; x BS y prints both letters; a lone BS (no letter
    // before it in the stretch) and byte 1 print as blanks; 0xA5 is ą.
    EXPECT_EQ(dev.lines(), (std::vector<std::string>{"Łodż ? Źxy ą"}));
}

TEST_F(Render, RangeStartsInTheStatementFont) {
    std::string f = printtest::kPcl;
    for (int i = 2; i <= 12; ++i) f += "\r\nline" + std::to_string(i);
    f += "\r\n";
    RenderResult r = render(dev, f, 5, 9);
    EXPECT_EQ(dev.lines(), (std::vector<std::string>{"line5", "line6", "line7", "line8", "line9"}));
    EXPECT_EQ(dev.texts[0].font.cpi, 20);
    EXPECT_EQ(dev.texts[0].y, 100);
    EXPECT_EQ(r.lines, 5);
}

// Margin 5 adds 5 * 12 = 60 dots to the left edge of 100, giving 160 on every line.
TEST_F(Render, MarginMovesTheLeftEdgeByTwelveDotsACharacter) {
    render(dev, "A\r\nB\r\n", 0, 999999, 5);
    EXPECT_EQ(dev.texts[0].x, 160);
    EXPECT_EQ(dev.texts[1].x, 160);
}

// The 300 characters stay in one text call, and the next line is only one line lower at y = 200.
TEST_F(Render, WideLineIsNotWrapped) {
    render(dev, std::string(300, 'W') + "\r\nnext\r\n");
    ASSERT_EQ(dev.texts.size(), 2u);
    EXPECT_EQ(dev.texts[0].text.size(), 300u);
    EXPECT_EQ(dev.texts[1].y, 200);
}

// A file of only line ends and a form feed prints nothing: no pages, and the document is aborted
// instead of ended. A range past the two lines of the second file ends the same way.
TEST_F(Render, NothingPrintedAbandonsTheDocument) {
    RenderResult r = render(dev, "\r\n\r\n\f\r\n");
    EXPECT_FALSE(r.printed);
    EXPECT_EQ(r.pages, 0);
    EXPECT_TRUE(dev.aborted);
    EXPECT_FALSE(dev.ended);
    RecordingDevice d2;
    r = render(d2, "a\r\nb\r\n", 10, 20);
    EXPECT_FALSE(r.printed);
    EXPECT_TRUE(d2.aborted);
}

// The upper-case name finds logo.bmp and is recorded in lower case with its four numbers. A
// missing file and a directive with only two numbers draw no bitmap.
TEST_F(Render, BitmapDirective) {
    writeFile("logo.bmp", "BM");
    render(dev, "A\x1bI;LOGO.BMP;10;20;30;40\r\nB\r\n\x1bI;none.bmp;1;2;3;4\r\n\x1bI;logo.bmp;1;2\r\n");
    EXPECT_EQ(dev.bitmaps, (std::vector<std::string>{"logo.bmp:10,20,30,40"}));
    // The directive's line end is not a line: B follows A on the same line.
    EXPECT_EQ(dev.lines(), (std::vector<std::string>{"AB"}));
}

// The suffix starts kRenderBlock - cut bytes into the file, so cuts 1 to 5 end the block inside
// the five-byte escape sequence, 6 after X and 7 and 8 inside the "L\b/" overstrike. Each cut must
// still give one line with XŁ and keep weight 600.
TEST_F(Render, SequencesAndOverstrikesAcrossBlockEnds) {
    // Place an escape sequence, an overstrike and a CR LF on each block end.
    for (std::size_t cut = 1; cut <= 8; ++cut) {
        RecordingDevice d;
        std::string pad(kRenderBlock - cut, 'p');
        render(d, pad + "\x1b(s3B" "X" "L\b/" "\r\nY\r\n");
        std::vector<std::string> lines = d.lines();
        ASSERT_EQ(lines.size(), 2u) << cut;
        EXPECT_EQ(lines[0], pad + "XŁ") << cut;
        EXPECT_EQ(lines[1], "Y") << cut;
        EXPECT_EQ(d.texts.back().font.weight, 600) << cut;
    }
}

// A missing file gives a status naming it. With a device whose start fails, the status reports
// StartDoc and no text is drawn.
TEST_F(Render, UnreadableFileAndFailedStart) {
    RenderResult r;
    Status s = W32TYPEFILE("none.prn", dev, 0, 0, 999999, CodePage::cp852(), &r);
    EXPECT_NE(s.message().find("Open Error: none.prn"), std::string::npos);
    RecordingDevice d2;
    d2.startFails = true;
    writeFile("a.prn", "A\r\n");
    s = W32TYPEFILE("a.prn", d2, 0, 0, 999999, CodePage::cp852(), &r);
    EXPECT_NE(s.message().find("StartDoc() failed"), std::string::npos);
    EXPECT_TRUE(d2.texts.empty());
}

}  // namespace
}  // namespace st
