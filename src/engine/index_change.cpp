#include "engine/index_change.h"

#include <string>

#include "base/text.h"
#include "engine/depreciation.h"
#include "engine/engine_internal.h"
#include "engine/jpk_side.h"
#include "store/areas.h"
#include "store/table.h"

namespace st {

namespace {

// Gives every record of `t` whose INDEKS is `oldIdx` the new index, in record
// order.  A record whose lock is not had in time keeps the old index.
// A failure of the files stops it (recorded in ctx).
void renameIn(EngineContext& ctx, Table& t, const std::string& oldIdx, const std::string& newIdx) {
    if (engine::fail(ctx, t.setOrder(0))) return;
    for (Status m = t.goTop(); !engine::fail(ctx, m) && !t.eof(); m = t.skip(1)) {
        if (t.str("INDEKS") != oldIdx) continue;
        if (!engine::had(ctx, ctx.recLock(t, 10))) {
            if (engine::failed(ctx)) return;
            continue;
        }
        Status w = t.put("INDEKS", newIdx);
        if (w) w = t.unlock();
        if (engine::fail(ctx, w)) return;
    }
}

}  // namespace

bool ZMIEN_INDEKS(EngineContext& ctx, std::string_view oldIdx, std::string_view newIdx) {
    WorkAreas& areas = ctx.areas;
    const int selected = areas.selected();
    Table* callers = areas.at(selected);
    const uint32_t callersRecord = callers ? callers->recno() : 0;

    Table* st = areas.at(area::ST);
    const size_t width = st && st->field("INDEKS") ? st->field("INDEKS")->width : 8;
    const std::string from = fitText(oldIdx, width);
    const std::string to = fitText(newIdx, width);

    if (st) renameIn(ctx, *st, from, to);
    for (int a : {area::ROK, area::ROK_P}) {
        Table* rok = areas.at(a);
        if (!rok) continue;
        if (!engine::failed(ctx)) renameIn(ctx, *rok, from, to);
        if (rok->indexCount() > 0) engine::fail(ctx, rok->setOrder(1));
        engine::fail(ctx, rok->goTop());
    }
    if (st) {
        if (st->indexCount() > 0) engine::fail(ctx, st->setOrder(1));
        engine::fail(ctx, st->goTop());
    }
    // The JPK side table follows the asset: a record busy elsewhere keeps the
    // old index, as a busy record of the tables above; a failure of the
    // files is recorded like theirs.
    if (!engine::failed(ctx)) {
        const Status side = carryJpkIndexChange(ctx.dataDir, oldIdx, newIdx);
        if (!side.busy()) engine::fail(ctx, side);
    }
    areas.select(selected);
    if (callers) engine::fail(ctx, callers->go(callersRecord));

    return !engine::failed(ctx);
}

}  // namespace st
