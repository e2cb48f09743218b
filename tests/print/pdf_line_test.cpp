// KODUJ: one print-job line as the PDF draws it.
#include "print/pdf_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace st {
namespace {

// Takes ints so byte values above 127 can be listed plainly. Each becomes one char.
std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s += static_cast<char>(c);
    return s;
}

// Columns of the accent glyph in an overlay line ("" when unused).
std::vector<int> marks(const std::string& overlay) {
    // Any non-blank column counts, so the result is the list of accented columns.
    std::vector<int> cols;
    for (std::size_t i = 0; i < overlay.size(); ++i)
        if (overlay[i] != ' ') cols.push_back(static_cast<int>(i));
    return cols;
}

TEST(Koduj, LodzIsLslashAndBaseLettersWithSmallAcutes) {
    PdfLineCoder c;
    PdfLine l;
    c.KODUJ(bytes({157, 162, 'd', 171}), l);  // "Łódź" in code page 852
    EXPECT_EQ(l.text, bytes({232, 'o', 'd', 'z'}));
    // A used overlay line is padded to kOverlayColumns. Kinds with no accent in the line stay
    // empty.
    EXPECT_EQ(l.overlay[int(Accent::SmallAcute)].size(), kOverlayColumns);
    // The accents sit over the "o" at column 1 and the "z" at column 3. Column 0 holds the
    // replaced capital, which has no overlay.
    EXPECT_EQ(marks(l.overlay[int(Accent::SmallAcute)]), (std::vector<int>{1, 3}));
    EXPECT_EQ(static_cast<unsigned char>(l.overlay[int(Accent::SmallAcute)][1]), kGlyphAcute);
    for (Accent a : {Accent::CapitalAcute, Accent::Ogonek, Accent::CapitalDot, Accent::SmallDot})
        EXPECT_TRUE(l.overlay[int(a)].empty());
    EXPECT_FALSE(l.big);
}

TEST(Koduj, EveryPolishLetterAndReplacement) {
    struct Case {
        int in;
        char drawn;
        int accent;  // -1 none
    };
    const Case cases[] = {
        {164, 'A', int(Accent::Ogonek)},       {165, 'a', int(Accent::Ogonek)},
        {168, 'E', int(Accent::Ogonek)},       {169, 'e', int(Accent::Ogonek)},
        {143, 'C', int(Accent::CapitalAcute)}, {134, 'c', int(Accent::SmallAcute)},
        {227, 'N', int(Accent::CapitalAcute)}, {228, 'n', int(Accent::SmallAcute)},
        {224, 'O', int(Accent::CapitalAcute)}, {162, 'o', int(Accent::SmallAcute)},
        {151, 'S', int(Accent::CapitalAcute)}, {152, 's', int(Accent::SmallAcute)},
        {141, 'Z', int(Accent::CapitalAcute)}, {171, 'z', int(Accent::SmallAcute)},
        {189, 'Z', int(Accent::CapitalDot)},   {190, 'z', int(Accent::SmallDot)},
        {157, char(232), -1},                  {136, char(248), -1},
        {196, char(208), -1},                  {'(', '{', -1},
        {')', '}', -1},
    };
    // Indexed by the accent kind's number. The table assumes the two acute kinds are 0 and 1, the
    // ogonek 2 and the two dots 3 and 4.
    const unsigned char glyph[] = {kGlyphAcute, kGlyphAcute, kGlyphOgonek, kGlyphDot, kGlyphDot};
    for (const Case& k : cases) {
        PdfLineCoder c;
        PdfLine l;
        // Each byte sits between "x" and "y", so its accent must land at column 1 and nowhere
        // else.
        c.KODUJ(bytes({'x', k.in, 'y'}), l);
        EXPECT_EQ(l.text, std::string("x") + k.drawn + "y") << k.in;
        for (int a = 0; a < kAccentKinds; ++a) {
            if (a == k.accent) {
                ASSERT_EQ(marks(l.overlay[a]), std::vector<int>{1}) << k.in;
                EXPECT_EQ(static_cast<unsigned char>(l.overlay[a][1]), glyph[a]) << k.in;
            } else {
                EXPECT_TRUE(l.overlay[a].empty()) << k.in << " accent " << a;
            }
        }
    }
}

