/*
 * Fixed-point decimal arithmetic over a signed 128-bit count of 10^-12 units. parse builds the
 * count from whole and fractional digits. round, str, cents and products round through divRound,
 * halves away from zero, while wholePart and the quotients truncate toward zero. str rounds once,
 * then digits() writes the whole and fractional parts. The checked forms split or long-divide
 * their operands, so overflow yields nullopt instead of wrapping.
 */
#include "base/decimal.h"

#include <cctype>
#include <limits>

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
    // Works on magnitudes and puts the sign back last, so -2.5 and 2.5 both round away from zero.
    bool neg = (a < 0) != (b < 0);
    unsigned __int128 ua = a < 0 ? -(unsigned __int128)a : (unsigned __int128)a;
    unsigned __int128 ub = b < 0 ? -(unsigned __int128)b : (unsigned __int128)b;
    unsigned __int128 q, r;
    if ((ua >> 64) == 0 && (ub >> 64) == 0) {
        // Both fit 64 bits (amounts up to millions): the much faster division.
        const uint64_t a64 = uint64_t(ua), b64 = uint64_t(ub);
        q = a64 / b64;
        r = a64 % b64;
    } else {
        q = ua / ub;
        r = ua % ub;
    }
    // Rounds up when the remainder is at least half the divisor, without doubling r. For 5/2, q is
    // 2 and r is 1; since 1 >= 1 the result is 3. For 7/3, r is 1, which is less than 2, so q
    // stays 2.
    if (r >= ub - r) ++q;
    return neg ? -__int128(q) : __int128(q);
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

// A lone sign or point, a second point or any other character gives nullopt, and fractional digits
// past the twelfth are dropped. For "12.5", whole is 12 and frac is 5 with one digit, giving
// 12*10^12 + 5*10^11.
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
            // Capping the whole part at 10^24 keeps whole * kOne inside the 128-bit range.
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

// For 2.345 to 2 places, unit is 10^10, divRound gives 235, and 235 times unit is 2.35.
Decimal Decimal::round(int places) const {
    if (places >= kScaleDigits) return *this;
    __int128 unit = pow10(kScaleDigits - places);
    Decimal d;
    d.v_ = divRound(v_, unit) * unit;
    return d;
}

// For 0.05 at 2 decimals, units is 5, the whole part is "0" and the fraction "5" is zero-padded to
// "05". A value that rounds to zero loses its sign, so -0.004 gives "0.00".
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

// Integer division truncates toward zero, so -1.7 gives -1.
long long Decimal::wholePart() const { return static_cast<long long>(v_ / kOne); }

Decimal Decimal::operator*(Decimal o) const {
    Decimal d;
    // The product of two counts is in 10^-24 units, and divRound brings it back to 10^-12.
    d.v_ = divRound(v_ * o.v_, kOne);
    return d;
}

// Truncates toward zero at 12 decimals; a zero divisor gives zero.
Decimal Decimal::operator/(Decimal o) const {
    Decimal d;
    if (o.v_ == 0) return d;
    // Scale the dividend first; values of the register stay far below the
    // 128-bit range even at 10^24.
    d.v_ = (v_ * kOne) / o.v_;
    return d;
}

std::optional<Decimal> Decimal::checkedMul(Decimal o) const {
    // (aw + af/1) * (bw + bf/1) with whole and fractional parts at the
    // 10^-12 scale, so that no partial product is larger than the result.
    const __int128 aw = v_ / kOne, af = v_ % kOne, bw = o.v_ / kOne, bf = o.v_ % kOne;
    __int128 ww, t1, t2, sum;
    // For 1.5 * 2.25 the parts are ww 2, t1 0.25, t2 1 and ff 0.125, each times 10^12, so sum is
    // 3.375. Remainders keep their operand's sign, so negative values add up the same way.
    if (__builtin_mul_overflow(aw, bw, &ww) || __builtin_mul_overflow(ww, kOne, &ww)) return std::nullopt;
    if (__builtin_mul_overflow(aw, bf, &t1) || __builtin_mul_overflow(af, bw, &t2)) return std::nullopt;
    const __int128 ff = divRound(af * bf, kOne);  // both below 10^12: no overflow
    if (__builtin_add_overflow(ww, t1, &sum) || __builtin_add_overflow(sum, t2, &sum) ||
        __builtin_add_overflow(sum, ff, &sum))
        return std::nullopt;
    Decimal d;
    d.v_ = sum;
    return d;
}

std::optional<Decimal> Decimal::checkedDiv(Decimal o) const {
    Decimal d;
    if (o.v_ == 0) return d;
    // Long division: the whole quotient, then twelve decimals digit by digit,
    // so the dividend is never scaled up as a whole.
    const bool neg = (v_ < 0) != (o.v_ < 0);
    const __int128 ua = v_ < 0 ? -v_ : v_, ub = o.v_ < 0 ? -o.v_ : o.v_;
    __int128 q = ua / ub, r = ua % ub;
    if (__builtin_mul_overflow(q, kOne, &q)) return std::nullopt;
    __int128 frac = 0;
    for (int i = 0; i < kScaleDigits; ++i) {
        // Guards r * 10 against overflow; r stays below ub, so only very large divisors reach this
        // check.
        if (r > (std::numeric_limits<__int128>::max)() / 10) return std::nullopt;
        r *= 10;
        frac = frac * 10 + r / ub;
        r %= ub;
    }
    d.v_ = q + frac;
    if (neg) d.v_ = -d.v_;
    return d;
}

}  // namespace st
