// Small text functions used to build file names and keys.  Pure: no screen.
#pragma once
#include <string>
#include <string_view>

namespace st {

// A number as two characters, right-aligned with a leading zero: 1 -> "01",
// 11 -> "11".  0, negative numbers and numbers above 99 give "00".
std::string STR2(long n);

// The text with every blank removed.
std::string USUN_SPACJE(std::string_view text);

}  // namespace st
