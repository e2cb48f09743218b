#include "print/escape.h"

namespace st {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The numeric value of a text as the legacy VAL() reads it: leading blanks,
// a sign, digits; 0 when none.
long valueOf(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    long v = 0;
    for (; i < s.size() && isDigit(s[i]); ++i)
        if (v < 100000000) v = v * 10 + (s[i] - '0');
    return neg ? -v : v;
}

}  // namespace

std::vector<std::string> ADVD(std::string_view text, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t p = text.find(sep, start);
        if (p == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, p - start));
        start = p + 1;
    }
}

EscRead ESCREAD(std::string_view d, bool atEnd, EscSequence& out) {
    out = EscSequence{};
    // The group: one byte when the second byte after the ESC is a digit.
    if (d.size() < 3 && !atEnd) return EscRead::Incomplete;
    std::size_t groupLen = (d.size() >= 3 && isDigit(d[2])) ? 1 : 2;
    if (groupLen > d.size() - 1) groupLen = d.size() - 1;
    out.group.assign(d.substr(1, groupLen));
    std::size_t i = 1 + groupLen;

    if (!out.group.empty() && out.group[0] == 'I') {
        // Bitmap directive: to the line end, which it swallows.
        std::size_t cr = d.find('\r', 1);
        if (cr == std::string_view::npos || (cr + 1 == d.size() && !atEnd)) {
            if (!atEnd) return EscRead::Incomplete;
            cr = d.size();
        }
        out.bitmap = true;
        const std::vector<std::string> parts = ADVD(d.substr(1, cr - 1));
        if (parts.size() >= 6) {
            out.file = parts[1];
            for (int k = 2; k < 6; ++k) out.rect.push_back(valueOf(parts[k]));
        }
        std::size_t end = cr;
        if (end < d.size()) ++end;                       // the CR
        if (end < d.size() && d[end] == '\n') ++end;     // and its LF
        out.length = end;
        return EscRead::Ok;
    }

    const std::size_t digitsAt = i;
    while (i < d.size() && isDigit(d[i])) ++i;
    if (i >= d.size()) {
        if (!atEnd) return EscRead::Incomplete;
        out.hasDigits = i > digitsAt;
        out.value = valueOf(d.substr(digitsAt, i - digitsAt));
        out.terminator = 0;
        out.length = i;
        return EscRead::Ok;
    }
    out.hasDigits = i > digitsAt;
    out.value = valueOf(d.substr(digitsAt, i - digitsAt));
    out.terminator = d[i];
    out.length = i + 1;
    return EscRead::Ok;
}

// PCL commands understood:
//   ESC &l n O    orientation (recorded only)
//   ESC &d n D    underline on for n = 1, else off;  ESC &d @  underline off
//   ESC &k n ?    accepted, no effect
//   ESC ( n U     symbol set: accepted, no effect
//   ESC (s n P    spacing: accepted, no effect
//   ESC (s n H    n characters per inch
//   ESC (s n V    n points
//   ESC (s n S    italic for n = 1, else upright
//   ESC (s n B    weight n x 200
//   ESC (s n T    typeface: accepted, no effect
//   ESC (s n Q    print quality: accepted, no effect
//   ESC I;...     bitmap
EscEffect ESCDECODE(const EscSequence& s) {
    if (s.bitmap) return {EscAction::Bitmap, 0};
    if (s.length == 0) return {};
    const std::string& g = s.group;
    const char t = s.terminator;
    const long n = s.value;
    if (g == "&l" && t == 'O') return {EscAction::Orientation, n};
    if (g == "&d" && t == 'D') return {EscAction::Underline, n == 1 ? 1 : 0};
    if (g == "&d" && t == '@' && !s.hasDigits) return {EscAction::Underline, 0};
    if (g == "&k" && t != 0) return {EscAction::NoEffect, 0};
    if (g == "(" && t == 'U' && s.hasDigits) return {EscAction::NoEffect, 0};
    if (g == "(s") {
        switch (t) {
            case 'P': case 'T': case 'Q': return {EscAction::NoEffect, 0};
            case 'H': return {EscAction::Width, n};
            case 'V': return {EscAction::Size, n};
            case 'S': return {EscAction::Italic, n == 1 ? 1 : 0};
            case 'B': return {EscAction::Weight, n * 200};
            default: break;
        }
    }
    return {};
}

std::optional<unsigned char> POLSKIE(unsigned char letter, unsigned char mark) {
    switch (letter) {
        case 'a': return 165;
        case 'A': return 164;
        case 'c': return 134;
        case 'C': return 143;
        case 'e': return 169;
        case 'E': return 168;
        case 'l': return 136;
        case 'L': return 157;
        case 'n': return 228;
        case 'N': return 227;
        case 'o': return 162;
        case 'O': return 224;
        case 's': return 152;
        case 'S': return 151;
        case 'z': return mark == '.' ? 190 : 171;
        case 'Z': return mark == '.' ? 189 : 141;
        default: return std::nullopt;
    }
}

}  // namespace st
