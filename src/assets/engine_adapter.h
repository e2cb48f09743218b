// The one bridge from a run to the depreciation engine: the engine knows
// nothing of the program state or the screen, so the features hand it an
// EngineContext made here from the run's work areas and data directory.
#pragma once
#include "engine/depreciation.h"

namespace st {

struct App;

// Today from the clock, the table layer's lock waits, marker files looked up
// in app.dataDir.
EngineContext engineContext(App& app);

// After a computation: a failure of the files it stopped at is told in an
// alert (what was written is whole).  False when there was one.
bool reportEngineFailure(App& app, const EngineContext& ctx);

}  // namespace st
