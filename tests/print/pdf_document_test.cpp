// The PDF document: exact bytes of small files, page filling, object
// numbering of long documents, the logo, and every file checked by qpdf and
// read back by poppler.
#include "print/pdf_document.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <set>

#include "common/tables.h"
#include "base/ui.h"
#include "pdf_check.h"
#include "print/pdf_export.h"

namespace st {
namespace {

using pdftest::expectValidPdf;
using pdftest::pdfText;
using pdftest::readFile;
using pdftest::statement;
using pdftest::writeFile;

using pdftest::kCreated;

// Builds a string from byte values so cp852 text can be written as numbers.
std::string cp852(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s += static_cast<char>(c);
    return s;
}

// Renders the lines into an in-memory PDF with the fixed creation moment and an optional logo file
// path; finish() must succeed, and the bytes are returned.
std::string render(const std::vector<std::string>& lines, const std::string& logo = {}) {
    StringSink sink;
    PdfDocument doc(sink, PdfDocumentOptions{kCreated, logo});
    for (const auto& l : lines) doc.addLine(l);
    EXPECT_TRUE(doc.finish().ok());
    return sink.bytes;
}

// The stream data of object `number`.
std::string streamOf(const std::string& pdf, int number) {
    // The leading newline keeps object 21 from matching inside 121; the 7 bytes skipped are the
    // word stream and its LF. An absent object gives an empty string.
    const std::string head = "\n" + std::to_string(number) + " 0 obj\n";
    auto at = pdf.find(head);
    if (at == std::string::npos) return {};
    auto s = pdf.find("stream\n", at);
    auto e = pdf.find("endstream", s);
    return pdf.substr(s + 7, e - s - 7);
}

// The strings drawn by Tj in a content stream, in order.
std::vector<std::string> shown(const std::string& content) {
    // Relies on each shown string sitting between a newline, a space and ( and a following ) Tj
    // newline.
    std::vector<std::string> out;
    std::size_t pos = 0;
    while ((pos = content.find("\n (", pos)) != std::string::npos) {
        auto end = content.find(") Tj\n", pos);
        out.push_back(content.substr(pos + 3, end - pos - 3));
        pos = end;
    }
    return out;
}

// Compares with the golden file; ST_UPDATE_GOLDEN=1 writes it instead.
void expectGolden(const std::string& bytes, const std::string& name) {
    const std::string path = std::string(ST_SOURCE_DIR) + "/tests/print/golden/" + name;
    if (std::getenv("ST_UPDATE_GOLDEN")) writeFile(path, bytes);
    const std::string golden = readFile(path);
    // An empty or missing golden file fails instead of passing against nothing.
    ASSERT_FALSE(golden.empty()) << path;
    if (bytes != golden) {
        // On a mismatch the actual bytes are written under the build directory so they can be
        // compared by hand.
        writeFile(std::string(ST_BINARY_DIR) + "/" + name, bytes);
        FAIL() << name << " differs from the golden file; the output is in " << ST_BINARY_DIR;
    }
}

// Covers a title with parentheses, a line of cp852 letters, a run of 20 identical 0xC4 bytes, and
// a line with a backslash and high bytes around a number.
const std::vector<std::string> kSmallStatement = {
    "TABELA AMORTYZACJI (A) ZA 2026",
    cp852({157, 162, 'd', 171, ' ', 189, 'y', 'w', 'i', 'e', 'c', ' ', 165, ' ', 136}),
    std::string(20, '\xc4'),
    "NOTA NK\\R2025_01 \xae" "123\xaf",
};

TEST(PdfDocument, SmallStatementGolden) {
    testkit::TempDataDir dir("pdfdoc");
    // statement adds the packard set-up string, the end marker and the form feed, and
    // pdftest::lines splits the result as the reader would, so the PDF gets exactly what a job
    // file holds.
    const std::string pdf = render(pdftest::lines(statement(kSmallStatement, true)));
    expectGolden(pdf, "small_packard.pdf");
    writeFile("small.pdf", pdf);
    expectValidPdf("small.pdf", 1);
    const std::string text = pdfText("small.pdf");
    // Parentheses come back as braces in the extracted text.
    EXPECT_NE(text.find("TABELA AMORTYZACJI {A} ZA 2026"), std::string::npos) << text;
    EXPECT_NE(text.find("NOTA NK\\R2025_01 123"), std::string::npos) << text;
    EXPECT_NE(text.find("Łodz"), std::string::npos) << text;
    EXPECT_NE(text.find("——————————"), std::string::npos) << text;
}

// The first string is the line with its marked letters replaced; the second is the overlay,
// kOverlayColumns spaces with kGlyphAcute at columns 1 and 3, drawn at the same position 22 820 as
// the line.
TEST(PdfDocument, LodzAndParenthesesInTheContent) {
    const std::string pdf = render({cp852({157, 162, 'd', 171}), "(A)"});
    const std::string content = streamOf(pdf, 201);
    const auto texts = shown(content);
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], cp852({232, 'o', 'd', 'z'}));
    std::string acute(kOverlayColumns, ' ');
    acute[1] = acute[3] = static_cast<char>(kGlyphAcute);
    EXPECT_EQ(texts[1], acute);
    EXPECT_NE(content.find("     22 820 Td\n (" + acute + ") Tj"), std::string::npos);
    // (A) is written as {A}, so no raw parenthesis appears in the content.
    EXPECT_EQ(texts[2], "{A}");
    EXPECT_EQ(content.find("(A)"), std::string::npos);
}

