// Small text helpers every layer shares.  ASCII case: names of files, fields,
// aliases and settings are compared without regard to case; code-page letters
// are left alone.  Blanks: fields are fixed-width and blank-padded, so "empty"
// means all blanks, and a value is cut or padded to its field's width.
#pragma once
#include <string>
#include <string_view>

namespace st {

constexpr char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
constexpr char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

inline std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

inline std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upperAscii(c);
    return out;
}

inline bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// True when `s` holds nothing but blanks (or nothing).
inline bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// `s` without the leading and trailing characters of `chars` (blanks by default).
inline std::string trim(std::string_view s, std::string_view chars = " ") {
    size_t b = s.find_first_not_of(chars);
    if (b == std::string_view::npos) return {};
    return std::string(s.substr(b, s.find_last_not_of(chars) - b + 1));
}

// `s` without its trailing blanks.
inline std::string rtrim(std::string_view s) {
    size_t n = s.find_last_not_of(' ');
    return n == std::string_view::npos ? std::string() : std::string(s.substr(0, n + 1));
}

// `s` cut or padded with blanks to `width`.
inline std::string fitText(std::string_view s, size_t width) {
    std::string r(s.substr(0, s.size() < width ? s.size() : width));
    r.resize(width, ' ');
    return r;
}

}  // namespace st
