// Taking assets out of the register: one asset with all its year records
// (the work of KASUJ_ST), and the whole register set aside at once (the total
// deletion).  No screen here: the deletion menu asks and tells.
#pragma once
#include <optional>
#include <string>

#include "base/status.h"

namespace st {

class WorkAreas;

// The record that could not be locked in time.
struct BusyRecord {
    int area = 0;        // 11 st, 12 st_ROK, 22 st_ROK_p
    std::string indeks;  // the asset's index, without trailing blanks
    std::string rok;     // the year of a year record; empty for the asset itself
};

struct AssetDeletion {
    bool deleted = false;             // the asset and its year records are gone
    std::optional<BusyRecord> busy;   // nothing deleted: this record was busy
    Status error;                     // nothing deleted: a read or write failed
};

// Deletes the current asset of `st` (area 11) together with every year
// record of it in st_ROK (area 12) and st_ROK_p (area 22).
//
// All or nothing: first every one of these records is locked, each within
// `seconds`, and the locks are held together; when one of them cannot be had
// nothing is deleted, the locks are given back and the result names the busy
// record, so the deletion can simply be repeated.  Then the year records and
// last the asset are marked deleted, as dBASE marks them (the tables are not
// packed; the index keys stay and the records are hidden with them), and the
// locks are released.  A write that fails undoes the marks already made.
//
// Lock order: this is the one place where a station waits for a record lock
// while holding others.  The records are always taken in the same order
// (book years, tax years in key order, then the asset), so two stations
// deleting the same asset wait for each other in one direction only, and
// every wait is bounded by `seconds`; all other writers hold one record lock
// at a time and never wait while holding it.
//
// Afterwards `st` stands on the record that followed the deleted one in its
// current order (at its end when there is none); the other areas stand
// where they stood and the selected area is the caller's.
AssetDeletion deleteAsset(WorkAreas& areas, int seconds = 10);

// The files the total deletion sets aside, in the data directory: each
// table under ".db_" and each of its index files under ".nt_".
struct AsideFile {
    const char* from;
    const char* to;
};
inline constexpr AsideFile kRegisterFiles[] = {
    {"st.dbf", "st.db_"},         {"st_rok.dbf", "st_rok.db_"}, {"st_rok_p.dbf", "st_rok_p.db_"},
    {"st.ntx", "st.nt_"},         {"st1.ntx", "st1.nt_"},       {"st2.ntx", "st2.nt_"},
    {"st_rok.ntx", "st_rok.nt_"}, {"st_rok_p.ntx", "st_rok_p.nt_"},
};

// The total deletion: sets the register of `dir` aside under the names
// above, so the next start creates empty tables and builds fresh indexes.
// The register tables must be closed in this process.
//
// Refused with Busy, changing nothing, while any other station (or program)
// has one of the three tables open: they are opened exclusively first and
// held so during the renaming.  The renaming is made in two steps: every
// file is first moved to a name of its own ("st.db_~"); only when all of
// them have moved are they renamed over the copies of an earlier total
// deletion.  A failure of the first step moves everything back (the earlier
// copies are untouched) and is returned.
Status setRegisterAside(const std::string& dir);

}  // namespace st
