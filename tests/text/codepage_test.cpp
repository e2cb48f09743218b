/*
 * Checks CodePage conversions between single bytes of the Mazovia and 852 pages and UTF-8: the
 * Polish letters both ways, their case mapping, the DOS box and arrow glyphs, bytes and characters
 * without a mapping, the choice of page by a marker file, and a round trip of every byte from 32
 * up. The kLetters table feeds the first two tests, and the case test depends on its row order.
 */
#include "text/codepage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/temp_dir.h"

namespace st {
namespace {

// One row per letter: its UTF-8 text and its single byte in each of the two pages.
struct Letter {
    const char* utf8;
    int mazovia, latin2;
};
// The two code pages' Polish letters (capital, small).
const Letter kLetters[] = {
    {"Ą", 0x8F, 0xA4}, {"ą", 0x86, 0xA5}, {"Ć", 0x95, 0x8F}, {"ć", 0x8D, 0x86},
    {"Ę", 0x90, 0xA8}, {"ę", 0x91, 0xA9}, {"Ł", 0x9C, 0x9D}, {"ł", 0x92, 0x88},
    {"Ń", 0xA5, 0xE3}, {"ń", 0xA4, 0xE4}, {"Ó", 0xA3, 0xE0}, {"ó", 0xA2, 0xA2},
    {"Ś", 0x98, 0x97}, {"ś", 0x9E, 0x98}, {"Ż", 0xA1, 0xBD}, {"ż", 0xA7, 0xBE},
    {"Ź", 0xA0, 0x8D}, {"ź", 0xA6, 0xAB},
};

TEST(CodePage, PolishLettersBothWays) {
    for (const auto& l : kLetters) {
        // The byte values go above 0x7F, so they are cast to char to build the one-byte strings.
        std::string m(1, static_cast<char>(l.mazovia)), t(1, static_cast<char>(l.latin2));
        EXPECT_EQ(CodePage::mazovia().toUtf8(m), l.utf8);
        EXPECT_EQ(CodePage::cp852().toUtf8(t), l.utf8);
        EXPECT_EQ(CodePage::mazovia().fromUtf8(l.utf8), m);
        EXPECT_EQ(CodePage::cp852().fromUtf8(l.utf8), t);
    }
}

TEST(CodePage, CaseOfPolishLetters) {
    for (const CodePage* cp : {&CodePage::cp852(), &CodePage::mazovia()}) {
        // Stepping by 2 pairs row i (capital) with row i+1 (small), so reordering kLetters would
        // break the pairing; the bytes come from fromUtf8, so this also depends on that
        // conversion.
        for (size_t i = 0; i < std::size(kLetters); i += 2) {
            std::uint8_t cap = static_cast<std::uint8_t>(cp->fromUtf8(kLetters[i].utf8)[0]);
            std::uint8_t sm = static_cast<std::uint8_t>(cp->fromUtf8(kLetters[i + 1].utf8)[0]);
            EXPECT_EQ(cp->upper(sm), cap) << cp->name() << " " << kLetters[i].utf8;
            EXPECT_EQ(cp->lower(cap), sm) << cp->name() << " " << kLetters[i].utf8;
            EXPECT_TRUE(cp->isLetter(sm));
        }
        // Plain ASCII letters change case too, and digits stay as they are.
        EXPECT_EQ(cp->upper('a'), 'A');
        EXPECT_EQ(cp->upper('1'), '1');
    }
}

TEST(CodePage, BoxDrawingAndDosGlyphs) {
    const CodePage& cp = CodePage::cp852();
    EXPECT_EQ(cp.toUtf8("\xC9\xCD\xBB\xBA\xC8\xBC"), "╔═╗║╚╝");
    EXPECT_EQ(cp.toUtf8("\xDA\xC4\xBF\xB3\xC0\xD9\xC2\xC1"), "┌─┐│└┘┬┴");
    // Bytes below 0x20 also map to DOS glyphs, here the arrows.
    EXPECT_EQ(cp.toUtf8("\x18\x19\x1b\x1a"), "↑↓←→");
    EXPECT_EQ(CodePage::mazovia().toUtf8("\xC9\xCD\xBB\xDA\xC4\xBF"), "╔═╗┌─┐");
    EXPECT_EQ(cp.fromUtf8("┬─│┴─"), "\xC2\xC4\xB3\xC1\xC4");
}

TEST(CodePage, MessagesWithTableBytesMixedIn) {
    const CodePage& cp = CodePage::cp852();
    // "Nie ma " + an index holding the 852 byte of ą: the byte stays.
    std::string msg = std::string("Nie ma ") + "\xA5" + "BC";
    // A high byte that is not valid UTF-8 is passed through fromUtf8 unchanged instead of being
    // replaced.
    EXPECT_EQ(cp.fromUtf8(msg), msg);
    // A character the page has no byte for becomes "?".
    EXPECT_EQ(cp.fromUtf8("€"), "?");
    EXPECT_EQ(cp.fromUtf8("Łódź"), "\x9D\xA2\x64\xAB");
}

TEST(CodePage, MarkerFileChoosesMazovia) {
    testkit::TempDir dir("cp");
    // With no marker file the page is 852; an empty mazovia.txt is enough to switch to Mazovia.
    EXPECT_EQ(CodePage::forDirectory(dir.path()).id(), CodePage::Id::Cp852);
    std::ofstream(dir.file("mazovia.txt")) << "";
    EXPECT_EQ(CodePage::forDirectory(dir.path()).id(), CodePage::Id::Mazovia);
}

TEST(CodePage, EveryHighByteRoundTrips) {
    for (const CodePage* cp : {&CodePage::cp852(), &CodePage::mazovia()}) {
        // Bytes below 32 are not part of this round-trip check.
        for (int b = 32; b < 256; ++b) {
            std::string s(1, static_cast<char>(b));
            EXPECT_EQ(cp->fromUtf8(cp->toUtf8(s)), s) << cp->name() << " byte " << b;
        }
    }
}

}  // namespace
}  // namespace st
