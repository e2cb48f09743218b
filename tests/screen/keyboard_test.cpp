/*
 * Tests the keyboard on the headless terminal's virtual clock. Timed waits advance that clock,
 * keys can be queued on the terminal or fed to the keyboard, and hot keys are bound, scoped and
 * run. The tests check which key comes back, when it comes, and what is left behind afterwards.
 */
#include "screen/keyboard.h"

#include "screen_fixture.h"

namespace st::screentest {
namespace {

using KeyboardTest = ScreenTest;

TEST_F(KeyboardTest, TimedWaitEndsWithAKeyOrTheTime) {
    // With nothing queued, a timed inkey runs the clock through the whole wait and returns None.
    EXPECT_EQ(kb.inkey(500), key::None);
    EXPECT_EQ(term.nowMs(), 500);
    // feedAfter counts from the current clock, so F5 arrives at 700 ms and ends the 1000 ms wait
    // early.
    term.feedAfter(200, key::F5);
    EXPECT_EQ(kb.inkey(1000), key::F5);
    EXPECT_EQ(term.nowMs(), 700);
    EXPECT_EQ(kb.lastKey(), key::F5);
    EXPECT_EQ(kb.inkey(0), key::None);
    EXPECT_EQ(kb.lastKey(), key::F5);  // a wait that ran out keeps the last key
}

TEST_F(KeyboardTest, PauseConsumesTheKeyThatEndsIt) {
    term.feedAfter(100, 'a');
    term.feedAfter(5000, 'b');
    EXPECT_TRUE(kb.pause(1000));
    EXPECT_EQ(kb.lastKey(), 'a');
    // 'a' was read at 100 ms, so this wait ends at 1100 ms, long before 'b' is due at 5000 ms.
    EXPECT_FALSE(kb.pause(1000));
    EXPECT_TRUE(kb.pause(0));  // 0: without limit
    EXPECT_EQ(kb.lastKey(), 'b');
}

TEST_F(KeyboardTest, FedKeysComeBeforeTheTerminalInOrder) {
    term.feed('x');
    kb.feed(key::Enter);
    kb.feed("12.5");
    EXPECT_EQ(kb.inkey(0), key::Enter);
    EXPECT_EQ(kb.inkey(0), '1');
    EXPECT_EQ(kb.inkey(0), '2');
    EXPECT_EQ(kb.inkey(0), '.');
    EXPECT_EQ(kb.inkey(0), '5');
    // Keys fed to the keyboard come out before 'x', which was already waiting on the terminal.
    EXPECT_EQ(kb.inkey(0), 'x');
}

TEST_F(KeyboardTest, ClearDropsTypeaheadButNotLaterKeys) {
    term.feed({'a', 'b'});
    kb.feed('c');
    term.feedAfter(10, 'd');
    kb.clear();
    // clear drops 'a', 'b' and 'c', but 'd' arrives 10 ms later and is kept.
    EXPECT_EQ(kb.inkey(-1), 'd');
}

TEST_F(KeyboardTest, KeysTypedAfterAClearAreKept) {
    term.feedTyped({'1', '2', key::Enter});
    kb.clear();
    EXPECT_EQ(kb.inkey(-1), '1');
    kb.clear();
    EXPECT_EQ(kb.inkey(-1), '2');
    EXPECT_EQ(kb.inkey(-1), key::Enter);
    EXPECT_EQ(term.nowMs(), 30);
}

TEST_F(KeyboardTest, WaitKeyRunsHotKeysAndInkeyDoesNot) {
    int runs = 0;
    kb.setHotKey(key::AltK, [&] { ++runs; });
    term.feed({key::AltK, 'z', key::AltK});
    EXPECT_EQ(kb.waitKey(), 'z');
    EXPECT_EQ(runs, 1);
    // The second AltK, read by inkey, comes back as a plain key and runs nothing.
    EXPECT_EQ(kb.inkey(0), key::AltK);
    EXPECT_EQ(runs, 1);
}

TEST_F(KeyboardTest, HotKeyScopesRestoreThePreviousBinding) {
    int which = 0;
    kb.setHotKey(key::Backspace, [&] { which = 1; });
    {
        HotKeyScope s(kb, key::Backspace, [&] { which = 2; });
        kb.runHotKey(key::Backspace);
        EXPECT_EQ(which, 2);
        {
            HotKeyOff off(kb, key::Backspace);
            EXPECT_FALSE(kb.runHotKey(key::Backspace));
        }
        EXPECT_TRUE(kb.isHotKey(key::Backspace));
    }
    kb.runHotKey(key::Backspace);
    EXPECT_EQ(which, 1);
    kb.removeHotKey(key::Backspace);
    {
        HotKeyScope s(kb, key::Backspace, [] {});
    }
    // A scope over an unbound key leaves it unbound when the scope ends.
    EXPECT_FALSE(kb.isHotKey(key::Backspace));
}

TEST_F(KeyboardTest, ScreenIsShownBeforeEveryWait) {
    scr.say(0, 0, "abc");
    term.feed('q');
    kb.inkey(-1);
    // inkey puts the buffer on the terminal before it waits.
    EXPECT_EQ(shown(0, 0, 3), "abc");
}

}  // namespace
}  // namespace st::screentest
