// One line of a print-job file as the PDF export draws it (KODUJ).
//
// The PDF is drawn with two sizes of one monospaced font: /F1 at 16 points
// (wide print) and /F2 at 8 points (normal print).  Printer codes at the
// start of a line choose the size; the size in effect at the end of a line
// carries over to the next.  The standard encoding of the PDF fonts has no
// Polish letters, so each one is drawn as its base letter, and the accent is
// drawn by a second text line over it: one overlay line per accent kind
// used on the line, 400 columns of blanks with the accent glyph at the
// columns of the accented letters.  Ł and ł have glyphs of their own
// (Lslash, lslash).
//
// Input bytes are DOS Latin-2 (code page 852):
//
//   Ą 164 → A + ogonek        ą 165 → a + ogonek
//   Ę 168 → E + ogonek        ę 169 → e + ogonek
//   Ć 143 → C + capital acute ć 134 → c + small acute
//   Ń 227 → N + capital acute ń 228 → n + small acute
//   Ó 224 → O + capital acute ó 162 → o + small acute
//   Ś 151 → S + capital acute ś 152 → s + small acute
//   Ź 141 → Z + capital acute ź 171 → z + small acute
//   Ż 189 → Z + capital dot   ż 190 → z + small dot
//   Ł 157, or "L" BS "/" → 232 (Lslash)
//   ł 136, or "l" BS "/" → 248 (lslash)
//
// Other replacements: 196 (single box line) → 208 (emdash); the guillemets
// 174 and 175 are dropped; "(" → "{" and ")" → "}".
//
// Printer codes at the start of a line, tested in this order, each removed
// when it matches:
//
//   large-print PCL set-up (49 bytes)   → 16 points
//   the statements' PCL set-up (50)     → 8 points
//   ESC "3" blank, ESC "3" 28           → 16 points
//   ESC "!!", ESC "!" 17, ESC "!" 1     → 16 points
//   ESC "!" 5                           → 8 points
//
// Within the line: a PCL set-up of 50 bytes (an ESC whose 49th following
// byte is "Q") or of 49 bytes (48th following byte "Q") and ESC "!" 5 are
// skipped and switch to 8 points for the lines after; BS "'" and BS ","
// (with an FF after it) are dropped; every other byte is copied.
//
// A CR inside a line is an overprint: the text after it starts again at the
// line's left edge.  Accent columns count from the start of the text piece
// they belong to.
#pragma once
#include <array>
#include <string>
#include <string_view>

namespace st {

inline constexpr std::size_t kOverlayColumns = 400;

// Accent kinds in the order their overlay lines are drawn.
enum class Accent { CapitalAcute, SmallAcute, Ogonek, CapitalDot, SmallDot };
inline constexpr int kAccentKinds = 5;

// The glyph codes of the standard encoding.
inline constexpr unsigned char kGlyphAcute = 194, kGlyphOgonek = 206, kGlyphDot = 199;
inline constexpr unsigned char kGlyphLslash = 232, kGlyphLslashSmall = 248, kGlyphEmdash = 208;

// The two printer set-up strings of the statements (PCL).
extern const std::string_view kPclSetup;       // 50 bytes, normal print
extern const std::string_view kPclLargeSetup;  // 49 bytes, large print

struct PdfLine {
    std::string text;  // converted bytes; a CR separates overprinted pieces
    bool big = false;  // drawn with /F1 at 16 points (else /F2 at 8)
    // Per accent kind: empty when not used on the line, else 400 columns of
    // blanks with the accent glyph at the marked columns.
    std::array<std::string, kAccentKinds> overlay;
};

class PdfLineCoder {
public:
    // KODUJ: converts one line (without its line end).
    void KODUJ(std::string_view line, PdfLine& out);
    // Whether the line just converted left the 16-point font in effect.
    bool bigAfter() const { return big_; }

private:
    bool big_ = false;
};

}  // namespace st
