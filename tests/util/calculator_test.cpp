// The calculator's logic: typing, the operations and their tape, the display
// form, overflow, the memory keys and what goes back to a field.
#include <gtest/gtest.h>

#include <string>

#include "base/decimal.h"
#include "platform/keys.h"
#include "util/calculator.h"

namespace {

using st::Calculator;
using st::Decimal;
namespace key = st::key;

// Keys as a string: every character its own key, 'E' Enter, 'B' Backspace.
void type(Calculator& c, const std::string& keys) {
    for (char ch : keys) {
        int k = ch == 'E' ? key::Enter : ch == 'B' ? key::Backspace : static_cast<unsigned char>(ch);
        c.key(k);
    }
}

std::string trimmed(std::string s) {
    size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b);
}

struct Case {
    const char* keys;
    const char* display;  // row 23, trimmed
};

TEST(Calculator, KeySequencesShowTheirResult) {
    const Case cases[] = {
        {"12+30=", "42"},
        {"12+30E", "42"},
        {"7/0=", "0"},
        {"1/3=", "0.333 333"},
        {"2/3=", "0.666 667"},                     // rounded, not cut
        {"-5*2=", "-10"},
        {"12+30=5", "42"},                         // after = a digit does nothing
        {"12+30=+8=", "50"},                       // + continues from the result
        {"12+30=C", "0"},
        {"123456789012345", "123 456 789 012 345"},
        {"1234567890123456", "123 456 789 012 345"},  // a sixteenth digit is refused
        {"0.1+0.2=", "0.3"},                       // exact decimals
        {"1,5*2=", "3"},                           // a comma is the point
        {"1234.5", "1 234.5"},
        {"0.1234567", "0.123 456 7"},
        {"12.", "12."},
        {"1234B", "123"},
        {"5B", "0"},
        {"00007", "7"},
        {"1..5", "1.5"},
        {"12+-3=", "9"},                           // a second operator replaces the first
        {"12+30+", "0"},                           // the running result went onto the tape
        {"100*100000000000000=", "*** *** *** *** ***"},
        {"99999999999999*10=", "999 999 999 999 990"},
        {"1000000000000/3=", "333 333 333 333.333"},  // fewer decimals where 19 columns end
        {"0-99999999999999-1=", "*** *** *** *** ***"},
    };
    for (const Case& c : cases) {
        std::string memory;
        Calculator calc(memory);
        type(calc, c.keys);
        EXPECT_EQ(trimmed(calc.display()), c.display) << c.keys;
        EXPECT_EQ(calc.display().size(), 19u) << c.keys;
    }
}

TEST(Calculator, TapeOfAnAddition) {
    std::string memory;
    Calculator c(memory);
    type(c, "12+30=");
    const auto& t = c.tape();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0], "                 12");
    EXPECT_EQ(t[1], "                  +");
    EXPECT_EQ(t[2], "                 30");
    EXPECT_EQ(t[3], std::string(19, '-'));
    // The result goes onto the tape with the next operator.
    type(c, "*");
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[4], "                 42");
    EXPECT_EQ(t[5], "                  *");
    EXPECT_EQ(c.pending(), '*');
}

TEST(Calculator, TapeKeepsTheNewestLinesAndOverflowRings) {
    std::string memory;
    Calculator c(memory);
    for (int i = 0; i < 20; ++i) type(c, "1+");
    EXPECT_EQ(c.tape().size(), size_t(Calculator::kTapeLines));
    EXPECT_EQ(c.tape().back(), "                  +");
    EXPECT_FALSE(c.takeBell());
    type(c, "C999999999999999*9=");
    EXPECT_TRUE(c.takeBell());
    EXPECT_FALSE(c.takeBell());  // taken once
    EXPECT_FALSE(c.result().has_value());  // the overflow mark is no value
}

TEST(Calculator, MinusBeforeTheFirstNumberIsItsSign) {
    std::string memory;
    Calculator c(memory);
    type(c, "-");
    EXPECT_EQ(c.tape().back().back(), '-');
    type(c, "+");  // "+" takes the sign away again
    EXPECT_EQ(c.tape().back().back(), ' ');
    type(c, "5*2=");
    EXPECT_EQ(trimmed(c.display()), "10");
}

