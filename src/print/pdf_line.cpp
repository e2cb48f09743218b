/*
 * Converts one print-job line into the text and accent overlays that the PDF draws. Opening
 * printer codes are stripped and set the font size. The remaining bytes go through fixed
 * replacements and a 256-entry table of accented letters, and each accent is marked in its overlay
 * column. The coder keeps the size in effect at the line's end in big_, so lines must pass through
 * one PdfLineCoder in file order.
 */
#include "print/pdf_line.h"

namespace st {

namespace {

constexpr char ESC = 27, BS = 8, FF = 12;

struct Letter {
    char drawn;
    int accent;  // Accent, or -1
};

// Code page 852 bytes of the Polish letters with an accent drawn over them.
constexpr std::array<Letter, 256> letterTable() {
    std::array<Letter, 256> t{};
    // Every byte starts with drawn 0, which the converter reads as no accented letter.
    for (auto& l : t) l = {0, -1};
    auto set = [&](int b, char c, Accent a) { t[b] = {c, static_cast<int>(a)}; };
    set(164, 'A', Accent::Ogonek);
    set(165, 'a', Accent::Ogonek);
    set(168, 'E', Accent::Ogonek);
    set(169, 'e', Accent::Ogonek);
    set(143, 'C', Accent::CapitalAcute);
    set(134, 'c', Accent::SmallAcute);
    set(227, 'N', Accent::CapitalAcute);
    set(228, 'n', Accent::SmallAcute);
    set(224, 'O', Accent::CapitalAcute);
    set(162, 'o', Accent::SmallAcute);
    set(151, 'S', Accent::CapitalAcute);
    set(152, 's', Accent::SmallAcute);
    set(141, 'Z', Accent::CapitalAcute);
    set(171, 'z', Accent::SmallAcute);
    set(189, 'Z', Accent::CapitalDot);
    set(190, 'z', Accent::SmallDot);
    return t;
}
constexpr std::array<Letter, 256> kLetters = letterTable();

// Indexed by Accent: both acute kinds share one glyph and both dot kinds another, yet each kind
// keeps its own overlay line.
constexpr unsigned char kAccentGlyph[kAccentKinds] = {kGlyphAcute, kGlyphAcute, kGlyphOgonek, kGlyphDot,
                                                      kGlyphDot};

struct LeadingCode {
    std::string_view bytes;
    bool big;
};

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

const std::string_view kPclSetup =
    "\x1b&l0O\x1b(10U\x1b(s0P\x1b(s20H\x1b(s10V\x1b(s0S\x1b(s0B\x1b(s4101T\x1b(s2Q";
const std::string_view kPclLargeSetup =
    "\x1b&l0O\x1b(10U\x1b(s0P\x1b(s6H\x1b(s14V\x1b(s0S\x1b(s0B\x1b(s4101T\x1b(s2Q";

void PdfLineCoder::KODUJ(std::string_view line, PdfLine& out) {
    static const LeadingCode kLeading[] = {
        {kPclLargeSetup, true},
        {kPclSetup, false},
        {std::string_view("\x1b" "3 ", 3), true},
        {std::string_view("\x1b" "3\x1c", 3), true},
        {std::string_view("\x1b!!", 3), true},
        {std::string_view("\x1b!\x11", 3), true},
        {std::string_view("\x1b!\x01", 3), true},
        {std::string_view("\x1b!\x05", 3), false},
    };

    // 1. No accents yet; trailing blanks go.
    out.text.clear();
    for (auto& o : out.overlay) o.clear();
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);

    // 2-4. The font: carried from the previous line, changed by the codes
    //      that open this one.
    bool big = big_;
    // The list is walked once in order and each match is cut off before the next test, so several
    // codes may stack and the last one that matches sets the size; the large-print set-up followed
    // by ESC "!" 5 ends at 8 points.
    for (const LeadingCode& c : kLeading) {
        if (startsWith(line, c.bytes)) {
            line.remove_prefix(c.bytes.size());
            big = c.big;
        }
    }
    // The size is fixed here, so codes found later in the line only affect the lines after it.
    out.big = big;

    // 5. The bytes.
    std::size_t pieceStart = 0;  // where the current overprinted piece began in out.text
    auto mark = [&](int accent) {
        // The column counts from the last CR: in "ab" CR "c" followed by an accented s, the s lies
        // at index 4 with pieceStart 3, so it is marked in column 1.
        const std::size_t col = out.text.size() - 1 - pieceStart;
        if (col >= kOverlayColumns) return;
        std::string& o = out.overlay[accent];
        // An overlay line is created only when its kind first occurs on the line, and columns past
        // the 400th get no mark.
        if (o.empty()) o.assign(kOverlayColumns, ' ');
        o[col] = static_cast<char>(kAccentGlyph[accent]);
    };
    const std::size_t n = line.size();
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char b = static_cast<unsigned char>(line[i]);
        // An ESC that matches none of these forms falls through and is copied as it is.
        if (b == ESC) {
            if (i + 49 < n && line[i + 49] == 'Q') {
                i += 49;
                big = false;
                continue;
            }
            if (i + 48 < n && line[i + 48] == 'Q') {
                i += 48;
                big = false;
                continue;
            }
            if (i + 2 < n && line[i + 1] == '!' && line[i + 2] == '\x05') {
                i += 2;
                big = false;
                continue;
            }
        } else if (b == BS && i + 1 < n) {
            if (line[i + 1] == '\'') {
                // One skip here and one in the loop step drop both the BS and the apostrophe; a BS
                // that is the line's last byte is copied.
                ++i;
                continue;
            }
            if (line[i + 1] == ',') {
                i += (i + 2 < n && line[i + 2] == FF) ? 2 : 1;
                continue;
            }
        } else if ((b == 'L' || b == 'l') && i + 2 < n && line[i + 1] == BS && line[i + 2] == '/') {
            // The letter, the BS and the slash become one glyph; this is tested before the table
            // so the L is not copied on its own.
            out.text += static_cast<char>(b == 'L' ? kGlyphLslash : kGlyphLslashSmall);
            i += 2;
            continue;
        }
        switch (b) {
            case 157: out.text += static_cast<char>(kGlyphLslash); continue;
            case 136: out.text += static_cast<char>(kGlyphLslashSmall); continue;
            case 196: out.text += static_cast<char>(kGlyphEmdash); continue;
            case 174:
            case 175: continue;
            case '(': out.text += '{'; continue;
            case ')': out.text += '}'; continue;
            case '\r':
                out.text += '\r';
                pieceStart = out.text.size();
                continue;
            default: break;
        }
        // Bytes with no table entry, including the other bytes of 128 and above, are copied
        // unchanged.
        const Letter& l = kLetters[b];
        if (l.drawn) {
            out.text += l.drawn;
            mark(l.accent);
            continue;
        }
        out.text += static_cast<char>(b);
    }

    // 6. The font in effect at the end carries over.
    big_ = big;
}

}  // namespace st
