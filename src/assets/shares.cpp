/*
 * checkedShares works on copies of the three shares. normalise reads them from the buffers, writes
 * the checked values back and reports whether any changed. Both SPR_123PP overloads run normalise.
 * The screen overload redraws the shares only when normalise reports a change.
 */
#include "assets/shares.h"

#include "base/text.h"

#include "context/state.h"

namespace st {

namespace {

// Applies the check to the buffers; true when a share changed.
bool normalise(AssetBuffers& b) {
    const std::array<std::string, 3> accounts{b.M_WN_5_1, b.M_WN_5_2, b.M_WN_5_3};
    const std::array<Decimal, 3> before{b.M_WN_1PP, b.M_WN_2PP, b.M_WN_3PP};
    const std::array<Decimal, 3> after = checkedShares(accounts, before);
    b.M_WN_1PP = after[0];
    b.M_WN_2PP = after[1];
    b.M_WN_3PP = after[2];
    // The arrays compare element by element, so one changed share makes this true.
    return after != before;
}

}  // namespace

std::array<Decimal, 3> checkedShares(const std::array<std::string, 3>& accounts,
                                     const std::array<Decimal, 3>& shares) {
    const Decimal zero, hundred = Decimal::fromInt(100);
    std::array<Decimal, 3> s = shares;
    Decimal sum;
    for (size_t i = 0; i < 3; ++i) {
        if (s[i] > zero) {
            if (blank(accounts[i])) s[i] = zero;
            if (s[i] > hundred) s[i] = hundred;
        } else {
            s[i] = zero;
        }
        // With all three accounts set and shares 60, 50, 30, the second becomes 40 (sum 100) and
        // the third becomes 0.
        if (i > 0 && sum + s[i] > hundred) s[i] = hundred - sum;
        sum += s[i];
    }
    return s;
}

std::string shareText(Decimal share) {
    if (share.isZero()) return "   ";
    // Three positions with no decimals; when field gives no text, "***" is shown instead.
    std::optional<std::string> text = share.field(3, 0);
    return text.value_or("***");
}

bool SPR_123PP(AssetBuffers& buf) {
    // The silent form ignores whether anything changed.
    normalise(buf);
    return true;
}

bool SPR_123PP(AssetBuffers& buf, ShareDisplay& display) {
    if (normalise(buf)) {
        display.showShare(10, 74, shareText(buf.M_WN_1PP));
        display.showShare(11, 74, shareText(buf.M_WN_2PP));
        display.showShare(12, 74, shareText(buf.M_WN_3PP));
    }
    return true;
}

}  // namespace st
