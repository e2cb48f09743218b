// The asset card: entering a new fixed asset, changing one, or showing the
// highlighted one above the grid.  Works on the asset buffers of the program
// state (M_INDEKS, M_DATA, ...); a save writes the asset record and then
// recomputes its book and tax depreciation.
#pragma once
#include "base/date.h"

namespace st {

struct App;

// mode 0: new asset, 1: display only (no input), 2: edit the current asset.
// Always true.
bool KARTOTEKAST(App& app, int mode);

// Defaults of a new asset into the asset buffers.
bool ZER_ST(App& app);
// Loads the asset buffers from the current record of `st` (area 11).
bool CZYT_ST(App& app);

// Check of the price field: the book base follows the price while it is 0.
// Always accepts.
bool V_CENA_PZ(App& app);

// The depreciation start date actually stored for an asset: a start date in
// a month earlier than the acceptance month gives way to the acceptance date
// (`replaced` tells the caller to say so).
Date dataOdToStore(Date dataOd, Date data, bool* replaced = nullptr);

}  // namespace st
