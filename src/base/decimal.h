// Exact decimal numbers for amounts and rates.
//
// A Decimal is a signed 128-bit count of 10^-12 units.  Sums, differences and
// products are exact for every value the register stores (12 digits with 2
// decimals, rates 6.2); a quotient is exact to 12 decimals and truncated
// beyond, which is far below the 2 decimals that ROUND keeps.  round() rounds
// halves away from zero, as the legacy ROUND(x, n) does.  No binary floating
// point is used anywhere.
#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace st {

class Decimal {
public:
    static constexpr int kScaleDigits = 12;  // fromCents assumes 12

    constexpr Decimal() = default;
    static Decimal fromInt(long long n);
    static Decimal fromCents(long long cents) {
        Decimal d;
        d.v_ = __int128(cents) * 10000000000LL;  // 10^(kScaleDigits - 2)
        return d;
    }
    // Parses "-12.5", "  1234.50", "0", "" (empty = 0).  Blanks around are
    // allowed; anything else (letters, '*' overflow marks) gives nullopt.
    static std::optional<Decimal> parse(std::string_view text);
    // Parse for literals known to be valid; invalid text gives 0.
    static Decimal of(std::string_view text);

    // Rounded to `places` decimals, halves away from zero.
    Decimal round(int places) const;
    // Text with exactly `decimals` decimals (rounded half away from zero),
    // "-" before the first digit, no padding: 1234.5 -> "1234.50".
    std::string str(int decimals) const;
    // Right-aligned in `width` characters with `decimals` decimals, as an N
    // field stores it; nullopt when it does not fit.
    std::optional<std::string> field(int width, int decimals) const;

    long long cents() const;         // rounded to 2 decimals, in hundredths
    long long wholePart() const;     // truncated toward zero
    bool isZero() const { return v_ == 0; }
    int sign() const { return v_ < 0 ? -1 : (v_ > 0 ? 1 : 0); }
    Decimal abs() const { return v_ < 0 ? -*this : *this; }

    Decimal operator-() const { Decimal d; d.v_ = -v_; return d; }
    Decimal operator+(Decimal o) const { Decimal d; d.v_ = v_ + o.v_; return d; }
    Decimal operator-(Decimal o) const { Decimal d; d.v_ = v_ - o.v_; return d; }
    Decimal operator*(Decimal o) const;
    Decimal operator/(Decimal o) const;  // division by zero gives 0
    // The same for operands of any size the type holds (the calculator's 15
    // whole digits): nullopt when the result leaves the 128-bit range instead
    // of wrapping round.  The product is rounded half away from zero at 12
    // decimals, the quotient truncated there like operator/; by zero it is 0.
    std::optional<Decimal> checkedMul(Decimal o) const;
    std::optional<Decimal> checkedDiv(Decimal o) const;
    Decimal& operator+=(Decimal o) { v_ += o.v_; return *this; }
    Decimal& operator-=(Decimal o) { v_ -= o.v_; return *this; }
    Decimal& operator*=(Decimal o) { return *this = *this * o; }
    Decimal& operator/=(Decimal o) { return *this = *this / o; }
    auto operator<=>(const Decimal&) const = default;
    bool operator==(const Decimal&) const = default;

private:
    __int128 v_ = 0;
};

// ROUND(x, n) of the legacy code.
inline Decimal ROUND(Decimal x, int n) { return x.round(n); }

}  // namespace st
