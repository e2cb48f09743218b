// Opening the three register tables (st, st_ROK, st_ROK_p): creating a
// missing table, upgrading an old layout and checking or rebuilding the index
// files, all of which only a station that gets the table to itself does;
// every other station simply opens it shared.  The opening reports what it found; the
// caller decides what follows (the start-up recalculation after a lone
// opening of `st`).
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "base/ui.h"
#include "store/areas.h"

namespace st {

// What the opening reads and sets of the program-wide state.
struct OpenContext {
    WorkAreas& areas;
    Ui& ui;
    int sss = 0;             // SSS: the area of the table being opened (11 st, 12 rok, 22 rok_p)
    std::string www;         // WWW: the command-line argument; "3" forces the upgrade
    bool indeksowac = true;  // INDEKSOWAC: make sure of the index files even when they exist
                             // (each checked against every record, rebuilt unless exact)
    bool amorPod = false;    // AMOR_POD: set when an `st` without WN_400_P has been upgraded
    std::string cbaza1;      // CBAZA1, CBAZA2: names of the second and third index of `st`
    std::string cbaza2;
    // Told when a layout upgrade of `file` begins (a progress note).
    std::function<void(const std::string& file)> upgradeProgress;
};

// The three register tables in the order the start-up opens them.
struct RegisterTable {
    int area;
    const char* name;
    const char* alias;
};
inline constexpr RegisterTable kRegisterTables[] = {
    {area::ROK, "st_ROK", "rok"}, {area::ROK_P, "st_ROK_p", "rok_p"}, {area::ST, "st", "st"}};

class LockedFile;

// What an opening found.  Converts to true when the table is open.
struct OpenResult {
    bool opened = false;    // the table is open (shared) in its area
    bool alone = false;     // this station had it to itself: layout checked,
                            // index files checked or rebuilt; the start-up
                            // pass may run
    bool oldLayout = false; // found in an old layout (or the upgrade forced):
                            // the upgrade ran, a message said if it failed
    bool indexesChecked = false;  // alone: every index file was checked
                                  // against the records, or built anew
    // Alone with `st`: the maintenance lock (platform/lock.h), which keeps
    // every other station from deciding it is alone too.  It is released
    // when the last copy of this result goes: keep the result until the
    // start-up pass has ended.
    std::shared_ptr<LockedFile> maintenance;
    explicit operator bool() const { return opened; }
};

// Opens register table `name` under `alias` in area ctx.sss (which it
// selects).  Creates it when missing (TWORZ_ST for area 11, else TWORZ_ROK).
// A station that gets the table exclusively and its maintenance lock removes
// what an interrupted upgrade left, refuses a damaged layout, upgrades an old
// one (keeping the old records in st_old.dbf and xxx_.dbf; crash-safe: the
// table keeps its name until the new one is complete), checks every index file
// against the records and builds anew a missing, damaged or stale one,
// and reopens it shared; any other station opens it shared with the existing
// indexes.  For `st` sets the relation to `rok` on INDEKS and goes to the
// first record (relateAssetTable).  Not opened, with a message, when the
// table cannot be opened.
OpenResult OTWARCIEBAZY(OpenContext& ctx, const std::string& name, const std::string& alias);

// The asset table `st` (area 11) related to `rok` (area 12) on INDEKS, on its
// first record.  Nothing when `st` is not open.
void relateAssetTable(WorkAreas& areas);

// Builds when needed and attaches the index files of the register table open
// in area ctx.sss: for `st` name.ntx, CBAZA1.ntx and CBAZA2.ntx (built together
// when INDEKSOWAC is set or any of them is missing, under the note "Indeksuje
// ST"), for a year table name.ntx.  The first is the controlling order.  The
// table must be open exclusively when anything is to be built.
bool INDEKSOWANIE(OpenContext& ctx, const std::string& name);

}  // namespace st
