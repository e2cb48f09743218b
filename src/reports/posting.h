// The posting lines of the accounting note for the accounting ledger.
//
// Work tables of the station (opened exclusively, so stations never meet in
// them): `nk` "rob/nk" + station (area 40, index "lp+STR(RECNO(),4)") holds
// the posting lines; `nk_zb` "rob/nk" + station + "_" (area 41, index
// "wn_ma+nrkon+ma_490") their sums by side, account and the "490" flag.
//
// Exports into the directory "NK", shared by all stations: the detailed lines
// "NK/R" + year + "_" + month and the collective lines "NK/R" + year + "Z" +
// month, each a table with the layout of `nk` and no index.  Each is written
// under a work name of the station and takes its place only when complete,
// so two stations producing the same month's note never leave a mixed or
// half-written table behind (the later one simply wins).
#pragma once
#include <string>
#include <string_view>

#include "base/decimal.h"
#include "base/status.h"
#include "reports/params.h"

namespace st {

struct App;

namespace reports {

// NOWE_NK: (re)creates the empty posting-line table and opens it; false with
// "Plik ... niedostepny" when it cannot be had.
bool NOWE_NK(App& app);
// NK: one posting line; nothing when the amount is not above 0 or both
// accounts are blank.
void NK(App& app, const ReportParams& p, std::string_view wn, std::string_view ma, Decimal amount,
        std::string_view text, std::string_view text1);
// SCAL_NK: (re)creates the sums table from the posting lines; false with the
// message when it cannot be had.
bool SCAL_NK(App& app);
// Copies the posting lines into the table `name` (e.g. "NK/R2024_05"),
// replacing it only when complete.
Status exportPostings(App& app, const std::string& name);

// The export names of a month: "NK\R" + year + "_" or "Z" + month.
std::string detailName(const ReportParams& p);
std::string collectiveName(const ReportParams& p);

}  // namespace reports
}  // namespace st
