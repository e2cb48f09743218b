// TWORZ_PDF over files in a data directory, and the command `st pdf`.
#include "print/pdf_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "common/tables.h"
#include "base/ui.h"
#include "pdf_check.h"
#include "print/pdf_document.h"
#include "print/pdf_line.h"

namespace st {
namespace {

namespace sfs = std::filesystem;
using pdftest::expectValidPdf;
using pdftest::pdfText;
using pdftest::readFile;
using pdftest::statement;
using pdftest::writeFile;

using pdftest::kCreated;

// Text strings drawn, with their font, non-empty ones only, over the whole file.
std::vector<std::string> drawn(const std::string& pdf) {
    // Each "Tf" is taken to be followed by one string shown with Tj. The font is the text from the
    // last four-space-indented name up to "Tf", so "    /F2 8 Tf" gives the entry "/F2 8 |text",
    // the form the PACKARD test checks. The search goes on from that string's end.
    std::vector<std::string> out;
    std::size_t pos = 0;
    while ((pos = pdf.find("Tf\n", pos)) != std::string::npos) {
        const std::string font = pdf.substr(pdf.rfind("    /", pos) + 4, pos - pdf.rfind("    /", pos) - 4);
        auto open = pdf.find("\n (", pos);
        auto close = pdf.find(") Tj\n", open);
        std::string text = pdf.substr(open + 3, close - open - 3);
        if (!text.empty()) out.push_back(font + "|" + text);
        pos = close;
    }
    return out;
}

// A heading whose parentheses the PDF shows as braces, a line of non-ASCII code-page bytes and a
// data row. statement() wraps them into a print job, in the PACKARD form when its second argument
// is true.
const std::vector<std::string> kLines = {
    "ZESTAWIENIE (2026)", "\x9d\xa2" "d\xab", "KOMP-01  SERWER            16800.00",
};

// The same statement is exported once in PACKARD form and once in ESC/P form. Both must come out
// with identical drawn strings, all in one font.
TEST(TworzPdf, PackardAndOtherPrintersAreDrawnTheSameWay) {
    testkit::TempDataDir dir("tworz");
    sfs::create_directory("rob");
    RecordingUi ui;
    std::string packardPdf, otherPdf;

    writeFile("rob/wydruk01.prn", statement(kLines, true));
    // The blanks after "PACKARD" still count as that printer, because no conversion copy is
    // written. The requested name "hp" gives pdf/hp.pdf.
    ASSERT_TRUE(TWORZ_PDF(ui, {"rob\\wydruk01.prn", "hp", "PACKARD   ", 1, kCreated}, &packardPdf).ok());
    EXPECT_EQ(packardPdf, "pdf/hp.pdf");
    EXPECT_TRUE(ui.saw("timed:1:Tworze pdf/hp.pdf"));
    EXPECT_FALSE(sfs::exists("rob/pdf01.txt"));

    // The same job is rewritten in the ESC/P form. This export converts it through rob/pdf01.txt,
    // and its message names that copy.
    writeFile("rob/wydruk01.prn", statement(kLines, false));
    ASSERT_TRUE(TWORZ_PDF(ui, {"rob\\wydruk01.prn", "epson", "EPSON LX  ", 1, kCreated}, &otherPdf).ok());
    EXPECT_TRUE(ui.saw("timed:2:Tworze pdf/epson.pdf z rob/pdf01.txt"));
    EXPECT_TRUE(sfs::exists("rob/pdf01.txt"));

    const auto a = drawn(readFile(packardPdf)), b = drawn(readFile(otherPdf));
    EXPECT_EQ(a, b);
    ASSERT_FALSE(a.empty());
    // Every drawn string is in font F2 at 8 points, as built by drawn().
    for (const auto& t : a) EXPECT_EQ(t.substr(0, 7), "/F2 8 |") << t;
    expectValidPdf(packardPdf, 1);
    expectValidPdf(otherPdf, 1);
    // The heading's "(2026)" reaches the PDF text as "{2026}", the same parenthesis replacement
    // KODUJ makes.
    EXPECT_NE(pdfText(otherPdf).find("ZESTAWIENIE {2026}"), std::string::npos);

    // Without the conversion an ESC/P file would show its codes as text.
    std::string raw;
    // rob/wydruk01.prn still holds the ESC/P form here. Naming a PACKARD printer skips the
    // conversion, so the drawn strings must differ from a.
    ASSERT_TRUE(TWORZ_PDF(ui, {"rob\\wydruk01.prn", "raw", "PACKARD", 1, kCreated}, &raw).ok());
    EXPECT_NE(drawn(readFile(raw)), a);
}

TEST(TworzPdf, EscpGolden) {
    testkit::TempDataDir dir("tworzg");
    sfs::create_directory("rob");
    writeFile("rob/wydruk01.prn", statement(kLines, false));
    QuietUi ui;
    std::string path;
    // An empty name falls back to the input's base name, giving pdf/wydruk01.pdf. The
    // byte-for-byte match with the golden file depends on the fixed kCreated time.
    ASSERT_TRUE(TWORZ_PDF(ui, {"rob\\wydruk01.prn", "", "EPSON", 1, kCreated}, &path).ok());
    EXPECT_EQ(path, "pdf/wydruk01.pdf");
    const std::string golden = std::string(ST_SOURCE_DIR) + "/tests/print/golden/small_escp.pdf";
    // With ST_UPDATE_GOLDEN set, the golden file is overwritten first, so this run's comparison
    // always passes.
    if (std::getenv("ST_UPDATE_GOLDEN")) writeFile(golden, readFile(path));
    EXPECT_EQ(readFile(path), readFile(golden));
}

TEST(TworzPdf, NamesDirectoriesAndFailures) {
    testkit::TempDataDir dir("tworzn");
    QuietUi ui;
    std::string path;
    // A missing input gives NotFound and must not create the pdf directory.
    EXPECT_EQ(TWORZ_PDF(ui, {"rob\\wydruk01.prn", "x", "PACKARD", 1, kCreated}, &path).code(), Code::NotFound);
    EXPECT_FALSE(sfs::exists("pdf"));

    sfs::create_directory("PDF");  // an existing directory in upper case is used
    // The file is written as Statement.PRN but asked for as statement.prn, so the lookup has to
    // ignore case.
    writeFile("Statement.PRN", "A\r\n");
    // The name is trimmed and each slash becomes an underscore: " ../../etc/x " gives
    // ".._.._etc_x", which stays inside PDF.
    ASSERT_TRUE(TWORZ_PDF(ui, {"statement.prn", " ../../etc/x ", "PACKARD", 1, kCreated}, &path).ok());
    EXPECT_EQ(path, "PDF/.._.._etc_x.pdf");
    EXPECT_FALSE(sfs::exists("pdf"));
    // A file outside rob/ is drawn as it is, whatever the printer.
    ASSERT_TRUE(TWORZ_PDF(ui, {"statement.prn", "", "EPSON", 1, kCreated}, &path).ok());
    EXPECT_EQ(path, "PDF/statement.pdf");
    EXPECT_FALSE(sfs::exists("rob"));

    // A PDF that cannot be written leaves the old one as it was.
    const std::string before = readFile(path);
    // Owner read and execute only, so no new file can be created in PDF. Root ignores these bits,
    // which is why the check runs only for other users.
    sfs::permissions("PDF", sfs::perms::owner_read | sfs::perms::owner_exec);
    if (::geteuid() != 0) {
        EXPECT_FALSE(TWORZ_PDF(ui, {"statement.prn", "", "EPSON", 1, kCreated}, &path).ok());
        EXPECT_EQ(readFile(path), before);
    }
    // Write permission is restored so the directory can be changed and removed again.
    sfs::permissions("PDF", sfs::perms::owner_all);
}

TEST(TworzPdf, LogoOnlyFromAPictureOfTheRightSize) {
    testkit::TempDataDir dir("tworzlogo");
    writeFile("a.prn", "A\r\n");
    QuietUi ui;
    std::string path;
    // Only a logo.DATA of exactly kLogoBytes adds an image XObject drawn with "/X2 Do". Sizes 0,
    // 1000 and kLogoBytes+1 must give a PDF without one.
    for (std::size_t size : {std::size_t(0), std::size_t(1000), std::size_t(kLogoBytes + 1), std::size_t(kLogoBytes)}) {
        writeFile("logo.DATA", std::string(size, '\x7f'));
        ASSERT_TRUE(TWORZ_PDF(ui, {"a.prn", "", "PACKARD", 1, kCreated}, &path).ok());
        const std::string pdf = readFile(path);
        EXPECT_EQ(pdf.find("/X2 Do") != std::string::npos, size == kLogoBytes) << size;
        EXPECT_EQ(pdf.find("/XObject") != std::string::npos, size == kLogoBytes) << size;
        expectValidPdf(path, 1);
    }
}

TEST(TworzPdf, DefaultNames) {
    // The directory is dropped for either separator, and the extension only from the last
    // component. "/tmp/a.b/zestawienie" has its dot in a directory, so nothing is cut.
    EXPECT_EQ(pdfDefaultName("rob\\wydruk01.prn"), "wydruk01");
    EXPECT_EQ(pdfDefaultName("rob/wydruk51.prn"), "wydruk51");
    EXPECT_EQ(pdfDefaultName("TXT\\NOTA.TXT"), "NOTA");
    EXPECT_EQ(pdfDefaultName("/tmp/a.b/zestawienie"), "zestawienie");
    // pdfFileName trims outer blanks and keeps inner ones; an all-blank name gives "".
    EXPECT_EQ(pdfFileName("   "), "");
    EXPECT_EQ(pdfFileName("  faktura 12  "), "faktura 12");
    // In these cases a copy is needed only for an EPSON job under rob, with either case and either
    // separator. A PACKARD printer or a file outside rob needs none.
    EXPECT_TRUE(pdfNeedsEscpCopy("EPSON", "rob\\wydruk01.prn"));
    EXPECT_TRUE(pdfNeedsEscpCopy("EPSON", "ROB/wydruk01.prn"));
    EXPECT_FALSE(pdfNeedsEscpCopy("PACKARD 5L", "rob\\wydruk01.prn"));
    EXPECT_FALSE(pdfNeedsEscpCopy("EPSON", "txt\\nota.txt"));
}

// A statement of thousands of lines with every Polish letter, both kinds of
// overstrike, every printer code the export knows and the replaced bytes,
// in a random mix (the seed is printed).
std::string bigStatement(unsigned seed, int lines, bool packard) {
    // Seeded from the caller, so the printed seed reproduces the exact file.
    std::mt19937 rng(seed);
    const std::vector<std::string> pieces = {
        "\xa4\xa5\xa8\xa9\x8f\x86\xe3\xe4\xe0\xa2\x97\x98\x8d\xab\xbd\xbe\x9d\x88",
        "L\b/", "l\b/", "\xc4\xc4\xc4", "\xae" "x\xaf", "(100 ", "(A)", "NK\\R2025_01", "x\b'", "y\b,", "z\b,\f",
        std::string(kPclSetup), std::string(kPclLargeSetup), "\x1b!\x05", "\x1b!!", "\x1b" "3 ", "\x1b!\x01",
        "\x1b!\x11", "\x1b" "3\x1c", "\r", "KOMP-01 SERWER PLIKOW 16800.00", "     ", "\f",
    };
    std::vector<std::string> out;
    for (int i = 0; i < lines; ++i) {
        std::string l = "WIERSZ " + std::to_string(i + 1) + " ";
        // Each line is "WIERSZ n " followed by 0 to 5 random pieces.
        const int n = static_cast<int>(rng() % 6);
        for (int k = 0; k < n; ++k) l += pieces[rng() % pieces.size()];
        // Every 97th line becomes an escape line naming logo.bmp. The 100-line rule is applied
        // after it, so i = 0 ends up as "KONTROLA 0".
        if (i % 97 == 0) l = "\x1bI;logo.bmp;0;0;100;100";
        if (i % 100 == 0) l = "KONTROLA " + std::to_string(i);
        out.push_back(l);
    }
    return statement(out, packard);
}

TEST(TworzPdf, StatementSizedFilesAreValidAndReadable) {
    testkit::TempDataDir dir("tworzbig");
    sfs::create_directory("rob");
    // A new seed on every run. SCOPED_TRACE adds it to each failure so the run can be repeated.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    QuietUi ui;
    for (bool packard : {true, false}) {
        writeFile("rob/wydruk01.prn", bigStatement(seed, 6000, packard));
        std::string path;
        ASSERT_TRUE(TWORZ_PDF(ui, {"rob/wydruk01.prn", "big", packard ? "PACKARD" : "OKI", 1, kCreated}, &path).ok());
        // The expected line count is the 6000 generated lines plus 3, plus 1 for the non-PACKARD
        // form. At 60 lines a page, rounded up: 6003 → 101 pages and 6004 → 101 pages.
        const int lines = 6000 + 3 + (packard ? 0 : 1);
        expectValidPdf(path, (lines + 59) / 60);
        const std::string text = pdfText(path);
        // i = 5900 is a multiple of 100, so that line is exactly "KONTROLA 5900".
        EXPECT_NE(text.find("KONTROLA 5900\n"), std::string::npos);
        EXPECT_NE(text.find("*** KONIEC ***"), std::string::npos);
        EXPECT_NE(text.find("Ł"), std::string::npos);
        EXPECT_NE(text.find("ł"), std::string::npos);
        // pdffonts must list CourierNew as a standard Type 1 font.
        auto fonts = pdftest::run("pdffonts " + path);
        EXPECT_NE(fonts.out.find("CourierNew                           Type 1            Standard"), std::string::npos)
            << fonts.out;
    }
}

TEST(StPdfCommand, ExportsAnyFileAndSaysWhere) {
    testkit::TempDataDir dir("stpdf");
    sfs::create_directory("rob");
    writeFile("rob/wydruk01.prn", statement(kLines, false));
    const std::string st = std::string(ST_BINARY_DIR) + "/st";
    // ST_NOW fixes the clock, so the command's output can equal the golden file that EscpGolden
    // checks.
    const std::string env = "ST_NOW=2026-03-13T12:30:05+01:00 ";

    // On success the command prints only the PDF's path and exits 0.
    auto r = pdftest::run(env + st + " pdf rob/wydruk01.prn --printer EPSON");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "pdf/wydruk01.pdf\n");
    // Station 11 without a company file: its own conversion copy.
    EXPECT_TRUE(sfs::exists("rob/pdf11.txt"));
    EXPECT_EQ(readFile("pdf/wydruk01.pdf"),
              readFile(std::string(ST_SOURCE_DIR) + "/tests/print/golden/small_escp.pdf"));

    // A second positional argument is the PDF name and comes out in lower case: "Faktura" →
    // pdf/faktura.pdf.
    r = pdftest::run(env + st + " pdf rob/wydruk01.prn Faktura");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "pdf/faktura.pdf\n");

    r = pdftest::run(st + " pdf rob/brak.prn");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("rob/brak.prn: no such file"), std::string::npos) << r.out;
    r = pdftest::run(st + " pdf");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("usage: st pdf"), std::string::npos) << r.out;
    // Three positional arguments, or "--printer" with no value after it, are usage errors with
    // status 1.
    r = pdftest::run(st + " pdf a b c");
    EXPECT_EQ(r.status, 1);
    r = pdftest::run(st + " pdf rob/wydruk01.prn --printer");
    EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace st
