// The Polish tax identification number (NIP): ten digits, the last a check
// digit: the weighted sum of the first nine (weights 6 5 7 2 3 4 5 6 7)
// modulo 11, which may not be 10.
#pragma once
#include <string>
#include <string_view>

namespace st::jpk {

// The ten digits of a NIP as written ("123-456-32-18", "PL1234563218" and
// blanks allowed); empty when the text holds anything else.
std::string nipDigits(std::string_view text);
// A NIP with a correct check digit.
bool nipValid(std::string_view text);

}  // namespace st::jpk
