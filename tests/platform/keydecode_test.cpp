/*
 * Tests KeyDecoder, which turns terminal input bytes into key codes. It covers escape sequences of
 * xterm, tmux, the Linux console and rxvt, Alt sent as an Esc prefix, and UTF-8 letters mapped to
 * code page 852 bytes. It also covers the short wait that tells a lone Esc from the start of a
 * sequence. feed adds bytes stamped with a time in milliseconds, tick advances time, and
 * hasKey/takeKey drain the decoded keys in order. The two fuzz tests pick a random seed and print
 * it through SCOPED_TRACE, so a failure can be repeated.
 */
#include "platform/keydecode.h"

#include <gtest/gtest.h>

#include <random>

#include "text/codepage.h"

namespace st {
namespace {

// The converter maps a Unicode character to its code page 852 byte. The 30 is the Esc wait: an Esc
// fed at 100 gets deadline 130.
KeyDecoder::Config cfg852() {
    return {[](char32_t c) { return CodePage::cp852().fromUnicode(c); }, 30};
}

// All keys from bytes arriving at once, then a long pause.
std::vector<int> decode(std::string_view bytes) {
    // Feeding at time 0 and ticking at 1000, far past the 30 ms wait, settles any trailing Esc or
    // partial sequence before the keys are read.
    KeyDecoder d(cfg852());
    d.feed(bytes, 0);
    d.tick(1000);
    std::vector<int> keys;
    while (d.hasKey()) keys.push_back(d.takeKey());
    return keys;
}

// The terminal name only labels failure messages.
struct Case {
    const char* terminal;
    const char* bytes;
    int key;
};

// Each byte string must decode to exactly one key. Both "\x1bk" and "\x1bK" give AltK, and the
// Shift form of Right gives plain Right.
const Case kCases[] = {
    // xterm
    {"xterm", "\x1b[A", key::Up},        {"xterm", "\x1b[B", key::Down},
    {"xterm", "\x1b[C", key::Right},     {"xterm", "\x1b[D", key::Left},
    {"xterm", "\x1bOA", key::Up},        {"xterm", "\x1bOD", key::Left},
    {"xterm", "\x1b[H", key::Home},      {"xterm", "\x1b[F", key::End},
    {"xterm", "\x1bOH", key::Home},      {"xterm", "\x1bOF", key::End},
    {"xterm", "\x1b[5~", key::PgUp},     {"xterm", "\x1b[6~", key::PgDn},
    {"xterm", "\x1b[2~", key::Ins},      {"xterm", "\x1b[3~", key::Del},
    {"xterm", "\x1b[1;5C", key::CtrlRight}, {"xterm", "\x1b[1;5D", key::CtrlLeft},
    {"xterm", "\x1b[1;5H", key::CtrlHome},  {"xterm", "\x1b[1;5F", key::CtrlEnd},
    {"xterm", "\x1b[5;5~", key::CtrlPgUp},  {"xterm", "\x1b[6;5~", key::CtrlPgDn},
    {"xterm", "\x1b[1;3A", key::AltUp},     {"xterm", "\x1b[1;2C", key::Right},
    {"xterm", "\x1bOP", key::F1},   {"xterm", "\x1bOQ", key::F2},   {"xterm", "\x1bOR", key::F3},
    {"xterm", "\x1bOS", key::F4},   {"xterm", "\x1b[15~", key::F5}, {"xterm", "\x1b[17~", key::F6},
    {"xterm", "\x1b[18~", key::F7}, {"xterm", "\x1b[19~", key::F8}, {"xterm", "\x1b[20~", key::F9},
    {"xterm", "\x1b[21~", key::F10}, {"xterm", "\x1b[23~", key::F11}, {"xterm", "\x1b[24~", key::F12},
    {"xterm", "\x1b[15;3~", key::AltFn(5)}, {"xterm", "\x1b[15;5~", key::CtrlFn(5)},
    {"xterm", "\x1b[1;5P", key::CtrlFn(1)}, {"xterm", "\x1b[1;2P", key::ShiftFn(1)},
    {"xterm", "\x1b[21;2~", key::ShiftFn(10)},
    {"xterm", "\x1b[Z", key::ShiftTab},
    {"xterm", "\x1bk", key::AltK}, {"xterm", "\x1bK", key::AltK}, {"xterm", "\x1bp", key::AltP},
    {"xterm", "\x1bu", key::AltU}, {"xterm", "\x1b" "e", key::AltE}, {"xterm", "\x1bw", key::AltW},
    {"xterm", "\x1bt", key::AltT}, {"xterm", "\x1b" "b", key::AltB}, {"xterm", "\x1b" "5", key::Alt('5')},
    {"xterm", "\x1b\r", key::AltEnter},
    {"xterm", "\t", key::Tab}, {"xterm", "\x7f", key::Backspace}, {"xterm", "\x08", key::Backspace},
    {"xterm", "\r", key::Enter}, {"xterm", "\x03", key::CtrlC}, {"xterm", "\x19", key::CtrlY},
    {"xterm", "\x17", key::CtrlW}, {"xterm", " ", key::Space}, {"xterm", "T", 'T'},
    {"xterm", "\xc4\x85", 165},  // "ą" typed: byte 165 of code page 852
    {"xterm", "\xc5\x81", 0x9D}, // "Ł"
    // tmux (TERM=screen / tmux-256color, xterm-keys on)
    {"tmux", "\x1b[1~", key::Home}, {"tmux", "\x1b[4~", key::End},
    {"tmux", "\x1b[1;5C", key::CtrlRight}, {"tmux", "\x1b[5;5~", key::CtrlPgUp},
    {"tmux", "\x1b\x1b[15~", key::AltFn(5)},  // Alt as an Esc prefix
    {"tmux", "\x1b\x1b[A", key::AltUp},
    {"tmux", "\x1bOA", key::Up},
    // Linux console
    {"linux", "\x1b[[A", key::F1}, {"linux", "\x1b[[B", key::F2}, {"linux", "\x1b[[C", key::F3},
    {"linux", "\x1b[[D", key::F4}, {"linux", "\x1b[[E", key::F5}, {"linux", "\x1b[17~", key::F6},
    {"linux", "\x1b[1~", key::Home}, {"linux", "\x1b[4~", key::End},
    // rxvt
    {"rxvt", "\x1b[7~", key::Home}, {"rxvt", "\x1b[8~", key::End}, {"rxvt", "\x1bOd", key::CtrlLeft},
    {"rxvt", "\x1bOc", key::CtrlRight}, {"rxvt", "\x1b[5^", key::CtrlPgUp},
    {"rxvt", "\x1b[7^", key::CtrlHome}, {"rxvt", "\x1b[15^", key::CtrlFn(5)},
    {"rxvt", "\x1b[11~", key::F1},
};

TEST(KeyDecoder, SequencesOfCommonTerminals) {
    for (const auto& c : kCases) {
        auto keys = decode(c.bytes);
        // ASSERT stops the loop at a string that did not give exactly one key, since keys[0] could
        // otherwise be out of range.
        ASSERT_EQ(keys.size(), 1u) << c.terminal << " " << keyName(c.key);
        EXPECT_EQ(keys[0], c.key) << c.terminal << " want " << keyName(c.key) << " got "
                                  << keyName(keys[0]);
    }
}

TEST(KeyDecoder, SequencesInARow) {
    // Letters and sequences arrive with no pause between them. The decoder must split them at the
    // end of each sequence, e.g. "\x1bk" followed by 'x' gives AltK then 'x'.
    auto keys = decode("a\x1b[B\x1b[1;5Cb\x1bkx\r");
    std::vector<int> want = {'a', key::Down, key::CtrlRight, 'b', key::AltK, 'x', key::Enter};
    EXPECT_EQ(keys, want);
}

TEST(KeyDecoder, LoneEscAfterTheTimeout) {
    KeyDecoder d(cfg852());
    // -1 means nothing is pending. After the Esc the deadline is 100 + 30, and it goes back to -1
    // once the Esc is delivered.
    EXPECT_EQ(d.deadline(), -1);
    d.feed("\x1b", 100);
    EXPECT_EQ(d.deadline(), 130);
    d.tick(129);
    EXPECT_FALSE(d.hasKey());
    d.tick(130);
    EXPECT_EQ(d.takeKey(), key::Esc);
    EXPECT_EQ(d.deadline(), -1);
}

TEST(KeyDecoder, EscThenALetterInTimeIsAlt) {
    KeyDecoder d(cfg852());
    d.feed("\x1b", 0);
    // The 'k' comes 10 ms after the Esc, inside the 30 ms wait, so it completes AltK without any
    // tick.
    d.feed("k", 10);
    EXPECT_EQ(d.takeKey(), key::AltK);
    EXPECT_FALSE(d.hasKey());
}

TEST(KeyDecoder, EscThenALetterLateAreTwoKeys) {
    KeyDecoder d(cfg852());
    d.feed("\x1b", 0);
    d.feed("k", 200);  // no tick in between: the late byte itself completes the Esc
    EXPECT_EQ(d.takeKey(), key::Esc);
    EXPECT_EQ(d.takeKey(), 'k');
}

TEST(KeyDecoder, TwoEscapesAndAltO) {
    KeyDecoder d(cfg852());
    // A second Esc does not turn the first into an Alt key; both come out as Esc after the wait.
    // "\x1bO" could start a sequence, so it waits too and then becomes AltO.
    d.feed("\x1b\x1b", 0);
    d.tick(100);
    EXPECT_EQ(d.takeKey(), key::Esc);
    EXPECT_EQ(d.takeKey(), key::Esc);
    d.feed("\x1bO", 200);
    d.tick(300);
    EXPECT_EQ(d.takeKey(), key::AltO);
}

TEST(KeyDecoder, SequenceSplitAcrossReads) {
    KeyDecoder d(cfg852());
    // The unfinished sequence is held across feeds 10 ms apart, each inside the wait, and only the
    // final byte yields a key.
    d.feed("\x1b[1", 0);
    d.feed(";5", 10);
    d.feed("D", 20);
    EXPECT_EQ(d.takeKey(), key::CtrlLeft);
}

TEST(KeyDecoder, UnknownSequencesAreSwallowed) {
    // Sequences the decoder does not know are dropped whole, and a key typed after one still comes
    // through. A cut-short "\x1b[" gives neither Esc nor '['.
    EXPECT_TRUE(decode("\x1b[?1;2c").empty());      // device attributes
    EXPECT_TRUE(decode("\x1b[<0;10;5M").empty());   // mouse report
    EXPECT_TRUE(decode("\x1b[200~").empty());       // paste start
    EXPECT_EQ(decode("\x1b[99~z"), std::vector<int>{'z'});
    EXPECT_TRUE(decode("\x1b[").empty());           // cut short
    EXPECT_TRUE(decode("\xe2\x82\xac").empty());    // € is not in code page 852
    EXPECT_TRUE(decode("\x80\xbf").empty());        // stray continuation bytes
}

// Random bytes never crash the decoder and give only real key codes.
TEST(KeyDecoder, FuzzRandomBytes) {
    unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    KeyDecoder d(cfg852());
    long long t = 0;
    for (int i = 0; i < 200000; ++i) {
        unsigned char b;
        // Picks 0-2 give Esc (30%), 3-4 give bytes that occur inside sequences (20%), and the rest
        // any byte. This mix often leaves sequences half-finished.
        int pick = static_cast<int>(rng() % 10);
        if (pick < 3)
            b = 0x1b;
        else if (pick < 5)
            b = static_cast<unsigned char>("[O;~0123456789ABCDHFPQRSZ^$"[rng() % 27]);
        else
            b = static_cast<unsigned char>(rng() & 0xff);
        // Steps of 0 to 49 ms put gaps both under and over the 30 ms wait.
        t += rng() % 50;
        d.feed(b, t);
        while (d.hasKey()) {
            int k = d.takeKey();
            ASSERT_GT(k, 0);
            // A key must be a character or have a name. A name starting with '#' is treated as a
            // code with no name.
            ASSERT_TRUE(key::isChar(k) || keyName(k)[0] != '#') << k;
        }
    }
}

// Keys encoded from the table and glued together decode back to themselves.
TEST(KeyDecoder, FuzzTableRoundTrip) {
    unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const auto& table = keySequenceTable();
    for (int round = 0; round < 500; ++round) {
        std::string bytes;
        std::vector<int> want;
        for (int i = 0; i < 20; ++i) {
            // One item in three is a lower-case letter. The others are a table entry, whose bytes
            // are stored without the leading Esc, so the Esc is added here.
            if (rng() % 3 == 0) {
                char c = static_cast<char>('a' + rng() % 26);
                bytes += c;
                want.push_back(c);
            } else {
                const auto& s = table[rng() % table.size()];
                bytes += '\x1b';
                bytes += s.bytes;
                want.push_back(s.key);
            }
        }
        // The whole glued string is decoded at once, so the borders between keys must be found
        // without timing.
        EXPECT_EQ(decode(bytes), want);
    }
}

}  // namespace
}  // namespace st
