/*
 * Encodes one code point as one to four UTF-8 bytes without checking it, and decodes one
 * multi-byte sequence with validation.
 */
#include "base/utf8.h"

namespace st {

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

int decodeUtf8(std::string_view s, std::size_t i, char32_t* cp) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    int n;
    char32_t c;
    // Lead bytes C0 and C1 could only start overlong forms, and bytes below 0x80 also give 0, so
    // only multi-byte sequences decode.
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2, c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3, c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4, c = b & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of s gives 0.
    if (i + n > s.size()) return 0;
    for (int k = 1; k < n; ++k) {
        unsigned char cb = static_cast<unsigned char>(s[i + k]);
        if ((cb & 0xC0) != 0x80) return 0;
        c = (c << 6) | (cb & 0x3F);
    }
    // E0 80 80 decodes to 0, which is below 0x800, so it is an overlong form and is rejected.
    if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *cp = c;
    return n;
}

}  // namespace st
