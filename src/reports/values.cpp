/*
 * Works out one asset's month-end values from its year record: opening amounts are taken as
 * stored, dated movements count only up to the cut-off, and the totals are derived from both.
 * settleLiquidation then moves the remaining gross and accumulated amounts into the decreases.
 */
#include "reports/values.h"

#include "reports/scan.h"

namespace st::reports {

namespace {

// Zero when the field is missing, zero, or dated after the cut-off. For example, an increase of
// 100 dated 15.03 counts for a March-end cut-off but not for a February one.
Decimal dated(const YearRecord& y, YF amount, YF date, Date cutoff) {
    if (!y.has(amount)) return Decimal();
    const Decimal v = y.num(amount);
    if (v.isZero() || y.date(date) > cutoff) return Decimal();
    return v;
}

}  // namespace

MonthEndValues monthEndValues(const YearRecord& y, Date cutoff, int months) {
    MonthEndValues v;
    v.grossOpening = y.num(YF::WI_BO);
    v.grossIncrease = dated(y, YF::WI_ZW, YF::WI_ZW_DATA, cutoff) + dated(y, YF::WI_ZW2, YF::WI_ZW2_DAT, cutoff);
    v.grossDecrease = dated(y, YF::WI_ZM, YF::WI_ZM_DATA, cutoff);
    v.gross = v.grossOpening + v.grossIncrease - v.grossDecrease;
    v.accOpening = y.num(YF::UM_BO);
    v.accIncrease = dated(y, YF::UM_ZW, YF::UM_ZW_DATA, cutoff);
    v.accDecrease = dated(y, YF::UM_ZM, YF::UM_ZM_DATA, cutoff);
    v.ofYear = y.monthsTo(months);
    v.accumulated = v.accOpening + v.accIncrease - v.accDecrease + v.ofYear;
    return v;
}

void settleLiquidation(MonthEndValues& v) {
    // The decreases take the remainders before these are set to zero, so the order of each pair of
    // lines matters.
    v.grossDecrease += v.gross;
    v.gross = Decimal();
    v.accDecrease += v.accumulated;
    v.accumulated = Decimal();
}

}  // namespace st::reports
