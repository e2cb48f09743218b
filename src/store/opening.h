// Opening the three register tables (st, st_ROK, st_ROK_p): creating a
// missing table, upgrading an old layout, rebuilding the index files and
// starting the start-up recalculation, all of which only a station that gets
// the table to itself does; every other station simply opens it shared.
#pragma once
#include <functional>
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
    bool indeksowac = true;  // INDEKSOWAC: rebuild the index files even when they exist
    bool amorPod = false;    // AMOR_POD: set when an `st` without WN_400_P has been upgraded
    std::string cbaza1;      // CBAZA1, CBAZA2: names of the second and third index of `st`
    std::string cbaza2;
    // INIT_ROK, the start-up recalculation over `st`; called after `st` was
    // opened by a station that had it alone.
    std::function<void()> initRok;
    // Told when a layout upgrade of `file` begins (a progress note).
    std::function<void(const std::string& file)> upgradeProgress;
};

// Opens register table `name` under `alias` in area ctx.sss (which it
// selects).  Creates it when missing (TWORZ_ST for area 11, else TWORZ_ROK).
// A station that gets the table exclusively upgrades an old layout (keeping
// the old records in st_old.dbf and xxx_.dbf), rebuilds the indexes, and
// reopens it shared; any other station opens it shared with the existing
// indexes.  For `st` sets the relation to `rok` on INDEKS, goes to the first
// record and, on a station that had it alone, runs ctx.initRok.  False, with
// a message, when the table cannot be opened.
bool OTWARCIEBAZY(OpenContext& ctx, const std::string& name, const std::string& alias);

// Builds when needed and attaches the index files of the register table open
// in area ctx.sss: for `st` name.ntx, CBAZA1.ntx and CBAZA2.ntx (built together
// when INDEKSOWAC is set or any of them is missing, under the note "Indeksuje
// ST"), for a year table name.ntx.  The first is the controlling order.  The
// table must be open exclusively when anything is to be built.
bool INDEKSOWANIE(OpenContext& ctx, const std::string& name);

}  // namespace st
