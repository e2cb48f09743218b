// Conversions of Polish letters between Mazovia and Latin-2 and to plain letters.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/files.h"
#include "common/temp_dir.h"
#include "text/polish.h"

namespace {

using namespace st;
namespace stdfs = std::filesystem;

using testkit::bytes;

// The letters a c e l n o s z-dot z-acute, capital then small, in each page.
const std::string kMazovia = bytes({0x8F, 0x86, 0x95, 0x8D, 0x90, 0x91, 0x9C, 0x92, 0xA5, 0xA4, 0xA3, 0xA2, 0x98,
                                    0x9E, 0xA1, 0xA7, 0xA0, 0xA6});
// Same letter order as kMazovia, so index i names the same letter in both strings and the cases
// pair them by position.
const std::string kLatin2 = bytes({0xA4, 0xA5, 0x8F, 0x86, 0xA8, 0xA9, 0x9D, 0x88, 0xE3, 0xE4, 0xE0, 0xA2, 0x97,
                                   0x98, 0xBD, 0xBE, 0x8D, 0xAB});
// Each capital byte of kMazovia written twice, so it lines up with kMazovia and kLatin2; this is
// what item 4 turns kLatin2 into.
const std::string kMazCaps2 = bytes({0x8F, 0x8F, 0x95, 0x95, 0x90, 0x90, 0x9C, 0x9C, 0xA5, 0xA5, 0xA3, 0xA3, 0x98,
                                     0x98, 0xA1, 0xA1, 0xA0, 0xA0});
// The Latin-2 counterpart of kMazCaps2, the result of item 3 on kMazovia.
const std::string kLatCaps2 = bytes({0xA4, 0xA4, 0x8F, 0x8F, 0xA8, 0xA8, 0x9D, 0x9D, 0xE3, 0xE3, 0xE0, 0xE0, 0x97,
                                     0x97, 0xBD, 0xBD, 0x8D, 0x8D});

// The item picks the source page, and the page is never detected from the text: byte 0x8D reads as
// a different letter under items 1, 2 and 4. Each output keeps the input's length, so padding
// blanks survive.
TEST(Stolpl, ConvertsEveryItem) {
    const std::string lodzMaz = bytes({0x9C, 0xA3, 'D', 0xA0});  // ŁÓDŹ in Mazovia
    struct Case {
        const char* what;
        std::string in;
        int item;
        std::string out;
    } cases[] = {
        {"item 1: the Mazovia name to plain letters", lodzMaz, 1, "LODZ"},
        {"item 3: the Mazovia name to Latin-2", lodzMaz, 3, bytes({0x9D, 0xE0, 'D', 0x8D})},
        {"item 1: all Mazovia letters", kMazovia, 1, "AACCEELLNNOOSSZZZZ"},
        {"item 2: all Latin-2 letters", kLatin2, 2, "AACCEELLNNOOSSZZZZ"},
        {"item 3: small letters give capitals", kMazovia, 3, kLatCaps2},
        {"item 4: Latin-2 to Mazovia capitals", kLatin2, 4, kMazCaps2},
        {"8D is Mazovia c-acute in item 1", bytes({0x8D}), 1, "C"},
        {"8D is Latin-2 z-acute in item 2", bytes({0x8D}), 2, "Z"},
        {"8D is Latin-2 z-acute in item 4", bytes({0x8D}), 4, bytes({0xA0})},
        // A Latin-2 name run through item 3 is damaged: the page is not detected.
        {"Latin-2 small c-acute (86) read as Mazovia a-ogonek", bytes({'P', 0x86}), 3, bytes({'P', 0xA4})},
        {"plain text and other bytes stay", "Ab 1-2/x\x01\xFF", 1, "Ab 1-2/x\x01\xFF"},
        {"Esc or an unknown item changes nothing", lodzMaz, 0, lodzMaz},
        {"blanks of a padded field stay", lodzMaz + "      ", 1, "LODZ      "},
    };
    for (const Case& c : cases) EXPECT_EQ(stolplConvert(c.in, c.item), c.out) << c.what;
}

// Bytes that are no letter of the page read are copied, whatever the item.
TEST(Stolpl, OnlyTheLettersOfThePageChange) {
    for (int item = 1; item <= 4; ++item) {
        // Items 1 and 3 read Mazovia, and items 2 and 4 read Latin-2, so each item is checked
        // against its own page's letters.
        const std::string& letters = (item == 1 || item == 3) ? kMazovia : kLatin2;
        for (int b = 0; b < 256; ++b) {
            std::string in(1, char(b));
            // All 256 byte values are tried, control bytes included; only bytes outside the page's
            // letter set are checked here.
            if (letters.find(char(b)) == std::string::npos) {
                EXPECT_EQ(stolplConvert(in, item), in) << item << " " << b;
            }
        }
    }
}

TEST(Stolpl, MenuLinesShowTheLettersInTheirPages) {
    // Each of the four lines shows the source page's letters, small then capital, followed by what
    // they become.
    auto lines = stolplMenuLines();
    // ąĄćĆęĘłŁńŃśŚóÓżŻźŹ: small and capital, with s before o.
    auto menuOrder = [](const std::string& caps2ByLetter) {
        // caps2ByLetter is capital/small pairs in the order a c e l n o s z z.
        const int order[] = {0, 1, 2, 3, 4, 6, 5, 7, 8};
        std::string s;
        // The input holds the capital at 2*i and the small letter at 2*i+1, so each pair is
        // written small first; for i = 0 it appends bytes 1 then 0.
        for (int i : order) s += std::string{caps2ByLetter[2 * i + 1], caps2ByLetter[2 * i]};
        return s;
    };
    auto capsOrder = [](const std::string& caps2ByLetter) {
        const int order[] = {0, 1, 2, 3, 4, 6, 5, 7, 8};
        std::string s;
        // Takes only the capitals, at even positions, which is what items 3 and 4 produce in the
        // target page.
        for (int i : order) s += caps2ByLetter[2 * i];
        return s;
    };
    EXPECT_EQ(lines[0], "1. Mazovia  : " + menuOrder(kMazovia) + " -> ACELNSOZZ");
    EXPECT_EQ(lines[1], "2. Latin    : " + menuOrder(kLatin2) + " -> ACELNSOZZ");
    EXPECT_EQ(lines[2], "3. Maz->Lat : " + menuOrder(kMazovia) + " -> " + capsOrder(kLatin2));
    EXPECT_EQ(lines[3], "4. Lat->Maz : " + menuOrder(kLatin2) + " -> " + capsOrder(kMazovia));
    // Each Polish letter is one byte, so the byte count is also the screen width.
    for (auto& l : lines) EXPECT_LE(l.size(), 45u) << "fits between columns 17 and 61";
}

TEST(Usunpl, ReplacesThePageLettersKeepingTheLength) {
    // Byte 134 is a different letter in each page's table above, so the page argument decides
    // whether it becomes C or A.
    EXPECT_EQ(USUNPL(bytes({134}), PolishCodePage::Latin2), "C");
    EXPECT_EQ(USUNPL(bytes({134}), PolishCodePage::Mazovia), "A");
    EXPECT_EQ(USUNPL(kLatin2, PolishCodePage::Latin2), "AACCEELLNNOOSSZZZZ");
    EXPECT_EQ(USUNPL(kMazovia, PolishCodePage::Mazovia), "AACCEELLNNOOSSZZZZ");
    const std::string name = "Dom " + bytes({0x9D, 0xE0, 'd', 0xAB}) + " 12";
    // Polish letters become plain capitals, even small ones (the last byte gives "Z"), while ASCII
    // such as "d" keeps its case and the length stays the same.
    EXPECT_EQ(USUNPL(name, PolishCodePage::Latin2), "Dom LOdZ 12");
    EXPECT_EQ(USUNPL("", PolishCodePage::Latin2), "");
}

class UsunplPage : public testing::Test {
protected:
    void put(const std::string& name, const std::string& text = "") { testkit::writeFile(tmp.file(name), text); }
    testkit::TempDir tmp{"cp"};
    // dir is declared after tmp, and members are initialised in declaration order, so tmp exists
    // when the reference is bound to its path.
    const std::string& dir = tmp.path();
};

// The cases give this order of precedence: MAZOVIA.TXT, then LATIN.TXT, then a QJ.BAT with a PKEYB
// line that is not remarked out, and Latin-2 otherwise. File names and the PKEYB text match in any
// letter case, and a company name alone, with no QJ.BAT, still gives Latin-2.
TEST_F(UsunplPage, ChoosesThePageFromMarkerFilesAndTheCompany) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        const char* company;
        PolishCodePage page;
    } cases[] = {
        {"nothing: Latin-2", {}, "Firma", PolishCodePage::Latin2},
        {"QJ.BAT loading the keyboard driver: Mazovia", {{"QJ.BAT", "@echo off\r\npkeyb pl\r\n"}}, "Firma",
         PolishCodePage::Mazovia},
        {"QJ.BAT with the driver remarked out: Latin-2", {{"qj.bat", "rem pkeyb pl\r\n"}}, "Firma",
         PolishCodePage::Latin2},
        {"QJ.BAT without the driver: Latin-2", {{"QJ.BAT", "dir\r\n"}}, "Firma", PolishCodePage::Latin2},
        {"the company rule without QJ.BAT reads empty text: Latin-2", {}, "p.h. Mirta s.c.",
         PolishCodePage::Latin2},
        {"LATIN.TXT overrides QJ.BAT", {{"QJ.BAT", "PKEYB"}, {"latin.txt", ""}}, "Firma",
         PolishCodePage::Latin2},
        {"MAZOVIA.TXT alone", {{"Mazovia.Txt", ""}}, "Firma", PolishCodePage::Mazovia},
        {"MAZOVIA.TXT wins over LATIN.TXT", {{"LATIN.TXT", ""}, {"MAZOVIA.TXT", ""}}, "Firma",
         PolishCodePage::Mazovia},
    };
    for (const Case& c : cases) {
        // All cases share one directory, so it is emptied first to stop an earlier case's files
        // from deciding a later one.
        for (auto& e : stdfs::directory_iterator(dir)) stdfs::remove(e.path());
        for (auto& [name, text] : c.files) put(name, text);
        EXPECT_EQ(usunplCodePage(dir, c.company), c.page) << c.what;
    }
}

}  // namespace