TEST(Calculator, MemoryStoresAndGivesBack) {
    std::string memory;
    Calculator c(memory);
    type(c, "25+4");
    c.key('M');
    EXPECT_EQ(memory, "4");  // the second operand when it is not 0
    type(c, "=");
    c.key('m');
    EXPECT_EQ(memory, "29");  // else the first
    c.key('C');
    c.key('n');
    EXPECT_TRUE(memory.empty());
    std::vector<int> fed = c.takeFeed();
    ASSERT_EQ(fed.size(), 3u);
    EXPECT_EQ(fed[0], key::Enter);
    EXPECT_EQ(fed[1], '2');
    EXPECT_EQ(fed[2], '9');
    for (int k : fed) c.key(k);  // read as typed
    EXPECT_EQ(trimmed(c.display()), "29");
    c.key('N');  // nothing stored: nothing fed
    EXPECT_TRUE(c.takeFeed().empty());
}

TEST(Calculator, WhatGoesBackToTheField) {
    struct FieldCase {
        const char* field;
        const char* keys;
        const char* back;  // "" = the field keeps its value
    } cases[] = {
        {"5", "", ""},             // left at once: the field keeps 5
        {"1234.5", "", ""},        // and 1234.5
        {"1234.5", "+", ""},       // an operator alone computes nothing
        {"5", "3", "3"},           // 1 to 19 are not loaded: typing starts afresh
        {"1234.5", "*2=", "2469"},
        {"20", "+5", "5"},         // the second operand when it is not 0
        {"7.25", "B", "7.2"},      // loaded with 2 decimals, then edited
        {"0", "12+30=", "42"},
        {"5", "3C", "0"},          // typed, then cleared
    };
    for (const FieldCase& fc : cases) {
        std::string memory;
        Calculator c(memory);
        c.load(Decimal::of(fc.field));
        type(c, fc.keys);
        std::optional<Decimal> back = c.result();
        if (*fc.back == 0) {
            EXPECT_FALSE(back.has_value()) << fc.field << " " << fc.keys;
        } else {
            ASSERT_TRUE(back.has_value()) << fc.field << " " << fc.keys;
            EXPECT_EQ(*back, Decimal::of(fc.back)) << fc.field << " " << fc.keys;
        }
    }
}

TEST(Calculator, LoadingShowsTheField) {
    std::string memory;
    Calculator c(memory);
    c.load(Decimal::of("1234.5"));
    EXPECT_EQ(trimmed(c.display()), "1 234.50");
    c.clear();
    c.load(Decimal::of("19"));
    EXPECT_EQ(trimmed(c.display()), "0");
    c.load(Decimal::of("20"));
    EXPECT_EQ(trimmed(c.display()), "20");
}

TEST(Decimal, CheckedProductsAndQuotientsOfLargeOperands) {
    const Decimal big = Decimal::of("999999999999999");
    EXPECT_EQ(big.checkedMul(Decimal::of("1"))->str(0), "999999999999999");
    EXPECT_EQ(big.checkedMul(Decimal::of("0.5"))->str(1), "499999999999999.5");
    EXPECT_EQ(big.checkedDiv(Decimal::of("3"))->str(6), "333333333333333.000000");
    EXPECT_EQ(Decimal::of("1").checkedDiv(Decimal::of("3"))->round(6).str(6), "0.333333");
    EXPECT_EQ(Decimal::of("-7").checkedDiv(Decimal::of("2"))->str(2), "-3.50");
    EXPECT_EQ(Decimal::of("7").checkedDiv(Decimal())->str(0), "0");
    EXPECT_EQ(Decimal::of("-1.5").checkedMul(Decimal::of("-1.5"))->str(2), "2.25");
    // 10^30 * 10^30 leaves the range: reported, not wrapped.
    const Decimal huge = Decimal::of("1000000000000000000000000");
    EXPECT_FALSE(huge.checkedMul(huge).has_value());
}

}  // namespace