TEST(PdfDocument, OverlayPositionsAndCapitalsOnePointHigher) {
    const std::string content = streamOf(render({cp852({164, 143, 189, 190, 162})}), 201);
    // Collects x, y and the column of the first non-space character of each string drawn in font
    // F2 at size 8; a string of only spaces is recorded as a dash.
    std::regex obj(R"(/F2 8 Tf\n     ([0-9.]+) ([0-9]+) Td\n \(([^)]*)\) Tj)");
    std::vector<std::string> where;
    for (std::sregex_iterator i(content.begin(), content.end(), obj), e; i != e; ++i) {
        std::string text = (*i)[3];
        auto glyph = text.find_first_not_of(' ');
        where.push_back((*i)[1].str() + " " + (*i)[2].str() + " " +
                        (glyph == std::string::npos ? std::string("-") : std::to_string(glyph)));
    }
    // The line, then capital acute (Ć), small acute (ó), ogonek (Ą), capital dot (Ż), small dot (ż).
    ASSERT_GE(where.size(), 6u);
    EXPECT_EQ(where[0], "22 820 0");
    EXPECT_EQ(where[1], "22 821 1");
    EXPECT_EQ(where[2], "22 820 4");
    EXPECT_EQ(where[3], "23.5 820 0");
    EXPECT_EQ(where[4], "22 821 2");
    EXPECT_EQ(where[5], "22 820 3");
}

TEST(PdfDocument, SixtyOneLinesGiveTwoPagesTheSecondWithOneLineOfText) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 61; ++i) lines.push_back("LINIA " + std::to_string(i));
    const std::string pdf = render(lines);
    // Page objects start at 101 and content streams at 201.
    EXPECT_NE(pdf.find("/Count 2\n/Kids [101 0 R 102 0 R]"), std::string::npos);
    const auto first = shown(streamOf(pdf, 201));
    ASSERT_EQ(first.size(), 60u);
    EXPECT_EQ(first.back(), "LINIA 60");
    const std::string second = streamOf(pdf, 202);
    const auto texts = shown(second);
    ASSERT_EQ(texts.size(), 60u);
    EXPECT_EQ(texts[0], "LINIA 61");
    for (std::size_t i = 1; i < texts.size(); ++i) EXPECT_EQ(texts[i], "") << i;
    EXPECT_NE(second.find("     22 53 Td\n () Tj"), std::string::npos);  // the 60th position
    EXPECT_EQ(second.find(" 40 Td"), std::string::npos);

    testkit::TempDataDir dir("pdf61");
    writeFile("p.pdf", pdf);
    expectValidPdf("p.pdf", 2);
}

// Exactly 60 lines must not open a second page.
TEST(PdfDocument, SixtyLinesFillExactlyOnePage) {
    std::vector<std::string> lines(60, "X");
    EXPECT_NE(render(lines).find("/Count 1\n"), std::string::npos);
}

// An empty line list still yields one valid page.
TEST(PdfDocument, AnEmptyFileStillGivesOnePage) {
    const std::string pdf = render({});
    EXPECT_NE(pdf.find("/Count 1\n/Kids [101 0 R]"), std::string::npos);
    testkit::TempDataDir dir("pdfempty");
    writeFile("e.pdf", pdf);
    expectValidPdf("e.pdf", 1);
}

