/*
 * Holds the table of the nine Polish letters with their bytes in Mazovia and in Latin-2 (code page
 * 852) and their plain ASCII letter. It converts text with it: stolplConvert() serves the four
 * menu items that stolplMenuLines() describes, and USUNPL strips Polish letters to plain ones.
 * usunplCodePage() decides which page a data directory's text is in.
 */
#include "text/polish.h"
#include "base/text.h"
#include "platform/fs.h"

#include <fstream>
#include <iterator>

namespace st {

const std::array<PolishLetter, 9> kPolishLetters = {{
    {0x8F, 0x86, 0xA4, 0xA5, 'A'},  // A with ogonek
    {0x95, 0x8D, 0x8F, 0x86, 'C'},  // C with acute
    {0x90, 0x91, 0xA8, 0xA9, 'E'},  // E with ogonek
    {0x9C, 0x92, 0x9D, 0x88, 'L'},  // L with stroke
    {0xA5, 0xA4, 0xE3, 0xE4, 'N'},  // N with acute
    {0xA3, 0xA2, 0xE0, 0xA2, 'O'},  // O with acute
    {0x98, 0x9E, 0x97, 0x98, 'S'},  // S with acute
    {0xA1, 0xA7, 0xBD, 0xBE, 'Z'},  // Z with dot
    {0xA0, 0xA6, 0x8D, 0xAB, 'Z'},  // Z with acute
}};

namespace {

// The letters as the menu lists them: small then capital, in the order
// a c e l n s o z-dot z-acute; the capitals alone in the same order.
constexpr int kMenuOrder[] = {0, 1, 2, 3, 4, 6, 5, 7, 8};

// Builds the 18 bytes of the menu line, small then capital for each letter. kMenuOrder swaps rows
// 5 and 6 so S comes before O.
std::string pairsIn(PolishCodePage page) {
    std::string s;
    for (int i : kMenuOrder) {
        const PolishLetter& l = kPolishLetters[i];
        s += char(page == PolishCodePage::Mazovia ? l.mazSmall : l.latSmall);
        s += char(page == PolishCodePage::Mazovia ? l.mazCap : l.latCap);
    }
    return s;
}

std::string capitalsIn(PolishCodePage page) {
    std::string s;
    for (int i : kMenuOrder) s += char(page == PolishCodePage::Mazovia ? kPolishLetters[i].mazCap : kPolishLetters[i].latCap);
    return s;
}



}  // namespace

std::string stolplConvert(std::string_view text, int item) {
    // Items outside 1-4 return the text unchanged. Items 1 and 3 read Mazovia bytes, and items 2
    // and 4 read Latin-2 bytes.
    if (item < 1 || item > 4) return std::string(text);
    const bool fromMazovia = item == 1 || item == 3;
    std::string out(text);
    for (char& ch : out) {
        unsigned char b = static_cast<unsigned char>(ch);
        for (const PolishLetter& l : kPolishLetters) {
            unsigned char cap = fromMazovia ? l.mazCap : l.latCap;
            unsigned char small = fromMazovia ? l.mazSmall : l.latSmall;
            if (b != cap && b != small) continue;
            switch (item) {
                case 1:
                // Items 3 and 4 write the capital letter of the other page even for a small
                // letter. Only items 1 and 2 keep nothing but the plain ASCII letter.
                case 2: ch = l.plain; break;
                case 3: ch = char(l.latCap); break;
                case 4: ch = char(l.mazCap); break;
            }
            break;  // the first letter that matches decides
        }
    }
    return out;
}

// The four lines are numbered like the items of stolplConvert(), and they hold raw code-page bytes
// that are meant to be drawn as data.
std::array<std::string, 4> stolplMenuLines() {
    const std::string maz = pairsIn(PolishCodePage::Mazovia), lat = pairsIn(PolishCodePage::Latin2);
    return {
        "1. Mazovia  : " + maz + " -> ACELNSOZZ",
        "2. Latin    : " + lat + " -> ACELNSOZZ",
        "3. Maz->Lat : " + maz + " -> " + capitalsIn(PolishCodePage::Latin2),
        "4. Lat->Maz : " + lat + " -> " + capitalsIn(PolishCodePage::Mazovia),
    };
}

std::string USUNPL(std::string_view text, PolishCodePage page) {
    return stolplConvert(text, page == PolishCodePage::Mazovia ? 1 : 2);
}

PolishCodePage usunplCodePage(const std::string& dir, std::string_view companyName) {
    PolishCodePage page = PolishCodePage::Latin2;
    std::string qj = fs::findFileIn(dir, "QJ.BAT");
    // The batch file is read only when it exists. A match on the company name alone leaves the
    // content empty and gives Latin-2.
    if (!qj.empty() || upperAscii(companyName).find("MIRTA") != std::string::npos) {
        std::string content;
        if (!qj.empty()) {
            std::ifstream in(qj, std::ios::binary);
            content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        content = upperAscii(content);
        // The "REM PKEYB" test must come first, because a commented-out command also contains
        // "PKEYB".
        if (content.find("REM PKEYB") != std::string::npos)
            page = PolishCodePage::Latin2;
        else if (content.find("PKEYB") != std::string::npos)
            page = PolishCodePage::Mazovia;
        else
            page = PolishCodePage::Latin2;
    }
    // Marker files override the guess. MAZOVIA.TXT is checked last, so it wins when both markers
    // exist.
    if (fs::markerIn(dir, "LATIN.TXT")) page = PolishCodePage::Latin2;
    if (fs::markerIn(dir, "MAZOVIA.TXT")) page = PolishCodePage::Mazovia;
    return page;
}

}  // namespace st
