#include "engine/index_change.h"

#include <string>

#include "base/text.h"
#include "engine/depreciation.h"
#include "engine/jpk_side.h"
#include "store/areas.h"
#include "store/table.h"

namespace st {

namespace {

// Gives every record of `t` whose INDEKS is `oldIdx` the new index, in record
// order.  A record whose lock is not had in time keeps the old index.
void renameIn(EngineContext& ctx, Table& t, const std::string& oldIdx, const std::string& newIdx) {
    t.setOrder(0);
    for (t.goTop(); !t.eof(); t.skip(1)) {
        if (t.str("INDEKS") != oldIdx) continue;
        if (!ctx.recLock(t, 10)) continue;
        t.put("INDEKS", newIdx);
        t.unlock();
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
        renameIn(ctx, *rok, from, to);
        if (rok->indexCount() > 0) rok->setOrder(1);
        rok->goTop();
    }
    if (st) {
        if (st->indexCount() > 0) st->setOrder(1);
        st->goTop();
    }
    // The JPK side table follows the asset (a failure leaves its record under
    // the old index, as a busy record of the tables above).
    carryJpkIndexChange(ctx.dataDir, oldIdx, newIdx);
    areas.select(selected);
    if (callers) callers->go(callersRecord);
    return true;
}

}  // namespace st
