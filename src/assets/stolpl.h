// STOLPL: converts the asset names (field NAZWA) of the table in the current
// work area between the two code pages, or strips their Polish letters, with
// one of the four items of text/polish.h.
#pragma once
#include <cstdint>

#include "base/status.h"
#include "base/ui.h"
#include "store/areas.h"

namespace st {

struct StolplResult {
    uint32_t changed = 0;   // names written
    uint32_t skipped = 0;   // names left as they were: the record could not be locked
};

// The seconds a record lock is waited for before the record is skipped.
constexpr int kStolplLockSeconds = 20;

// Goes through every record of the current work area's table from the first
// to the last in the current order; each name the item changes is written
// under a record lock (up to 20 seconds; a record that cannot be locked keeps
// its name), re-read once the lock is held so a name another station has just
// written is the one converted.  "Prosze czekac ... " stands in the message
// window meanwhile.  Afterwards the table is back on the record that was
// current before.  Item 0 (Esc) or an empty table changes nothing.  Invalid
// when no table is open there or it has no NAZWA field.
Status STOLPL(WorkAreas& areas, Ui& ui, int item, StolplResult* result = nullptr);

}  // namespace st
