/*
 * Checks Picture, the picture-driven formatting of numbers and text. TRANSFORM formats a Decimal
 * through a picture string, and parse exposes the layout it reads: the function flags, the width,
 * the digit counts and which positions hold digits. parseBuffer turns an edited buffer back into a
 * Decimal, and formatText and acceptText apply text pictures using a code page for Polish case.
 */
#include "text/picture.h"

#include <gtest/gtest.h>

#include "text/codepage.h"

namespace st {
namespace {

// The cases cover these rules: @Z blanks a zero value; a value too big for the digits fills every
// digit position with "*" but keeps the spaces and the point; rounding goes half away from zero,
// so "12.345" in "999.99" gives " 12.35".
TEST(Picture, NumbersInTheirPictures) {
    struct {
        const char* pic;
        const char* value;
        const char* want;
    } cases[] = {
        {"@Z 999 999 999.99", "1234.5", "      1 234.50"},
        {"@Z 999 999 999.99", "0", "              "},
        {"@Z 999 999 999.99", "999999999.99", "999 999 999.99"},
        {"@Z 999 999 999.99", "1000000", "  1 000 000.00"},
        {"@Z 999 999 999.99", "-1234.5", "     -1 234.50"},
        {"@Z 999 999 999.99", "0.01", "          0.01"},
        {"999 999 999.99", "0", "          0.00"},
        {"999.99", "100", "100.00"},
        {"999.99", "5", "  5.00"},
        {"999.99", "12.345", " 12.35"},   // halves away from zero
        {"999.99", "-12.345", "-12.35"},
        {"9999", "2020", "2020"},
        {"@Z 999", "0", "   "},
        {"@Z 999", "60", " 60"},
        {"@Z 9999999.99", "12.5", "     12.50"},
        {"@Z 999 999.99", "123456.78", "123 456.78"},
        {"999", "1000", "***"},
        {"999.99", "-100", "***.**"},
        {"999 999 999.99", "1234567890", "*** *** ***.**"},
    };
    for (auto c : cases) {
        // Decimal::of parses the text, so every value is exact before formatting.
        EXPECT_EQ(TRANSFORM(Decimal::of(c.value), c.pic), c.want) << c.pic << " " << c.value;
    }
}

TEST(Picture, ParsedOnceKnowsItsShape) {
    Picture p = Picture::parse("@Z 999 999 999.99");
    EXPECT_TRUE(p.zeroBlank());
    EXPECT_TRUE(p.numeric());
    // The width counts everything after the "@Z " prefix: 9 digits, 2 spaces, the point and 2
    // decimals give 14.
    EXPECT_EQ(p.width(), 14);
    EXPECT_EQ(p.intDigits(), 9);
    EXPECT_EQ(p.decimals(), 2);
    EXPECT_TRUE(p.isDigitPos(0));
    // Positions index the template after the prefix, so position 3 is the space after "999".
    EXPECT_FALSE(p.isDigitPos(3));
    Picture u = Picture::parse("@!");
    EXPECT_TRUE(u.upper());
    // "@!" has only a function and no template positions.
    EXPECT_FALSE(u.hasTemplate());
    Picture s = Picture::parse("@!S30");
    // The S30 scroll width and the "!" upper-case flag combine in one function string.
    EXPECT_EQ(s.scrollWidth(), 30);
    EXPECT_TRUE(s.upper());
}

TEST(Picture, BufferReadsBackExactly) {
    EXPECT_EQ(Picture::parseBuffer("  1 234.50", 2), Decimal::of("1234.50"));
    // Spaces inside the digits are skipped, so "123 4   .  " reads as 1234.
    EXPECT_EQ(Picture::parseBuffer("123 4   .  ", 2), Decimal::of("1234"));
    EXPECT_EQ(Picture::parseBuffer("   -5.25", 2), Decimal::of("-5.25"));
    EXPECT_EQ(Picture::parseBuffer("  0.1  ", 2), Decimal::of("0.1"));
    // A buffer with no digits at all gives no value, not zero.
    EXPECT_FALSE(Picture::parseBuffer("      .  ", 2).has_value());
    // 0.1 + 0.2 read from buffers is exactly 0.3
    EXPECT_EQ(*Picture::parseBuffer("0.10", 2) + *Picture::parseBuffer("0.20", 2), Decimal::of("0.3"));
}

TEST(Picture, TextPicturesUpperCasePolishLetters) {
    const CodePage& cp = CodePage::cp852();
    Picture p = Picture::parse("@!");
    std::string lodz = cp.fromUtf8("łódź");
    // The code page is passed in so that Polish small letters, not just ASCII, get upper-cased.
    EXPECT_EQ(cp.toUtf8(p.formatText(lodz, &cp)), "ŁÓDŹ");
    Picture t = Picture::parse("!XX");
    // With "!XX" only the first position is upper-cased.
    EXPECT_EQ(cp.toUtf8(t.formatText(cp.fromUtf8("ąbc"), &cp)), "Ąbc");
    EXPECT_EQ(t.acceptText(0, 'a', &cp), 'A');
    // acceptText returns the byte to store, or -1 when the position refuses the key; a "9"
    // position takes digits only.
    EXPECT_EQ(Picture::parse("99").acceptText(0, 'a', &cp), -1);
    EXPECT_EQ(Picture::parse("99").acceptText(1, '7', &cp), '7');
}

}  // namespace
}  // namespace st
