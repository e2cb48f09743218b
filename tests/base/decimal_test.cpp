/*
 * Checks Decimal rounding, exact arithmetic, fixed-width field output and parsing, and Date
 * conversion between yyyymmdd text, dd.mm.yyyy text and day arithmetic.
 */
#include <gtest/gtest.h>

#include "base/date.h"
#include "base/decimal.h"

using st::Date;
using st::Decimal;

// Halves round away from zero for both signs: 5.835 gives 5.84 and -2.5 gives -3. str pads to the
// places asked, so 1234.5 gives 1234.50.
TEST(Decimal, RoundsHalvesAwayFromZero) {
    struct Case { const char* in; int places; const char* out; } cases[] = {
        {"0.005", 2, "0.01"},   {"-0.005", 2, "-0.01"}, {"0.0049", 2, "0.00"},
        {"5.835", 2, "5.84"},   {"-5.835", 2, "-5.84"}, {"2.5", 0, "3"},
        {"-2.5", 0, "-3"},      {"1234.5", 2, "1234.50"},
    };
    for (auto& c : cases)
        EXPECT_EQ(Decimal::of(c.in).round(c.places).str(c.places), c.out) << c.in;
}

TEST(Decimal, ArithmeticIsExact) {
    EXPECT_EQ((Decimal::of("70") / Decimal::of("12")).round(2).str(2), "5.83");
    EXPECT_EQ((Decimal::of("12000.00") * Decimal::of("10") / Decimal::of("100")).str(2), "1200.00");
    EXPECT_EQ((Decimal::of("0.1") + Decimal::of("0.2")), Decimal::of("0.3"));
    EXPECT_EQ((Decimal::of("6000") * Decimal::of("40") / Decimal::of("100")).round(2).str(2), "2400.00");
    // field(12, 2) right-aligns into 12 characters and gives nothing when the value does not fit:
    // 999999999.99 fills all 12, and one digit more fails.
    EXPECT_EQ(Decimal::of("999999999.99").field(12, 2).value(), "999999999.99");
    EXPECT_FALSE(Decimal::of("9999999999.99").field(12, 2).has_value());
    EXPECT_EQ(Decimal::of("-99.25").field(12, 2).value(), "      -99.25");
}

TEST(Decimal, ParseRejectsGarbage) {
    for (const char* bad : {"12a", "*****", "1.2.3", "-", "."}) EXPECT_FALSE(Decimal::parse(bad)) << bad;
    // All blanks parse as zero, and leading blanks before a sign are allowed.
    EXPECT_EQ(Decimal::parse("   ").value(), Decimal());
    EXPECT_EQ(Decimal::parse("  -1234.50").value().str(2), "-1234.50");
}

TEST(Date, ConvertsBetweenForms) {
    EXPECT_EQ(Date::fromDtos("20200315").dmy(), "15.03.2020");
    EXPECT_TRUE(Date::fromDtos("       0").empty());
    // An impossible day such as 30 February gives an empty date, while fromDmy gives no value for
    // an invalid day but an empty date for the blank mask.
    EXPECT_TRUE(Date::fromDtos("20200230").empty());
    EXPECT_EQ(Date::fromDmy("29.02.2024").value().dtos(), "20240229");
    EXPECT_FALSE(Date::fromDmy("29.02.2023").has_value());
    EXPECT_TRUE(Date::fromDmy("  .  .    ").value().empty());
    // addDays crosses year ends and leap days.
    EXPECT_EQ(Date::of(2020, 12, 31).addDays(1).dtos(), "20210101");
    EXPECT_EQ(Date::of(2024, 3, 1).addDays(-1).dtos(), "20240229");
}
