// Carrying a changed asset index into the asset table and both year tables.
#pragma once
#include <string_view>

namespace st {

struct EngineContext;

// Every record of st (area 11), st_ROK (12) and st_ROK_p (22) whose INDEKS is
// `oldIdx` gets `newIdx` (records that cannot be locked in 10 seconds keep
// the old index; ctx.recLock decides).  The year tables end in their key order on their first
// record, st in order 1 on its first record; the caller's area and record
// are then put back.  A failure of the files stops it (ctx.failure);
// false then.
bool ZMIEN_INDEKS(EngineContext& ctx, std::string_view oldIdx, std::string_view newIdx);

}  // namespace st
