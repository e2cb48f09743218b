/*
 * Builds two-digit number text and strips blanks from text, for file names and keys; each function
 * works on its argument alone.
 */
#include "text/strfun.h"

namespace st {

std::string STR2(long n) {
    if (n <= 0 || n > 99) return "00";
    std::string s = std::to_string(n);
    return s.size() == 1 ? "0" + s : s;
}

std::string USUN_SPACJE(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ' ') out += c;
    return out;
}

}  // namespace st
