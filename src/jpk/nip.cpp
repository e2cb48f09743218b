/*
 * Normalises a NIP and checks it. nipDigits drops an optional "PL" prefix in any case, plus
 * hyphens and spaces. nipValid then applies the schema's form rules and the weighted mod-11 check
 * digit.
 */
#include "jpk/nip.h"

namespace st::jpk {

std::string nipDigits(std::string_view text) {
    if (text.size() >= 2 && (text[0] == 'P' || text[0] == 'p') && (text[1] == 'L' || text[1] == 'l'))
        text.remove_prefix(2);
    // Any character other than a digit, '-' or ' ' makes the whole text invalid. "PL
    // 123-456-32-18" gives "1234563218", and a count other than ten gives empty.
    std::string d;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            d += c;
        else if (c != '-' && c != ' ')
            return {};
    }
    return d.size() == 10 ? d : std::string();
}

bool nipValid(std::string_view text) {
    const std::string d = nipDigits(text);
    // The form the file's schema allows: no leading 0, not "x00".
    if (d.empty() || d[0] == '0' || (d[1] == '0' && d[2] == '0')) return false;
    static constexpr int kWeights[9] = {6, 5, 7, 2, 3, 4, 5, 6, 7};
    int sum = 0;
    for (int i = 0; i < 9; ++i) sum += kWeights[i] * (d[i] - '0');
    // For 1234563218 the weighted sum is 118 and 118 % 11 is 8, matching the last digit. A
    // remainder of 10 can never match, so it is refused.
    const int check = sum % 11;
    return check != 10 && check == d[9] - '0';
}

}  // namespace st::jpk
