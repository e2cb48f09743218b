// The parameters of one run of a statement, as the report menu collects them
// (and as `st report` sets them from its options).
//
// Texts keep the widths of the menu's fields (blank-padded), so a statement
// sees exactly what a user typed: `MM_INDEKS` "AB      " is the prefix "AB".
// The account filter is not here: it is program-wide (ProgramState: the
// seven M_WN_... variables, printed in the filter block, and their LM_...
// copies, which the record test reads).
#pragma once
#include <string>

#include "base/date.h"

namespace st {

struct ReportParams {
    std::string MM_ROK = "    ";                  // year of the statement
    std::string MM_MM = "01";                     // month "01".."12"
    std::string MM_INDEKS = std::string(8, ' ');  // index prefix
    std::string MM_GRUPA = std::string(8, ' ');   // group, exact match
    std::string MM_DZIAL = std::string(8, ' ');   // department, exact match
    std::string MM_NAZWA = std::string(30, ' ');  // asset name (history only)
    Date MM_DATA;                                 // print date of the letterhead
    // Inventory book: whether "ksiega.dbf" is written.  The menu sets it for
    // each run; the statement clears it when an existing table cannot be
    // replaced, and the menu reads that answer afterwards.
    mutable bool ZROB_DBF = true;
    // The optional argument "tylko_GRUPY" of the statement procedures: the
    // group-summary run instead of the full run.
    bool groupSummary = false;
};

}  // namespace st
