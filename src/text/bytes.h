// Little-endian integers and fixed-width text fields inside byte buffers.
//
// The table and index formats store every integer unsigned and little-endian,
// and every text value in a field of fixed width padded with blanks.  These
// helpers are the one place that knows how; nothing else in the store layer
// shifts bytes by hand.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace st::bytes {

inline uint16_t get16(const void* p) {
    auto b = static_cast<const uint8_t*>(p);
    return uint16_t(b[0] | (b[1] << 8));
}
inline uint32_t get32(const void* p) {
    auto b = static_cast<const uint8_t*>(p);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}
inline void put16(void* p, uint16_t v) {
    auto b = static_cast<uint8_t*>(p);
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
}
inline void put32(void* p, uint32_t v) {
    auto b = static_cast<uint8_t*>(p);
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
    b[2] = uint8_t(v >> 16);
    b[3] = uint8_t(v >> 24);
}

// Copies `text` into a field of `width` bytes: cut when longer, padded with
// blanks (or `pad`) when shorter.
inline void putFixed(char* dst, size_t width, std::string_view text, char pad = ' ') {
    size_t n = text.size() < width ? text.size() : width;
    std::memcpy(dst, text.data(), n);
    std::memset(dst + n, pad, width - n);
}
// Right-aligned variant (numbers): the text must fit.
inline void putRight(char* dst, size_t width, std::string_view text, char pad = ' ') {
    size_t n = text.size() < width ? text.size() : width;
    std::memset(dst, pad, width - n);
    std::memcpy(dst + width - n, text.data(), n);
}

// The field without its trailing blanks.
inline std::string_view trimRight(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return s.substr(0, n);
}
inline bool allBlank(const char* p, size_t n) {
    // Eight bytes at a time: the fields of a record are mostly short runs
    // of blanks before a number.
    constexpr uint64_t kEightBlanks = 0x2020202020202020ULL;
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        if (w != kEightBlanks) return false;
    }
    for (; n > 0; ++p, --n)
        if (*p != ' ') return false;
    return true;
}

}  // namespace st::bytes
