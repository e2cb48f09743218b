/*
 * Walks the table from the top. A cheap check on the name as first read decides whether to lock.
 * Under the lock, the record is re-read, converted again and written, then unlocked. The first
 * error stops the walk, but the table still returns to its starting record and the counts so far
 * are reported.
 */
#include "assets/stolpl.h"

#include <string>

#include "text/polish.h"
#include "store/netuse.h"

namespace st {

Status STOLPL(WorkAreas& areas, Ui& ui, int item, StolplResult* result) {
    StolplResult counts;
    // The result is reset first, so the early returns report zero counts.
    if (result) *result = counts;
    if (item < 1 || item > 4) return Status::Ok();
    Table* t = areas.cur();
    if (!t) return Status::Invalid("no table is open in the current work area");
    if (!t->hasField("NAZWA")) return Status::Invalid(t->path() + ": has no field NAZWA");

    const uint32_t start = t->recno();
    Status st = t->goTop();
    if (st.ok() && !t->eof()) {
        ui.standing("Prosze czekac ... ");
        while (st.ok() && !t->eof()) {
            std::string name = t->str("NAZWA");
            // Records whose name the item leaves unchanged are never locked.
            if (stolplConvert(name, item) != name) {
                if (REC_LOCK(*t, kStolplLockSeconds)) {
                    // The fresh copy is converted, so a name written elsewhere meanwhile is not
                    // overwritten with a stale one.
                    st = t->refresh();
                    if (st.ok()) {
                        std::string now = t->str("NAZWA");
                        std::string converted = stolplConvert(now, item);
                        if (converted != now) {
                            st = t->put("NAZWA", converted);
                            if (st.ok()) ++counts.changed;
                        }
                    }
                    Status written = t->unlock();
                    // The unlock always runs after a lock; its error counts only when no earlier
                    // error is held.
                    if (st.ok()) st = written;
                } else {
                    ++counts.skipped;
                }
            }
            if (st.ok()) st = t->skip(1);
        }
    }
    // Runs even after an error; the earlier error wins over this one.
    Status back = t->go(start);
    if (st.ok()) st = back;
    if (result) *result = counts;
    return st;
}

}  // namespace st
