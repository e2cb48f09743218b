#include "text/codepage.h"

#include "base/utf8.h"
#include "platform/fs.h"
#include "text/polish.h"

#include <map>

namespace st {
namespace {

// DOS glyphs of the control bytes 1-31 (smileys, card suits, arrows ...).
constexpr char32_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Code page 852 (Latin-2), bytes 0x80-0xFF.
constexpr char32_t kCp852[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7,  // 80
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106,  // 88
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,  // 90
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E,  // A0
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A,  // B0
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE,  // D0
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,  // E0
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,  // E8
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,  // F8
};

// Mazovia: the DOS US code page with the eighteen Polish letters in place of
// accented Latin letters and currency signs.
constexpr char32_t kMazovia[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x0105, 0x00E7,  // 80  86 ą
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x0107, 0x00C4, 0x0104,  // 88  8D ć 8F Ą
    0x0118, 0x0119, 0x0142, 0x00F4, 0x00F6, 0x0106, 0x00FB, 0x00F9,  // 90  Ę ę ł .. 95 Ć
    0x015A, 0x00D6, 0x00DC, 0x00A2, 0x0141, 0x00A5, 0x015B, 0x0192,  // 98  Ś .. 9C Ł 9E ś
    0x0179, 0x017B, 0x00F3, 0x00D3, 0x0144, 0x0143, 0x017A, 0x017C,  // A0  Ź Ż ó Ó ń Ń ź ż
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Small letter byte -> capital letter byte, for the letters other than the
// Polish ones (those come from the one table of Polish letters, text/polish.h).
struct CasePair {
    std::uint8_t lower, upper;
};
constexpr CasePair kOtherCase852[] = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0xB6}, {0x84, 0x8E}, {0x85, 0xDE}, {0x87, 0x80},
    {0x89, 0xD3}, {0x8B, 0x8A}, {0x8C, 0xD7}, {0x92, 0x91}, {0x93, 0xE2}, {0x94, 0x99},
    {0x96, 0x95}, {0x9C, 0x9B}, {0x9F, 0xAC}, {0xA0, 0xB5}, {0xA1, 0xD6}, {0xA3, 0xE9},
    {0xA7, 0xA6}, {0xAD, 0xB8}, {0xC7, 0xC6}, {0xD0, 0xD1}, {0xD4, 0xD2}, {0xD8, 0xB7},
    {0xE5, 0xD5}, {0xE7, 0xE6}, {0xEA, 0xE8}, {0xEC, 0xED}, {0xEE, 0xDD}, {0xFB, 0xEB},
    {0xFD, 0xFC},
};
constexpr CasePair kOtherCaseMazovia[] = {
    {0x81, 0x9A}, {0x84, 0x8E}, {0x87, 0x80}, {0x94, 0x99},
};

struct Reverse {
    std::map<char32_t, std::uint8_t> map;
};

const Reverse& reverseOf(const CodePage& cp) {
    static Reverse r852, rMaz;
    static bool built = false;
    if (!built) {
        built = true;
        for (Reverse* r : {&r852, &rMaz}) {
            const CodePage& c = (r == &r852) ? CodePage::cp852() : CodePage::mazovia();
            // Bytes 32-255 first, so a character that is also a DOS control
            // glyph (the section sign) maps to its ordinary byte.
            for (int b = 255; b >= 32; --b) r->map[c.toUnicode(static_cast<std::uint8_t>(b))] = b;
            for (int b = 1; b < 32; ++b) r->map.emplace(c.toUnicode(static_cast<std::uint8_t>(b)), b);
        }
    }
    return cp.id() == CodePage::Id::Cp852 ? r852 : rMaz;
}

}  // namespace

CodePage::CodePage(Id id) : id_(id) {
    const char32_t* high = id == Id::Cp852 ? kCp852 : kMazovia;
    for (int b = 0; b < 32; ++b) glyphs_[b] = kLow[b];
    for (int b = 32; b < 127; ++b) glyphs_[b] = static_cast<char32_t>(b);
    glyphs_[127] = 0x2302;  // house
    for (int b = 128; b < 256; ++b) glyphs_[b] = high[b - 128];
    for (int b = 0; b < 256; ++b) upper_[b] = lower_[b] = static_cast<std::uint8_t>(b);
    for (int b = 'a'; b <= 'z'; ++b) {
        upper_[b] = static_cast<std::uint8_t>(b - 32);
        lower_[b - 32] = static_cast<std::uint8_t>(b);
    }
    auto pair = [this](std::uint8_t small, std::uint8_t capital) {
        upper_[small] = capital;
        lower_[capital] = small;
    };
    if (id == Id::Cp852) {
        for (auto p : kOtherCase852) pair(p.lower, p.upper);
        for (const PolishLetter& l : kPolishLetters) pair(l.latSmall, l.latCap);
    } else {
        for (auto p : kOtherCaseMazovia) pair(p.lower, p.upper);
        for (const PolishLetter& l : kPolishLetters) pair(l.mazSmall, l.mazCap);
    }
}

const CodePage& CodePage::cp852() {
    static const CodePage cp(Id::Cp852);
    return cp;
}

const CodePage& CodePage::mazovia() {
    static const CodePage cp(Id::Mazovia);
    return cp;
}

const CodePage& CodePage::forDirectory(const std::string& dataDir) {
    return fs::markerIn(dataDir, "MAZOVIA.TXT") ? mazovia() : cp852();
}

int CodePage::fromUnicode(char32_t c) const {
    if (c >= 32 && c < 127) return static_cast<int>(c);
    const auto& m = reverseOf(*this).map;
    auto it = m.find(c);
    return it == m.end() ? -1 : it->second;
}

std::string CodePage::toUtf8(std::string_view bytes) const {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char b : bytes) appendUtf8(out, glyphs_[b]);
    return out;
}


std::string CodePage::fromUtf8(std::string_view utf8, char missing) const {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        char32_t c;
        int n = decodeUtf8(utf8, i, &c);
        if (n == 0) {  // not UTF-8: a data byte already
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        int d = fromUnicode(c);
        out += d < 0 ? missing : static_cast<char>(d);
        i += n;
    }
    return out;
}

std::string CodePage::upper(std::string_view bytes) const {
    std::string out(bytes);
    for (char& c : out) c = static_cast<char>(upper_[static_cast<unsigned char>(c)]);
    return out;
}

}  // namespace st
