// SPR_123PP: the check of the three cost-split shares of an asset (the
// percentages of the depreciation booked to the accounts WN_5_1 .. WN_5_3).
#pragma once
#include <array>
#include <string>

#include "base/decimal.h"

namespace st {

struct AssetBuffers;

// Where the screen form shows the shares again after the check changed one.
// The asset card implements it over the screen; the check itself draws
// nothing.
class ShareDisplay {
public:
    virtual ~ShareDisplay() = default;
    // Shows `text` at row, column in black on brown.
    virtual void showShare(int row, int col, const std::string& text) = 0;
};

// The three shares after the check: a share becomes 0 when it is not above 0
// or its account is blank, is at most 100, and the second and the third are
// cut so that the running sum does not pass 100.
std::array<Decimal, 3> checkedShares(const std::array<std::string, 3>& accounts,
                                     const std::array<Decimal, 3>& shares);

// The share as the card shows it: picture "@Z 999" (3 positions, blank when 0).
std::string shareText(Decimal share);

// Silent form (the accounting note): normalises M_WN_1PP .. M_WN_3PP of the
// buffers against M_WN_5_1 .. M_WN_5_3.  Always true (the field is accepted).
bool SPR_123PP(AssetBuffers& buf);
// Screen form (leaving the third share in the asset card): as above, and
// when any share changed the three are shown again at rows 10, 11 and 12,
// column 74.  Always true.
bool SPR_123PP(AssetBuffers& buf, ShareDisplay& display);

}  // namespace st
