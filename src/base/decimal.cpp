#include "base/decimal.h"

#include <cctype>

namespace st {
namespace {

constexpr __int128 pow10(int n) {
    __int128 r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
}
constexpr __int128 kOne = pow10(Decimal::kScaleDigits);

// Divides a by b rounding halves away from zero.
__int128 divRound(__int128 a, __int128 b) {
    bool neg = (a < 0) != (b < 0);
    __int128 ua = a < 0 ? -a : a, ub = b < 0 ? -b : b;
    __int128 q = ua / ub, r = ua % ub;
    if (r * 2 >= ub) ++q;
    return neg ? -q : q;
}

std::string digits(__int128 u) {
    if (u == 0) return "0";
    char buf[48];
    int pos = sizeof buf;
    // Whole 64-bit steps where the value fits: 128-bit division is slow.
    while (u > __int128(UINT64_MAX)) {
        buf[--pos] = char('0' + int(u % 10));
        u /= 10;
    }
    for (uint64_t v = uint64_t(u); v > 0; v /= 10) buf[--pos] = char('0' + int(v % 10));
    return std::string(buf + pos, sizeof buf - size_t(pos));
}

}  // namespace

Decimal Decimal::fromInt(long long n) {
    Decimal d;
    d.v_ = __int128(n) * kOne;
    return d;
}

std::optional<Decimal> Decimal::parse(std::string_view t) {
    size_t i = 0, n = t.size();
    while (i < n && t[i] == ' ') ++i;
    while (n > i && t[n - 1] == ' ') --n;
    Decimal d;
    if (i == n) return d;
    bool neg = false;
    if (t[i] == '-' || t[i] == '+') {
        neg = t[i] == '-';
        ++i;
        while (i < n && t[i] == ' ') ++i;  // "- 5" as some writers store it
    }
    __int128 whole = 0, frac = 0;
    int fracDigits = 0;
    bool any = false, point = false;
    for (; i < n; ++i) {
        char c = t[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        any = true;
        if (!point) {
            whole = whole * 10 + (c - '0');
            if (whole > pow10(24)) return std::nullopt;
        } else if (fracDigits < kScaleDigits) {
            frac = frac * 10 + (c - '0');
            ++fracDigits;
        }
    }
    if (!any) return std::nullopt;
    d.v_ = whole * kOne + frac * pow10(kScaleDigits - fracDigits);
    if (neg) d.v_ = -d.v_;
    return d;
}

Decimal Decimal::of(std::string_view text) { return parse(text).value_or(Decimal()); }

Decimal Decimal::round(int places) const {
    if (places >= kScaleDigits) return *this;
    __int128 unit = pow10(kScaleDigits - places);
    Decimal d;
    d.v_ = divRound(v_, unit) * unit;
    return d;
}

std::string Decimal::str(int decimals) const {
    if (decimals > kScaleDigits) decimals = kScaleDigits;
    if (decimals < 0) decimals = 0;
    __int128 units = divRound(v_, pow10(kScaleDigits - decimals));
    bool neg = units < 0;
    __int128 u = neg ? -units : units;
    __int128 p = pow10(decimals);
    std::string s = digits(u / p);
    if (decimals > 0) {
        std::string f = digits(u % p);
        s += '.' + std::string(size_t(decimals) - f.size(), '0') + f;
    }
    return neg ? "-" + s : s;
}

std::optional<std::string> Decimal::field(int width, int decimals) const {
    std::string s = str(decimals);
    if (s.size() > size_t(width)) return std::nullopt;
    return std::string(size_t(width) - s.size(), ' ') + s;
}

long long Decimal::cents() const {
    return static_cast<long long>(divRound(v_, pow10(kScaleDigits - 2)));
}

long long Decimal::wholePart() const { return static_cast<long long>(v_ / kOne); }

Decimal Decimal::operator*(Decimal o) const {
    Decimal d;
    d.v_ = divRound(v_ * o.v_, kOne);
    return d;
}

Decimal Decimal::operator/(Decimal o) const {
    Decimal d;
    if (o.v_ == 0) return d;
    // Scale the dividend first; values of the register stay far below the
    // 128-bit range even at 10^24.
    d.v_ = (v_ * kOne) / o.v_;
    return d;
}

}  // namespace st