TEST(PdfDocument, LinesStreamLengthAndCrossReferenceAreExact) {
    const std::string pdf = render({"A", "B\rC", "(100 ) (100 x", "\x1bI;logo.bmp;1;2;3;4"});
    // Every "n" entry of the table points at "N 0 obj".
    auto xref = pdf.rfind("xref\n0 ");
    ASSERT_NE(xref, std::string::npos);
    std::istringstream table(pdf.substr(xref + 5));
    int first = 0, count = 0;
    table >> first >> count;
    EXPECT_EQ(count, 302);
    table.ignore(2, '\n');
    std::string entry(20, ' ');
    int used = 0;
    for (int n = 0; n < count; ++n) {
        table.read(entry.data(), 20);
        ASSERT_EQ(entry.substr(18), "\r\n");
        // Only in-use entries, marked n at byte 17, are checked; each 10-digit offset must land on
        // that object's header.
        if (entry[17] != 'n') continue;
        ++used;
        const long off = std::stol(entry.substr(0, 10));
        EXPECT_EQ(pdf.compare(off, std::to_string(n).size() + 6, std::to_string(n) + " 0 obj"), 0) << n;
    }
    EXPECT_EQ(used, 10);  // 1 2 3 5 7 8 9 101 201 301
    // startxref must point at the offset where the xref keyword was found.
    EXPECT_NE(pdf.find("startxref\n" + std::to_string(xref) + "\n%%EOF\n"), std::string::npos);
    // The stream length counts the bytes between "stream" LF and "endstream".
    std::smatch m;
    // The first declared /Length is compared with the byte count of object 201.
    ASSERT_TRUE(std::regex_search(pdf, m, std::regex("<< /Length ([0-9]+)>>stream\n")));
    EXPECT_EQ(streamOf(pdf, 201).size(), std::stoul(m[1]));
    const auto texts = shown(streamOf(pdf, 201));
    EXPECT_EQ(texts[1], "B");  // overprint: two objects at one position
    EXPECT_EQ(texts[2], "C");
    EXPECT_EQ(texts[3], "{100 } {100}x");  // only the first " (100 " is closed
    EXPECT_EQ(texts[4], "");             // the bitmap directive draws nothing
}

// pdfDate writes D:, the local time, then the offset as sign, hours, apostrophe, minutes,
// apostrophe; 120 minutes gives +02'00' and -330 gives -05'30'.
TEST(PdfDocument, CreationDateCarriesTheLocalOffset) {
    EXPECT_EQ(pdfDate(kCreated), "D:20260313123005+01'00'");
    EXPECT_EQ(pdfDate({Date::of(2026, 7, 1), 8, 5, 9, 120}), "D:20260701080509+02'00'");
    EXPECT_EQ(pdfDate({Date::of(2026, 1, 2), 23, 59, 59, -330}), "D:20260102235959-05'30'");
    EXPECT_NE(render({}).find("/CreationDate (D:20260313123005+01'00')"), std::string::npos);
}

// Without a logo path there is no object 6, no XObject resource and no draw call.
TEST(PdfDocument, WithoutLogoNoImageAnywhere) {
    const std::string pdf = render({"X"});
    EXPECT_EQ(pdf.find("\n6 0 obj"), std::string::npos);
    EXPECT_EQ(pdf.find("/XObject"), std::string::npos);
    EXPECT_EQ(pdf.find("/X2 Do"), std::string::npos);
}

// A kLogoBytes file of raw RGB becomes image object 6 of 659 by 144 pixels; 659 * 144 * 3 =
// 284688, the declared length.
TEST(PdfDocument, LogoIsDrawnOnEveryPage) {
    testkit::TempDataDir dir("pdflogo");
    std::string rgb(kLogoBytes, '\0');
    for (std::size_t i = 0; i < rgb.size(); i += 3) rgb[i] = static_cast<char>(i % 251);
    writeFile("LOGO.data", rgb);
    std::vector<std::string> lines(70, "Z LOGO");
    const std::string pdf = render(lines, "LOGO.data");
    EXPECT_NE(pdf.find("\n6 0 obj\n<<\n/Type /XObject\n/Subtype /Image\n/ColorSpace /DeviceRGB\n/Length 284688\n"
                       "/Width 659\n/Height 144\n/BitsPerComponent 8\n>>\nstream\n"),
              std::string::npos);
    // Both pages of the 70 lines must place and scale the image with the same cm operators before
    // X2 Do.
    for (int p : {201, 202})
        EXPECT_NE(streamOf(pdf, p).find("\r\n1. 0. 0. 1. 10. 684. cm\nq\n1 0 0 1 0 30 cm\n580 0 0 127 0 0 cm\n/X2 Do\nQ\n"),
                  std::string::npos);
    EXPECT_NE(pdf.find("/XObject\n<<\n/X2 6 0 R\n>>\n/ProcSet"), std::string::npos);
    writeFile("l.pdf", pdf);
    expectValidPdf("l.pdf", 2);
    auto images = pdftest::run("pdfimages -list l.pdf");
    EXPECT_NE(images.out.find("659   144  rgb     3   8"), std::string::npos) << images.out;
}

