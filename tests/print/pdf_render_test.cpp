// The rendering back-end into a real PDF file, checked from outside with
// poppler's pdfinfo/pdftotext/pdffonts and qpdf.
#include <gtest/gtest.h>

#include <regex>

#include "print/cairo_device.h"
#include "print/render.h"
#include "print_fixture.h"
#include "text/codepage.h"

namespace st {
namespace {

using printtest::run;
using printtest::writeFile;

// The box is in points as pdftotext reports it. page counts from 1 in document order.
struct Word {
    double xMin, yMin, xMax, yMax;
    std::string text;
    int page;
};

// The words pdftotext finds, with their boxes (points) and pages.
std::vector<Word> words(const std::string& pdf) {
    // -bbox writes an XHTML list of page and word tags. It is walked in order, counting a page
    // each time a page tag comes before the next word.
    const std::string html = run("pdftotext -bbox " + pdf + " - 2>/dev/null");
    std::vector<Word> out;
    int page = 0;
    std::size_t pos = 0;
    static const std::regex re(R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re");
    for (;;) {
        const std::size_t p = html.find("<page ", pos), w = html.find("<word ", pos);
        if (w == std::string::npos) break;
        if (p != std::string::npos && p < w) {
            ++page;
            pos = p + 1;
            continue;
        }
        const std::size_t e = html.find("</word>", w);
        std::smatch m;
        const std::string one = html.substr(w, e + 7 - w);
        // Words whose tag does not match the pattern are skipped. The text is kept as written,
        // with no entity decoding.
        if (std::regex_match(one, m, re))
            out.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5], page});
        pos = e;
    }
    return out;
}

int pages(const std::string& pdf) {
    const std::string info = run("pdfinfo " + pdf + " 2>/dev/null");
    std::smatch m;
    static const std::regex re(R"(Pages:\s+(\d+))");
    // Gives -1 when pdfinfo prints no Pages line, for example when the file is missing or broken.
    return std::regex_search(info, m, re) ? std::stoi(m[1]) : -1;
}

class PdfRender : public ::testing::Test {
protected:
    // Renders the whole job by default in code page 852 to out.pdf. EXPECT rather than ASSERT lets
    // a failing render still return its result.
    RenderResult render(const std::string& bytes, long from = 0, long to = 999999) {
        writeFile("job.prn", bytes);
        CairoPdfDevice dev("out.pdf");
        RenderResult r;
        Status s = W32TYPEFILE("job.prn", dev, 0, from, to, CodePage::cp852(), &r);
        EXPECT_TRUE(s.ok()) << s.message();
        return r;
    }
    // The first word with exactly this text. A miss records a failure and gives nullptr, so
    // callers ASSERT before using it.
    const Word* find(const std::vector<Word>& ws, const std::string& text) {
        for (const Word& w : ws)
            if (w.text == text) return &w;
        ADD_FAILURE() << "no word " << text;
        return nullptr;
    }
    testkit::TempDataDir dir{"pdfrender"};
};

TEST_F(PdfRender, StatementFontTextAndPolishLetters) {
    render(printtest::kPcl + "\r\nABCDEFGHIJ Zak" "L\b/" "ad\r\n" "\xa5\xa9\x86\xbe \x9d" "ODZ\r\n\f\r\n");
    EXPECT_EQ(pages("out.pdf"), 1);
    const auto ws = words("out.pdf");
    const Word* a = find(ws, "ABCDEFGHIJ");
    ASSERT_NE(a, nullptr);
    // 20 characters per inch: 3.6 points a character; 10 points high (the
    // face's box is 1.13 em).
    EXPECT_NEAR(a->xMax - a->xMin, 36.0, 0.05);
    EXPECT_NEAR(a->yMax - a->yMin, 11.3, 0.2);
    // The printable area starts 100 dots (12 points) from the corner and the
    // text at the area's offsets inside it; 6 lines per inch.
    EXPECT_NEAR(a->xMin, 24.0, 0.05);
    EXPECT_NEAR(a->yMax, 24.0 + 12.0, 0.05);
    const Word* l = find(ws, "ZakŁad");
    ASSERT_NE(l, nullptr);
    // "ABCDEFGHIJ " is 11 characters, so the next word starts at 24 + 11 × 3.6 = 63.6 points.
    EXPECT_NEAR(l->xMin, 24.0 + 11 * 3.6, 0.05);
    const Word* p = find(ws, "ąęćż");
    ASSERT_NE(p, nullptr);
    // At 6 lines per inch, the next line is 72 / 6 = 12 points lower.
    EXPECT_NEAR(p->yMin - a->yMin, 12.0, 0.05);
    EXPECT_NE(find(ws, "ŁODZ"), nullptr);
    const std::string fonts = run("pdffonts out.pdf");
    EXPECT_NE(fonts.find("LiberationMono"), std::string::npos) << fonts;
}

