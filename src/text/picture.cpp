/*
 * Turns a picture string into a Picture and uses it to show and edit values. parse() splits an
 * optional "@" function part from the template, sets the flags, and counts the integer and decimal
 * digit places of a numeric template. Numbers then go through format()/formatNoBlank() for display
 * and parseBuffer() on the way back from an edited buffer. Text goes through acceptText() key by
 * key and formatText() for display. TRANSFORM parses and formats in one call.
 */
#include "text/picture.h"

#include <cctype>

#include "base/text.h"
#include "text/codepage.h"

namespace st {

namespace {
// Both '9' and '#' count as digit places, so '#' also adds to intDigits_ and decimals_ in a
// numeric template.
bool isDigitChar(char c) { return c == '9' || c == '#'; }
// Anything not listed here is a literal: isLiteral() reports it, acceptText() rejects input there
// and formatText() copies it into the shown text.
bool isTextTemplateChar(char c) {
    switch (c) {
        case '9': case '#': case 'A': case 'N': case 'X': case '!': case 'L': case 'Y':
        case 'a': case 'n': case 'x': case 'l': case 'y':
            return true;
        default:
            return false;
    }
}
}  // namespace

Picture Picture::parse(std::string_view pic) {
    Picture p;
    std::string_view rest = pic;
    // The function part runs from '@' to the first blank; with no blank the whole picture is
    // functions and the template stays empty, as in "@!S30".
    if (!rest.empty() && rest[0] == '@') {
        size_t sp = rest.find(' ');
        std::string_view fn = rest.substr(1, sp == std::string_view::npos ? std::string_view::npos : sp - 1);
        rest = sp == std::string_view::npos ? std::string_view{} : rest.substr(sp + 1);
        for (size_t i = 0; i < fn.size(); ++i) {
            char c = upperAscii(fn[i]);
            switch (c) {
                case 'Z': p.zeroBlank_ = true; break;
                case '!': p.upper_ = true; break;
                case 'K': p.clear_ = true; break;
                case 'D': p.date_ = true; break;
                case 'S': {
                    int n = 0;
                    // Reads the digits right after 'S', so "@!S30" sets upper and a scroll width
                    // of 30; a bare "S" gives 0, which means no scrolling.
                    while (i + 1 < fn.size() && std::isdigit(static_cast<unsigned char>(fn[i + 1])))
                        n = n * 10 + (fn[++i] - '0');
                    p.scroll_ = n;
                    break;
                }
                default: break;  // functions without meaning here
            }
        }
    }
    p.templ_ = std::string(rest);
    // A numeric template: digits, one point, literal blanks or commas.
    bool digits = false, other = false;
    int points = 0;
    for (char c : p.templ_) {
        if (isDigitChar(c))
            digits = true;
        else if (c == '.')
            ++points;
        else if (c != ' ' && c != ',')
            other = true;
    }
    // A template with a '-' or a letter, or with two points, is treated as text; "999.99" and "9
    // 999" are numeric, while an empty template (only "@!") is not, because it has no digits.
    p.numeric_ = digits && !other && points <= 1;
    if (p.numeric_) {
        size_t dot = p.templ_.find('.');
        for (size_t i = 0; i < p.templ_.size(); ++i) {
            if (!isDigitChar(p.templ_[i])) continue;
            if (dot == std::string::npos || i < dot)
                ++p.intDigits_;
            else
                ++p.decimals_;
        }
    }
    return p;
}

bool Picture::isDigitPos(int i) const {
    return i >= 0 && i < width() && isDigitChar(templ_[static_cast<size_t>(i)]);
}

std::string Picture::format(Decimal v) const {
    if (zeroBlank_ && v.isZero()) return std::string(templ_.size(), ' ');
    return formatNoBlank(v);
}

std::string Picture::formatNoBlank(Decimal v) const {
    const size_t w = templ_.size();
    std::string out(w, ' ');
    // The digits of the rounded value.
    std::string s = v.abs().str(decimals_);  // "1234.50"
    size_t dot = s.find('.');
    std::string ip = s.substr(0, dot);
    std::string fp = dot == std::string::npos ? std::string() : s.substr(dot + 1);
    bool neg = v.round(decimals_).sign() < 0;
    // Drops the leading zero of a negative fraction when only one integer place exists, so the
    // sign can take it: -0.5 in "9.99" gives "-.50" instead of stars.
    if (ip == "0" && intDigits_ > 0 && decimals_ > 0 && intDigits_ < 2 && neg) ip = "";  // "-.50"
    // A template without integer places (".99") needs no "0" before the point.
    if (ip == "0" && intDigits_ == 0) ip = "";
    size_t need = ip.size() + (neg ? 1 : 0);
    // Overflow: every digit place becomes '*' and the literals and the point stay, so 12345 in
    // "999.99" gives "***.**".
    if (need > static_cast<size_t>(intDigits_)) {
        for (size_t i = 0; i < w; ++i) out[i] = isDigitChar(templ_[i]) ? '*' : templ_[i];
        for (size_t i = 0; i < w; ++i)
            if (templ_[i] != '.' && !isDigitChar(templ_[i])) out[i] = templ_[i];
        return out;
    }
    size_t tdot = templ_.find('.');
    size_t intEnd = tdot == std::string::npos ? w : tdot;
    // Integer digits right to left.
    int k = static_cast<int>(ip.size()) - 1;
    int firstDigitPos = -1;
    // Fills digits from the right end of the integer part; the first free digit place left of them
    // takes the '-'. For 1234.5 in "999 999 999.99" the digits land at places 10, 9, 8 and 6.
    for (int i = static_cast<int>(intEnd) - 1; i >= 0; --i) {
        if (!isDigitChar(templ_[static_cast<size_t>(i)])) continue;
        if (k >= 0) {
            out[static_cast<size_t>(i)] = ip[static_cast<size_t>(k--)];
            firstDigitPos = i;
        } else if (neg) {
            out[static_cast<size_t>(i)] = '-';
            neg = false;
            break;
        } else {
            break;
        }
    }
    // Literals inside the integer part show only right of a digit.
    bool seen = false;
    // A blank or comma separator keeps its template character only once a digit has been placed to
    // its left. Otherwise it becomes a blank, which is why 1234.5 shows as "      1 234.50".
    for (size_t i = 0; i < intEnd; ++i) {
        char t = templ_[i];
        if (isDigitChar(t)) {
            if (out[i] >= '0' && out[i] <= '9') seen = true;
        } else {
            out[i] = seen ? t : ' ';
        }
    }
    (void)firstDigitPos;
    if (tdot != std::string::npos) {
        out[tdot] = '.';
        size_t f = 0;
        // Decimal places take the rounded fraction's digits and pad with '0' when it has fewer.
        for (size_t i = tdot + 1; i < w; ++i) {
            if (isDigitChar(templ_[i]))
                out[i] = f < fp.size() ? fp[f++] : '0';
            else
                out[i] = templ_[i];
        }
    }
    return out;
}

std::optional<Decimal> Picture::parseBuffer(std::string_view buffer, int decimals) {
    std::string ip, fp;
    bool neg = false, dot = false, any = false;
    for (char c : buffer) {
        if (c == '-') {
            neg = true;
        } else if (c == '.') {
            dot = true;
        } else if (c >= '0' && c <= '9') {
            any = true;
            (dot ? fp : ip) += c;
        }
    }
    if (!any) return std::nullopt;
    // Extra decimal digits are cut, not rounded: "  -12.345" with 2 decimals reads as -12.34. A
    // negative `decimals` keeps them all.
    if (static_cast<int>(fp.size()) > decimals && decimals >= 0) fp.resize(static_cast<size_t>(decimals));
    // A buffer like ".5" has no integer digits and is read as "0.5".
    std::string t = (ip.empty() ? "0" : ip) + (fp.empty() ? "" : "." + fp);
    auto d = Decimal::parse(t);
    if (!d) return std::nullopt;
    return neg ? -*d : *d;
}

bool Picture::isLiteral(int i) const {
    if (templ_.empty() || i < 0 || i >= width()) return false;
    return !isTextTemplateChar(templ_[static_cast<size_t>(i)]);
}

int Picture::acceptText(int i, unsigned char b, const CodePage* cp) const {
    auto up = [&](unsigned char c) -> unsigned char {
        if (cp) return cp->upper(c);
        return static_cast<unsigned char>(upperAscii(static_cast<char>(c)));
    };
    bool letter = cp ? cp->isLetter(b) : std::isalpha(b) != 0;
    bool digit = b >= '0' && b <= '9';
    unsigned char out = upper_ ? up(b) : b;
    // Without a template, or past its end, every byte is taken (upper-cased under @!); this is
    // what lets "@!" and "@S" fields hold text of any length.
    if (templ_.empty() || i >= width()) return out;
    switch (templ_[static_cast<size_t>(i)]) {
        case '9': return digit ? out : -1;
        case '#': return (digit || b == ' ' || b == '-' || b == '+') ? out : -1;
        case 'A': case 'a': return letter ? out : -1;
        case 'N': case 'n': return (letter || digit) ? out : -1;
        case '!': return up(b);
        // Logical places take T, F, Y or N in either case and store the capital.
        case 'L': case 'l': {
            unsigned char u = up(b);
            return (u == 'T' || u == 'F' || u == 'Y' || u == 'N') ? u : -1;
        }
        case 'Y': case 'y': {
            unsigned char u = up(b);
            return (u == 'Y' || u == 'N') ? u : -1;
        }
        case 'X': case 'x': return out;
        default: return -1;  // literal position
    }
}

std::string Picture::formatText(std::string_view bytes, const CodePage* cp) const {
    std::string s(bytes);
    if (upper_)
        for (char& c : s) {
            unsigned char u = static_cast<unsigned char>(c);
            c = cp ? static_cast<char>(cp->upper(u)) : upperAscii(c);
        }
    if (!templ_.empty()) {
        // Shorter text is padded to the template width; longer text keeps its tail past the
        // template unchanged.
        if (s.size() < templ_.size()) s.resize(templ_.size(), ' ');
        for (size_t i = 0; i < templ_.size(); ++i) {
            char t = templ_[i];
            if (!isTextTemplateChar(t))
                s[i] = t;
            else if (t == '!')
                s[i] = cp ? static_cast<char>(cp->upper(static_cast<unsigned char>(s[i]))) : upperAscii(s[i]);
        }
    }
    return s;
}

std::string TRANSFORM(Decimal v, std::string_view picture) { return Picture::parse(picture).format(v); }

}  // namespace st