TEST(Koduj, OverstrikesGuillemetsAndBackspaces) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"L\b/OD\bZ", "\xe8OD\bZ"},          // Ł as an overstrike; an unknown one stays
        {"sto\bl/ik l\b/", "sto\bl/ik \xf8"},  // "l" BS "/" only from the letter on
        {"a\xae" "b\xaf" "c", "abc"},          // guillemets dropped
        {"kwota\b'x", "kwotax"},               // BS "'" dropped
        {"x\b,\fy", "xy"},                     // BS "," FF dropped
        {"x\b,y", "xy"},                       // BS "," dropped
        {"NK\\R2025_01   ", "NK\\R2025_01"},   // trailing blanks removed, backslash kept
    };
    // A fresh coder for each case, so a font chosen in one case cannot carry into the next.
    for (const auto& k : cases) {
        PdfLineCoder c;
        PdfLine l;
        c.KODUJ(k.in, l);
        EXPECT_EQ(l.text, k.out) << k.in;
    }
}

TEST(Koduj, LeadingCodesChooseTheFontAndItCarriesOver) {
    const std::string esc = "\x1b";
    const struct {
        std::string start;
        bool big;
    } cases[] = {
        {std::string(kPclLargeSetup), true},
        {std::string(kPclSetup), false},
        {esc + "3 ", true},
        {esc + "3\x1c", true},
        {esc + "!!", true},
        {esc + "!\x11", true},
        {esc + "!\x01", true},
        {esc + "!\x05", false},
        {esc + "3 " + esc + "!\x05", false},  // both tested in turn: the last one decides
    };
    // A new coder each time, because the font a line starts with is kept for the lines after it.
    for (const auto& k : cases) {
        PdfLineCoder c;
        PdfLine l;
        c.KODUJ(k.start + "TEKST", l);
        EXPECT_EQ(l.text, "TEKST") << testing::PrintToString(k.start);
        EXPECT_EQ(l.big, k.big) << testing::PrintToString(k.start);
        // A line with no leading code keeps the previous line's font.
        c.KODUJ("NASTEPNY", l);
        EXPECT_EQ(l.big, k.big) << "carried: " << testing::PrintToString(k.start);
    }
}

TEST(Koduj, SetUpInsideALineSwitchesTheNextLineToNormalPrint) {
    PdfLineCoder c;
    PdfLine l;
    c.KODUJ("\x1b!!DUZY", l);
    EXPECT_TRUE(l.big);
    for (const std::string& inner :
         {std::string(kPclSetup), std::string(kPclLargeSetup), std::string("\x1b!\x05", 3)}) {
        // A new coder per inner code, while l is reused. Each round starts big from "\x1b!!".
        PdfLineCoder k;
        k.KODUJ("\x1b!!A", l);
        k.KODUJ("B" + inner + "C", l);
        EXPECT_EQ(l.text, "BC");
        EXPECT_TRUE(l.big) << "the line keeps the font it started with";
        // The inner set-up affects only the state after this line, which the next call picks up.
        EXPECT_FALSE(k.bigAfter());
        k.KODUJ("D", l);
        EXPECT_FALSE(l.big);
    }
}

TEST(Koduj, OverprintedPiecesMarkTheirOwnColumns) {
    PdfLineCoder c;
    PdfLine l;
    // The CR restarts the column count. The first "o" is at column 1 and the one after the CR at
    // column 0, giving marks {0, 1}, while the text keeps the CR.
    c.KODUJ(bytes({'a', 162, '\r', 162}), l);
    EXPECT_EQ(l.text, "ao\ro");
    EXPECT_EQ(marks(l.overlay[int(Accent::SmallAcute)]), (std::vector<int>{0, 1}));
}

TEST(Koduj, AccentsBeyondTheOverlayWidthAreLeftOut) {
    PdfLineCoder c;
    PdfLine l;
    // The accented letter is at column 420. The test relies on kOverlayColumns being at most 420,
    // so the text keeps all 421 characters and the overlay stays empty.
    c.KODUJ(std::string(420, 'x') + bytes({162}), l);
    EXPECT_EQ(l.text.size(), 421u);
    EXPECT_TRUE(l.overlay[int(Accent::SmallAcute)].empty());
}

}  // namespace
}  // namespace st
