// The calculator on the headless screen: its layout, moving it, and the
// value that goes back into the numeric field it was opened from.
#include "screen/calculator_view.h"

#include <string>

#include "screen/form.h"
#include "screen_fixture.h"

namespace st::screentest {
namespace {

class CalculatorView : public ScreenTest {
protected:
    void SetUp() override {
        kb.setHotKey(key::AltK, [this] { KALK(scr, lx, memory); });
    }
    // Keys typed after the calculator has cleared the keyboard.
    void typed(const std::string& keys) {
        for (char c : keys) {
            int k = c == 'E' ? key::Enter : c == 'X' ? key::Esc : static_cast<unsigned char>(c);
            term.feedTyped({k});
        }
    }
    // Runs a form with one numeric field holding `start`: Alt+K, the keys,
    // then Enter ends the form.  Returns the field's value.
    Decimal fieldAfter(const char* start, const std::string& calcKeys, const char* picture = "@Z 999 999.99") {
        Decimal v = Decimal::of(start);
        Form f(scr);
        f.get(3, 40, v, picture);
        term.feed(key::AltK);
        typed(calcKeys);
        term.feedTyped({key::Enter});
        f.read();
        return v;
    }

    int lx = 60;
    std::string memory;
};

TEST_F(CalculatorView, LayoutOfAnAddition) {
    scr.say(10, 0, "underneath");
    const std::string before = scr.dump();
    typed("12+30=X");
    KALKULATOR(scr, lx, memory, {});
    // What the last frame before Esc showed.
    EXPECT_EQ(shown(24, 60, 19), "+ - * /  KALKULATOR");
    EXPECT_EQ(shown(23, 60, 19), "                 42");
    EXPECT_EQ(shown(22, 60, 19), std::string(19, '-'));
    EXPECT_EQ(shown(21, 60, 19), "                 30");
    EXPECT_EQ(shown(20, 60, 19), "                  +");
    EXPECT_EQ(shown(19, 60, 19), "                 12");
    EXPECT_EQ(shownAttr(23, 70), makeAttr(15, 5));  // W+/RB
    EXPECT_EQ(shownAttr(20, 70), makeAttr(0, 7));   // N/W
    EXPECT_EQ(shownAttr(22, 59), makeAttr(1, 1));   // the body, B/B
    EXPECT_EQ(scr.dump(), before);                  // put back on leaving
}

TEST_F(CalculatorView, DisplayOfTheEdgeCases) {
    struct Case {
        const char* keys;
        const char* row23;
    } cases[] = {
        {"7/0=X", "                  0"},
        {"1/3=X", "          0.333 333"},
        {"123456789012345X", "123 456 789 012 345"},
        {"1234567890123456X", "123 456 789 012 345"},
        {"-5*2=X", "                -10"},
    };
    for (const Case& c : cases) {
        typed(c.keys);
        KALKULATOR(scr, lx, memory, {});
        EXPECT_EQ(shown(23, 60, 19), c.row23) << c.keys;
    }
}

TEST_F(CalculatorView, MovesBetweenColumnsOneAndSixty) {
    typed("5");
    for (int i = 0; i < 3; ++i) term.feedTyped({key::Left});
    typed("X");
    KALKULATOR(scr, lx, memory, {});
    EXPECT_EQ(lx, 57);
    EXPECT_EQ(shown(23, 57, 19), "                  5");
    EXPECT_EQ(shown(24, 57, 19), "+ - * /  KALKULATOR");
    for (int i = 0; i < 5; ++i) term.feedTyped({key::Right});
    typed("X");
    KALKULATOR(scr, lx, memory, {});
    EXPECT_EQ(lx, 60);
    lx = 2;
    for (int i = 0; i < 3; ++i) term.feedTyped({key::Left});
    typed("X");
    KALKULATOR(scr, lx, memory, {});
    EXPECT_EQ(lx, 1);
}

TEST_F(CalculatorView, ResultGoesBackIntoTheField) {
    struct Case {
        const char* start;
        const char* keys;
        const char* field;
    } cases[] = {
        {"5", "X", "5"},            // left at once: kept
        {"1234.5", "X", "1234.5"},  // left at once: kept
        {"0", "12+30=X", "42"},
        {"1234.5", "*2=X", "2469"},
        {"0", "1/3=X", "0.33"},     // rounded to the field's decimals
        {"0", "7/0=X", "7"},        // = with a second operand of 0 works nothing out
        {"250", "999999999*9=X", "250"},  // does not fit the field: kept
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fieldAfter(c.start, c.keys), Decimal::of(c.field)) << c.start << " " << c.keys;
        EXPECT_TRUE(kb.isHotKey(key::AltK));  // bound again
    }
    EXPECT_EQ(term.beeps(), 1);  // the value that did not fit
}

TEST_F(CalculatorView, MemoryKeysAcrossCalls) {
    typed("25+4=MX");
    KALKULATOR(scr, lx, memory, {});
    EXPECT_EQ(memory, "29");
    EXPECT_EQ(fieldAfter("0", "NX"), Decimal::of("29"));
    EXPECT_TRUE(memory.empty());
}

TEST_F(CalculatorView, TextFieldsAndTheBrowserGetNothingBack) {
    std::string s = "ABC ";
    Form f(scr);
    f.get(3, 40, s);
    term.feed(key::AltK);
    typed("12+30=X");
    term.feedTyped({key::Enter});
    f.read();
    EXPECT_EQ(s, "ABC ");
    EXPECT_FALSE(activeFieldTarget());
}

}  // namespace
}  // namespace st::screentest
