// The ESC/P conversion copy and its two replacement helpers.
#include "print/escp_copy.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/tables.h"
#include "print/pdf_line.h"

namespace st {
namespace {

// Both helpers replace every occurrence; an empty pattern, or one that never appears, leaves the
// text unchanged.
TEST(EscpCopy, ReplaceHelpers) {
    EXPECT_EQ(ZMIEN_CIAG("a--b--", "--", "+"), "a+b+");
    EXPECT_EQ(ZMIEN_CIAG("abc", "", "x"), "abc");
    EXPECT_EQ(ZMIEN_XXX("a\x1b!xb\x1b!", "\x1b!", "[]"), "a[]b[]");
    EXPECT_EQ(ZMIEN_XXX("no prefix", "\x1b!", "[]"), "no prefix");
}

TEST(EscpCopy, LinesBeforeTheFirstLineSpacingCodeStayAsTheyAre) {
    // One EscpConversion carries state across line() calls: ESC "!" codes pass unchanged until a
    // line with ESC "3" has been seen.
    EscpConversion c;
    EXPECT_EQ(c.line("\x1b!\x05 before"), "\x1b!\x05 before");
    EXPECT_EQ(c.line("\x1b" "3 x"), " x");  // ESC "3" removed, its byte stays
    EXPECT_EQ(c.line("\x1b!\x05" "after"), std::string(kPclSetup) + "after");
}

// The cases run in order on one object, so only the first is a "first line". ESC "!" "!" gives the
// large setup, ESC "!" 1 is dropped, and any other ESC "!" becomes kPclSetup.
TEST(EscpCopy, ConversionTable) {
    const std::string pcl(kPclSetup), large(kPclLargeSetup);
    const struct {
        std::string in, out;
    } cases[] = {
        {"\x1b" "3\x1e" "A\x1b" "3B", "AB"},              // first line: ESC "3" 30 removed whole
        {"\x1b" "3\x1e" "B", "\x1e" "B"},                  // later lines: only ESC "3"
        {"\x1b!!X", large + "X"},
        {std::string("\x1b!\x01\x1b!\x05", 6) + "Y", pcl + "Y"},
        {std::string("\x1b!\x05", 3) + "Z", pcl + "Z"},
        {std::string("a\x1b!\x01" "b", 5), "ab"},
        {"\x1b!\x30" "c\x1b!", pcl + "c" + pcl},           // any other ESC "!" with its byte
    };
    EscpConversion c;
    for (const auto& k : cases) EXPECT_EQ(c.line(k.in), k.out) << testing::PrintToString(k.in);
}

// Every output line, including the unterminated last one, ends with CR LF; a missing input gives
// NotFound.
TEST(EscpCopy, CopyFileEndsEveryLineWithCrLf) {
    testkit::TempDataDir dir("escp");
    std::ofstream("in.prn", std::ios::binary) << "\x1b" "3 \r\n\x1b!\x05\r\nLINIA\r\nBEZ KONCA";
    ASSERT_TRUE(escpConversionCopy("in.prn", "out.txt").ok());
    std::ifstream in("out.txt", std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), " \r\n" + std::string(kPclSetup) + "\r\nLINIA\r\nBEZ KONCA\r\n");
    EXPECT_EQ(escpConversionCopy("missing.prn", "out.txt").code(), Code::NotFound);
}

}  // namespace
}  // namespace st
