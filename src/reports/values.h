// The month-end values of one asset's year record: the gross (inventory)
// value and the accumulated depreciation with their movements up to the end
// of a month.  The asset-value statements, the depreciation history and the
// inventory book all count them this way.
//
// Every dated movement counts when it is not zero and its date is not later
// than the cut-off (an empty date counts):
//   gross opening    WI_BO
//   gross increases  WI_ZW (date WI_ZW_DATA) + WI_ZW2 (date WI_ZW2_DAT, where
//                    the table has the field)
//   gross decrease   WI_ZM (date WI_ZM_DATA)
//   gross value      opening + increases - decrease
//   acc. opening     UM_BO
//   acc. increase    UM_ZW (date UM_ZW_DATA)
//   acc. decrease    UM_ZM (date UM_ZM_DATA)
//   of the year      UM_01 + ... up to the month
//   accumulated      opening + increase - decrease + of the year
// With the liquidation adjustment (asset value statement (1)), an asset
// liquidated by the cut-off has its remaining gross value and accumulated
// depreciation added to the decreases, so both end at 0.
#pragma once
#include <array>

#include "base/date.h"
#include "base/decimal.h"

namespace st::reports {

class YearRecord;

struct MonthEndValues {
    Decimal grossOpening, grossIncrease, grossDecrease, gross;
    Decimal accOpening, accIncrease, accDecrease, ofYear, accumulated;

    // The nine in statement column order.
    std::array<Decimal, 9> columns() const {
        return {grossOpening, grossIncrease, grossDecrease, gross, accOpening,
                accIncrease,  accDecrease,   ofYear,        accumulated};
    }
};

// `months`: how many months of the year count towards "of the year" (1..12).
MonthEndValues monthEndValues(const YearRecord& year, Date cutoff, int months);

// The liquidation adjustment: the remainders moved into the decreases.
void settleLiquidation(MonthEndValues& v);

}  // namespace st::reports
