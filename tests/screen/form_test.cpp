/*
 * Tests Form against a scripted terminal. Fields are bound to caller variables with get or sayGet,
 * and read() runs the key loop, writing values back as fields are left; FormResult reports
 * escaped, updated and lastKey. valid checks can refuse, change a value or queue keys. when skips
 * a field, and FormOptions set the start field, the confirm rule and an after-field callback. Hot
 * keys reach the active field through Form::active().
 */
#include "screen/form.h"

#include "screen_fixture.h"

namespace st::screentest {
namespace {

class FormTest : public ScreenTest {
protected:
    // Label colour, then field colour: GR/N and W+/GR, checked below as makeAttr(6,0) and
    // makeAttr(15,6).
    void SetUp() override { scr.setColor("GR/N,W+/GR"); }
};

TEST_F(FormTest, LabelledFieldsStartAfterTheirLabels) {
    std::string idx(8, ' ');
    Decimal cena;
    Form f(scr);
    f.sayGet(1, 1, "Indeks     :", idx, "@!");
    f.sayGet(3, 46, "Cena zakupu      :", cena, "@Z 999 999 999.99");
    // A field starts one column after its label: 1 + 12 + 1 = 14, and 46 + 18 + 1 = 65.
    EXPECT_EQ(f.field(0).col(), 14);
    EXPECT_EQ(f.field(1).col(), 65);
    EXPECT_EQ(at(1, 1, 12), "Indeks     :");
    EXPECT_EQ(scr.attrAt(1, 1), makeAttr(6, 0));    // labels brown on black
    EXPECT_EQ(scr.attrAt(1, 14), makeAttr(15, 6));  // fields bright white on brown
    // With "@Z", a zero value shows all 14 positions blank.
    EXPECT_EQ(at(3, 65, 14), std::string(14, ' '));  // zero price shows blank
}

TEST_F(FormTest, TypedTextIsStoredUpperCasedWithPolishLetters) {
    std::string name(10, ' ');
    Form f(scr);
    f.get(5, 14, name, "@!");
    term.type("\xa5" "bc");  // "ąbc" typed in code page 852
    term.feed(key::Enter);
    FormResult r = f.read();
    EXPECT_FALSE(r.escaped);
    EXPECT_TRUE(r.updated);
    EXPECT_EQ(CodePage::cp852().toUtf8(name), "ĄBC       ");
    // The stored byte is the code page 852 upper case, 164.
    EXPECT_EQ(static_cast<unsigned char>(name[0]), 164);
}

TEST_F(FormTest, InsertModeShiftsAndInsToggles) {
    std::string s = "ABCD  ";
    Form f(scr);
    f.get(0, 0, s);
    term.feed({'X', key::Ins, 'Y', key::Enter});
    f.read();
    // The field starts in insert mode, so X shifts ABCD. Ins then switches to overwrite, and the
    // mode stays off after read().
    EXPECT_EQ(s, "XYBCD ");  // X inserted (ABCD shifted), then Y overwrote A
    EXPECT_FALSE(scr.insertMode());
}

TEST_F(FormTest, NumberFieldEditsExactDecimals) {
    Decimal v = Decimal::of("77");
    Form f(scr);
    f.get(3, 65, v, "@Z 999 999 999.99");
    // The comma is taken as the decimal point: 1234,5 becomes 1234.50, shown with a space between
    // thousands.
    term.type("1234,5");
    term.feed(key::Enter);
    f.read();
    EXPECT_EQ(v, Decimal::of("1234.50"));
    EXPECT_EQ(at(3, 65, 14), "      1 234.50");
}

TEST_F(FormTest, NumberFieldKeepsItsValueWhenOnlyMovedThrough) {
    Decimal v = Decimal::of("100");
    Form f(scr);
    f.get(7, 38, v, "999.99");
    // Moving without typing never triggers the clearing first digit, so 100 is kept.
    term.feed({key::Right, key::Enter});
    f.read();
    EXPECT_EQ(v, Decimal::of("100"));
}

TEST_F(FormTest, MovementBetweenFieldsAndPgDn) {
    std::string a(4, ' '), b(4, ' '), c(4, ' ');
    Form f(scr);
    f.get(0, 0, a);
    f.get(1, 0, b);
    f.get(2, 0, c);
    // Trace: 'a' into a; Down; 'b' into b; Up puts the cursor at the start of a, where 'x' is
    // inserted; Enter, Enter reach c; 'c'; PgDn ends the read.
    term.feed({'a', key::Down, 'b', key::Up, 'x', key::Enter, key::Enter, 'c', key::PgDn});
    FormResult r = f.read();
    EXPECT_FALSE(r.escaped);
    EXPECT_EQ(r.lastKey, key::PgDn);
    EXPECT_EQ(a, "xa  ");
    EXPECT_EQ(b, "b   ");
    EXPECT_EQ(c, "c   ");
}

TEST_F(FormTest, UpOnTheFirstAndDownOnTheLastStay) {
    std::string a(2, ' '), b(2, ' ');
    Form f(scr);
    f.get(0, 0, a);
    f.get(1, 0, b);
    // Up on a stays on a. The second Down on b stays on b.
    term.feed({key::Up, 'a', key::Down, key::Down, 'b', key::Enter});
    f.read();
    EXPECT_EQ(a, "a ");
    EXPECT_EQ(b, "b ");
}

TEST_F(FormTest, EscLeavesWithoutAssigningTheActiveField) {
    std::string a(3, ' '), b = "old";
    Form f(scr);
    f.get(0, 0, a);
    f.get(1, 0, b);
    // Enter assigns "n" to a; the X typed into b is thrown away by Esc, and b's screen text is put
    // back.
    term.feed({'n', key::Enter, 'X', key::Esc});
    FormResult r = f.read();
    EXPECT_TRUE(r.escaped);
    EXPECT_EQ(r.lastKey, key::Esc);
    EXPECT_EQ(a, "n  ");   // the field left before Esc keeps its value
    EXPECT_EQ(b, "old");
    EXPECT_EQ(at(1, 0, 3), "old");
}

TEST_F(FormTest, RefusingCheckKeepsTheCursorInTheField) {
    std::string idx(8, ' ');
    std::string next(2, ' ');
    int checks = 0;
    Form f(scr);
    f.sayGet(1, 1, "Indeks     :", idx, "@!").valid([&](Field&) {
        ++checks;
        return idx.find_first_not_of(' ') != std::string::npos;
    });
    f.get(2, 1, next);
    // Enter, Down and PgDn each run the check and are each refused. "ab" then passes on the fourth
    // check, and Enter on the last field ends the read.
    term.feed({key::Enter, key::Down, key::PgDn});  // all refused: still on the index
    term.type("ab");
    term.feed(key::Enter);
    term.type("z");
    term.feed(key::Enter);
    f.read();
    EXPECT_EQ(checks, 4);
    EXPECT_EQ(idx, "AB      ");
    EXPECT_EQ(next, "z ");
}

TEST_F(FormTest, CheckMayChangeTheValueItChecks) {
    Decimal share;
    Form f(scr);
    // The check's setNumber replaces 250 with 100, both in the variable and on screen.
    f.get(12, 74, share, "@Z 999").valid([&](Field& fld) {
        if (share > Decimal::fromInt(100)) fld.setNumber(Decimal::fromInt(100));
        return true;
    });
    term.type("250");
    term.feed(key::Enter);
    f.read();
    EXPECT_EQ(share, Decimal::fromInt(100));
    EXPECT_EQ(at(12, 74, 3), "100");
}

TEST_F(FormTest, CheckCanTellARetypedValueFromTheLoadedOne) {
    std::string lock = "B";
    std::vector<bool> edited;
    Form f(scr);
    f.get(14, 65, lock, "@!").valid([&](Field& fld) {
        edited.push_back(fld.edited());
        return true;
    });
    // The same form is read twice: once with only Enter, then with 'b' retyped.
    term.feed({key::Enter});
    f.read();
    term.feed({'b', key::Enter});
    f.read();
    EXPECT_EQ(edited, (std::vector<bool>{false, true}));
}

TEST_F(FormTest, WhenFalseSkipsTheField) {
    std::string a(1, ' '), b(1, ' '), c(1, ' ');
    bool editB = false;
    Form f(scr);
    f.get(0, 0, a);
    f.get(1, 0, b).when([&] { return editB; });
    f.get(2, 0, c);
    // b is skipped both ways: Enter from a lands on c, and Up from c lands on a.
    term.feed({'a', key::Enter, 'c', key::Up, key::Enter, key::Enter});
    f.read();
    EXPECT_EQ(a, "a");
    EXPECT_EQ(b, " ");
    EXPECT_EQ(c, "c");
}

TEST_F(FormTest, StartingFieldOtherThanTheFirst) {
    std::string a(1, ' '), b(1, ' ');
    Form f(scr);
    f.get(0, 0, a);
    f.get(1, 0, b);
    FormOptions o;
    // start = 1 begins on b. Up still reaches a.
    o.start = 1;
    term.feed({'b', key::Up, 'a', key::PgDn});
    f.read(o);
    EXPECT_EQ(a, "a");
    EXPECT_EQ(b, "b");
}

TEST_F(FormTest, FullFieldIsLeftOnlyWithEnterUnlessConfirmIsOff) {
    std::string a(2, ' '), b(2, ' ');
    {
        Form f(scr);
        f.get(0, 0, a);
        f.get(1, 0, b);
        // The full field ignores 'z' and waits for Enter.
        term.feed({'x', 'y', 'z', key::Enter, 'q', key::Enter});
        f.read();
        EXPECT_EQ(a, "xy");  // z ignored: the full field waited for Enter
        EXPECT_EQ(b, "q ");
    }
    {
        std::string one(1, ' ');
        Form f(scr);
        f.get(19, 50, one, "@!");
        FormOptions o;
        // With confirm off, filling the last position ends read() at once, with that key as
        // lastKey.
        o.confirm = false;
        term.feed('k');
        FormResult r = f.read(o);
        EXPECT_EQ(one, "K");
        EXPECT_EQ(r.lastKey, 'k');
        EXPECT_FALSE(r.escaped);
        EXPECT_TRUE(term.empty());
    }
}

TEST_F(FormTest, AfterFieldCallbackRunsForLiveTotals) {
    Decimal a, b, total;
    Form f(scr);
    f.get(0, 0, a, "999.99");
    f.get(1, 0, b, "999.99");
    FormOptions o;
    // Runs as each field is left, so the total is redrawn: 1.1 + 2.2 = 3.3.
    o.afterField = [&](Form&, Field&) {
        total = a + b;
        scr.say(2, 0, TRANSFORM(total, "9999.99"));
    };
    term.type("1.1");
    term.feed(key::Enter);
    term.type("2.2");
    term.feed(key::Enter);
    f.read(o);
    EXPECT_EQ(total, Decimal::of("3.3"));
    EXPECT_EQ(at(2, 0, 7), "   3.30");
}

TEST_F(FormTest, DatesAreTypedAsDigitsAndImpossibleDatesRefused) {
    Date d;
    Form f(scr);
    f.get(1, 65, d);
    EXPECT_EQ(at(1, 65, 10), "  .  .    ");
    term.type("31022020");
    // 2020 is a leap year, but 31.02 is refused and the cursor stays. Home plus "29" overwrites
    // the day only.
    term.feed(key::Enter);            // 31.02.2020 refused
    term.feed(key::Home);
    term.type("29");
    term.feed(key::Enter);
    f.read();
    EXPECT_EQ(d, Date::of(2020, 2, 29));
    EXPECT_EQ(at(1, 65, 10), "29.02.2020");
}

TEST_F(FormTest, EmptyDateIsAccepted) {
    Date d = Date::of(2020, 3, 15);
    Form f(scr);
    f.get(1, 65, d);
    // Ctrl+Y clears the date, and an empty date passes.
    term.feed({key::CtrlY, key::Enter});
    f.read();
    EXPECT_TRUE(d.empty());
}

TEST_F(FormTest, HotKeyReadsAndReplacesTheActiveFieldValue) {
    Decimal v;
    Decimal seen;
    Form f(scr);
    f.get(3, 65, v, "@Z 999 999 999.99");
    kb.setHotKey(key::AltK, [&] {
        // HotKeyOff unbinds Alt+K for the action's lifetime. number() gives the
        // typed-but-unassigned 12, and setNumber's 42.5 is what Enter assigns.
        HotKeyOff off(kb, key::AltK);
        Field* fld = Form::active()->activeField();
        ASSERT_NE(fld, nullptr);
        ASSERT_TRUE(fld->isNumber());
        seen = fld->number();
        fld->setNumber(Decimal::of("42.5"));
    });
    term.type("12");
    term.feed({key::AltK, key::Enter});
    f.read();
    EXPECT_EQ(seen, Decimal::of("12"));  // what was typed so far
    EXPECT_EQ(v, Decimal::of("42.5"));
}

TEST_F(FormTest, HotKeyDoesNotNestWhenItRemovesItsBinding) {
    int depth = 0, maxDepth = 0, runs = 0;
    std::function<void()> calc = [&] {
        HotKeyOff off(kb, key::AltK);
        ++runs;
        maxDepth = std::max(maxDepth, ++depth);
        // The action's own input loop: Alt+K there is an ordinary key.
        for (int k = kb.waitKey(); k != key::Esc; k = kb.waitKey()) {
        }
        --depth;
    };
    kb.setHotKey(key::AltK, calc);
    std::string s(2, ' ');
    Form f(scr);
    f.get(0, 0, s);
    // The first Alt+K runs the action. The next two are consumed by its waitKey loop until Esc, so
    // depth never exceeds 1. The later Alt+K is the second run.
    term.feed({key::AltK, key::AltK, key::AltK, key::Esc, key::AltK, key::Esc, 'a', key::Enter});
    f.read();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(maxDepth, 1);
    EXPECT_TRUE(kb.isHotKey(key::AltK));  // bound again afterwards
    EXPECT_EQ(s, "a ");
}

TEST_F(FormTest, TerminateFromAHotKeyEndsLikeEsc) {
    std::string one(1, ' ');
    Form f(scr);
    f.get(19, 50, one);
    // HotKeyScope binds Backspace for this test. terminate() ends the read as escaped, leaving the
    // field unassigned.
    HotKeyScope bs(kb, key::Backspace, [&] { Form::active()->terminate(); });
    term.feed(key::Backspace);
    FormResult r = f.read();
    EXPECT_TRUE(r.escaped);
    EXPECT_EQ(r.lastKey, key::Backspace);
    EXPECT_EQ(one, " ");
}

TEST_F(FormTest, FedKeysAreReadAsTyped) {
    // A check that queues Enter makes the next field pass at once.
    Decimal dec;
    std::string lock(1, ' ');
    Form f(scr);
    f.get(13, 66, dec, "@Z 999 999 999.99").valid([&](Field&) {
        // The Enter queued here is read by the lock field, which is left unchanged, ending the
        // read.
        if (!dec.isZero()) kb.feed(key::Enter);
        return true;
    });
    f.get(14, 65, lock, "@!");
    term.type("5");
    term.feed(key::Enter);
    FormResult r = f.read();
    EXPECT_FALSE(r.escaped);
    EXPECT_EQ(lock, " ");
    EXPECT_TRUE(term.empty());
}

}  // namespace
}  // namespace st::screentest
