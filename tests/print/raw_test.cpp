// The raw back-end: the bytes that reach the printer.
#include <gtest/gtest.h>

#include "print/raw.h"
#include "print_fixture.h"

namespace st {
namespace {

using printtest::MemoryOutput;
using printtest::writeFile;

// Collects what PRNTYPEFILE sends into memory. When lines is given, it receives the number of
// lines printed.
std::string raw(const std::string& file, int margin, long from, long to, long* lines = nullptr) {
    MemoryOutput out;
    EXPECT_TRUE(PRNTYPEFILE(file, margin, from, to, out, lines).ok());
    return out.bytes;
}

TEST(RawBackEnd, RangeAndMarginGolden) {
    testkit::TempDataDir dir("raw");
    writeFile("a.prn", "SET\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\nL7\r\nL8\r\nL9\r\nL10\r\n\f\r\n");
    long n = 0;
    // An extra CR LF always comes before the first line. Here 11 lines print: SET, L2 to L10 and
    // the form-feed line.
    EXPECT_EQ(raw("a.prn", 0, 0, 999999, &n), "\r\nSET\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\nL7\r\nL8\r\nL9\r\nL10\r\n\f\r\n");
    EXPECT_EQ(n, 11);
    EXPECT_EQ(raw("a.prn", 0, 5, 9, &n), "\r\nL5\r\nL6\r\nL7\r\nL8\r\nL9\r\n");
    EXPECT_EQ(n, 5);
    // A margin of 3 puts three blanks before each printed line.
    EXPECT_EQ(raw("a.prn", 3, 1, 2), "\r\n   SET\r\n   L2\r\n");
    EXPECT_EQ(raw("a.prn", 0, 11, 999999), "\r\n\f\r\n");
    // A range past the end prints only the leading CR LF.
    EXPECT_EQ(raw("a.prn", 0, 50, 60), "\r\n");
}

TEST(RawBackEnd, LoneCrEndsALineAndLastLineWithoutEnd) {
    testkit::TempDataDir dir("rawcr");
    writeFile("a.prn", "A\rB\r\nC");
    // A lone CR ends line A. The last line, C, has no end and goes out without one.
    EXPECT_EQ(raw("a.prn", 2, 2, 3), "\r\n  B\r\n  C");
}

TEST(RawBackEnd, LinesCrossingBlockBoundaries) {
    testkit::TempDataDir dir("rawblock");
    // Line 2 runs across the first block end; line 3's CR LF is split by the
    // second block end; a line longer than a block goes out whole.
    std::string l1(kRawBlock - 10, 'a');
    std::string l2(30, 'b');
    std::string l3(kRawBlock - 25, 'c');
    std::string l4(kRawBlock * 2 + 5, 'd');
    std::string file = l1 + "\r\n" + l2 + "\r\n" + l3 + "\r\n" + l4 + "\r\nend\r\n";
    ASSERT_EQ((l1 + "\r\n" + l2 + "\r\n" + l3 + "\r").size(), 2 * kRawBlock);
    writeFile("a.prn", file);
    EXPECT_EQ(raw("a.prn", 0, 0, 999999), "\r\n" + file);
    EXPECT_EQ(raw("a.prn", 4, 2, 3), "\r\n    " + l2 + "\r\n    " + l3 + "\r\n");
    EXPECT_EQ(raw("a.prn", 1, 4, 5), "\r\n " + l4 + "\r\n end\r\n");
}

TEST(RawBackEnd, MissingFileIsAnOpenError) {
    testkit::TempDataDir dir("rawmiss");
    MemoryOutput out;
    Status s = PRNTYPEFILE("none.prn", 0, 0, 999999, out);
    EXPECT_FALSE(s.ok());
    // The message names the file, and nothing is written to the output.
    EXPECT_NE(s.message().find("Open Error: none.prn"), std::string::npos);
    EXPECT_EQ(out.bytes, "");
}

}  // namespace
}  // namespace st
