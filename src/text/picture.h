// Display pictures: how numbers, dates and texts are shown and edited.
//
// A picture is parsed once into a Picture and then used for every value, by
// the input forms and by the printed statements alike.
//
//   "@Z 999 999 999.99"   function part "@Z" (blank when zero), then the
//                         template: "9" a digit, "." the decimal point, a
//                         blank (or ",") between digits is a literal that
//                         separates thousands groups; it shows only when a
//                         digit stands left of it, so 1234.5 gives
//                         "      1 234.50" and 0 gives 14 blanks.
//   "999.99", "9999", "@Z 999"   plain numeric templates
//   "@!"                  text, upper case, as wide as the value
//   "!" / "X" / "9" / "A" / "N" / "#"   text templates: one character each
//                         (upper-cased, any, digit, letter, letter or digit,
//                         digit/blank/sign); other characters are literals
//   "@S30"                text shown in a 30-column window that scrolls
//   "@D"                  a date, shown dd.mm.yyyy
//   "@K"                  the first typed key clears the field
// Functions combine: "@Z!", "@!S30".  A number that does not fit its template
// is shown as stars across the template's width.  Negative numbers get "-"
// before their first digit.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "base/decimal.h"

namespace st {

class CodePage;

class Picture {
public:
    Picture() = default;
    static Picture parse(std::string_view picture);

    // Function flags
    bool zeroBlank() const { return zeroBlank_; }   // @Z
    bool upper() const { return upper_; }           // @! (or ! in the template)
    bool clearOnFirstKey() const { return clear_; } // @K
    bool date() const { return date_; }             // @D
    int scrollWidth() const { return scroll_; }     // @S<n>, 0 = none
    const std::string& templ() const { return templ_; }
    bool hasTemplate() const { return !templ_.empty(); }

    // Numeric templates
    bool numeric() const { return numeric_; }
    int width() const { return static_cast<int>(templ_.size()); }
    int decimals() const { return decimals_; }
    int intDigits() const { return intDigits_; }
    // The value in the picture; stars when it does not fit.
    std::string format(Decimal v) const;
    // The value in the picture ignoring @Z (what an input field shows while it
    // is being edited is format(); this is for computing digit positions).
    std::string formatNoBlank(Decimal v) const;
    // Reads an edited buffer of the template's width back into a number:
    // the digits in digit positions (blanks ignored), "-" anywhere makes it
    // negative.  nullopt for a buffer without any digit (= 0 for callers).
    static std::optional<Decimal> parseBuffer(std::string_view buffer, int decimals);
    // Is template position i a place for a digit (or sign) of a number?
    bool isDigitPos(int i) const;

    // Text templates: may the byte stand at template position i (after
    // applying the position's case rule)?  Returns the byte to store, or -1.
    int acceptText(int i, unsigned char b, const CodePage* cp) const;
    // Is position i of a text template a literal (not editable)?
    bool isLiteral(int i) const;
    // The text shown for a value (upper-cased with @!, literals of the
    // template in place); `width` for texts without a template.
    std::string formatText(std::string_view bytes, const CodePage* cp) const;

private:
    std::string templ_;
    bool zeroBlank_ = false, upper_ = false, clear_ = false, date_ = false;
    bool numeric_ = false;
    int scroll_ = 0;
    int decimals_ = 0, intDigits_ = 0;
};

// One-line formatter of the statements: the value in the picture.  Parses
// the picture each call; hot loops keep a Picture instead.
std::string TRANSFORM(Decimal v, std::string_view picture);

}  // namespace st