// 150 pages of 60 lines go past the 100 page slots below 201 and 301, so page 101 takes 302 and
// its content 303; every object header number must be unique.
TEST(PdfDocument, LongDocumentsNeverReuseAnObjectNumber) {
    testkit::TempDataDir dir("pdflong");
    std::vector<std::string> lines;
    for (int i = 1; i <= 150 * 60; ++i) lines.push_back("STRONA " + std::to_string((i - 1) / 60 + 1) + " LINIA " + std::to_string(i));
    const std::string pdf = render(lines);
    EXPECT_EQ(pdfPageObject(100), 200);
    EXPECT_EQ(pdfContentObject(100), 300);
    EXPECT_EQ(pdfPageObject(101), 302);
    EXPECT_EQ(pdfContentObject(101), 303);
    std::set<int> numbers;
    std::regex head("\n([0-9]+) 0 obj\n");
    for (std::sregex_iterator i(pdf.begin(), pdf.end(), head), e; i != e; ++i)
        EXPECT_TRUE(numbers.insert(std::stoi((*i)[1])).second) << (*i)[1];
    writeFile("long.pdf", pdf);
    expectValidPdf("long.pdf", 150);
    // Page 123 starts with line (123 - 1) * 60 + 1 = 7321.
    auto page = pdftest::run("pdftotext -f 123 -l 123 long.pdf -");
    EXPECT_NE(page.out.find("STRONA 123 LINIA 7321"), std::string::npos) << page.out;
}

}  // namespace
}  // namespace st

namespace st {
namespace {

// pdfLiteral escapes backslash, parentheses, CR and LF, and passes other bytes, NUL and high bytes
// included, through unchanged.
TEST(PdfWriter, LiteralStringsEscapeWhatWouldEndOrBendThem) {
    EXPECT_EQ(pdfLiteral("NK\\R2025_01"), "NK\\\\R2025_01");
    EXPECT_EQ(pdfLiteral("a(b)c\rd\ne"), "a\\(b\\)c\\rd\\ne");
    EXPECT_EQ(pdfLiteral(std::string("\x00\x1b\xe8\xff", 4)), std::string("\x00\x1b\xe8\xff", 4));
}

// parseLocalTime accepts only the full date, T, the time and a Z or a signed HH:MM offset, giving
// the offset in minutes, so -03:30 gives -210. An impossible day, hour 24, a space for T, a
// missing offset, an offset without its colon, trailing text and a null pointer are all refused.
TEST(Clock, FixedMomentsParse) {
    clock::LocalTime t;
    ASSERT_TRUE(clock::parseLocalTime("2026-03-13T12:30:05+01:00", t));
    EXPECT_EQ(pdfDate(t), "D:20260313123005+01'00'");
    ASSERT_TRUE(clock::parseLocalTime("2026-07-01T00:00:00Z", t));
    EXPECT_EQ(t.utcOffsetMinutes, 0);
    ASSERT_TRUE(clock::parseLocalTime("2026-07-01T23:59:59-03:30", t));
    EXPECT_EQ(t.utcOffsetMinutes, -210);
    for (const char* bad : {"", "2026-02-30T10:00:00Z", "2026-03-13 12:30:05+01:00", "2026-03-13T24:00:00Z",
                            "2026-03-13T12:30:05", "2026-03-13T12:30:05+0100", "2026-03-13T12:30:05+01:00x"})
        EXPECT_FALSE(clock::parseLocalTime(bad, t)) << bad;
    EXPECT_FALSE(clock::parseLocalTime(nullptr, t));
}

}  // namespace
}  // namespace st