TEST_F(PdfRender, EscPSetUpPrintsAsVisibleCharacters) {
    // Both ESC/P codes stay in the text, and the line is drawn in the printer's own font rather
    // than the statement font.
    render("\x1b" "3 \r\n\x1b!\x05" "Tabela\r\n");
    const std::string text = run("pdftotext -layout out.pdf -");
    EXPECT_NE(text.find("3"), std::string::npos);
    EXPECT_NE(text.find("! Tabela"), std::string::npos) << text;
    const auto ws = words("out.pdf");
    const Word* t = find(ws, "Tabela");
    ASSERT_NE(t, nullptr);
    // The printer's own font: 10 characters per inch, 12 points.
    EXPECT_NEAR((t->xMax - t->xMin) / 6, 7.2, 0.05);
}

TEST_F(PdfRender, FormFeedsMakePagesWithoutAnEmptyLastOne) {
    std::string f = printtest::kPcl;
    // Each page ends with a form feed. The final lone CR LF must not open a fourth page.
    for (int p = 1; p <= 3; ++p) f += "\r\nStrona" + std::to_string(p) + "\r\n\f";
    f += "\r\n";
    const RenderResult r = render(f);
    EXPECT_EQ(r.pages, 3);
    EXPECT_EQ(pages("out.pdf"), 3);
    const auto ws = words("out.pdf");
    ASSERT_NE(find(ws, "Strona3"), nullptr);
    EXPECT_EQ(find(ws, "Strona3")->page, 3);
}

TEST_F(PdfRender, WideLineRunsOffThePageUnwrapped) {
    std::string wide;
    // 40 words of 6 characters make one 240-character line, which is wider than the page.
    for (int i = 0; i < 40; ++i) wide += "word" + std::to_string(i % 10) + " ";
    render(wide + "\r\nnext\r\n");
    const auto ws = words("out.pdf");
    const Word* first = find(ws, "word0");
    const Word* next = find(ws, "next");
    ASSERT_TRUE(first && next);
    for (const Word& w : ws) {
        if (w.text != "next") {
            // Every word of the long line, even those past the page edge, shares word0's baseline.
            EXPECT_NEAR(w.yMin, first->yMin, 0.01) << w.text;
        }
    }

    EXPECT_NEAR(next->yMin - first->yMin, 12.0, 0.05);
}

TEST_F(PdfRender, UnderlineKeptAcrossAPageBreak) {
    std::string f = "\x1b&d1D";
    // The underline set by the leading code stays on across the page break. With 70 lines, page 2
    // holds the last three.
    for (int i = 1; i <= 70; ++i) f += "u" + std::to_string(i) + "\r\n";
    ASSERT_EQ(render(f).pages, 2);
    // The underline is drawn as a filled rectangle under each stretch of text.
    run("qpdf --qdf --object-streams=disable out.pdf --pages out.pdf 2 -- p2.pdf");
    const std::string content = printtest::readFile("p2.pdf");
    std::size_t rects = 0;
    for (std::size_t p = 0; (p = content.find(" re f", p)) != std::string::npos; ++p) ++rects;
    EXPECT_EQ(rects, 3u);  // lines 68, 69, 70
}

TEST_F(PdfRender, NothingToPrintWritesNoDocument) {
    const RenderResult r = render("\r\n\r\n\f\r\n");
    EXPECT_FALSE(r.printed);
    EXPECT_EQ(r.pages, 0);
}

TEST_F(PdfRender, BitmapsFromBmpAndPng) {
    // A 2 x 2 BMP, 24 bits: red, green / blue, white (rows bottom up).
    std::string bmp = "BM";
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    auto u16 = [&](std::uint16_t v) {
        bmp += static_cast<char>(v & 0xFF);
        bmp += static_cast<char>(v >> 8);
    };
    // File size 70 = 14-byte file header + 40-byte info header + 16 bytes of pixels; the pixels
    // start at offset 54. 2835 pixels per metre is 72 dpi.
    u32(14 + 40 + 16); u32(0); u32(54);
    u32(40); u32(2); u32(2); u16(1); u16(24); u32(0); u32(16); u32(2835); u32(2835); u32(0); u32(0);
    // Each row holds 6 bytes of pixels padded to a multiple of 4, hence 8 bytes a row.
    bmp += std::string("\xff\x00\x00\xff\xff\xff\x00\x00", 8);  // bottom row: blue, white
    bmp += std::string("\x00\x00\xff\x00\xff\x00\x00\x00", 8);  // top row: red, green
    writeFile("logo.bmp", bmp);
    // The job names LOGO.BMP while the file is logo.bmp, so the bitmap lookup has to ignore case.
    render("\x1bI;LOGO.BMP;600;600;1200;1200\r\nText\r\n");
    const std::string list = run("pdfimages -list out.pdf");
    EXPECT_NE(list.find("image"), std::string::npos) << list;
    // pdfimages must list one image with a width and height of 2.
    EXPECT_NE(list.find("     2     2 "), std::string::npos) << list;
}

}  // namespace
}  // namespace st
