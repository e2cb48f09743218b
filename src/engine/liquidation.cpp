// ST_LIKWIDACJA and ST_L_POD: closing the year records of a liquidated asset
// at its liquidation date, in the book and in the tax year table.
#include "engine/engine_internal.h"

namespace st {

using namespace engine;

namespace engine {

// Closes the asset's record for the liquidation year in the given year table. Returns false when
// that year has no record or its lock is not had; the record lock is held through the whole
// rewrite and released at the end. ST_LIKWIDACJA zeroes the card's book values only after a true
// result.
bool closeLiquidationYear(EngineContext& ctx, Table& rok, const std::string& indeks, Date dataLt) {
    if (!seekYear(ctx, rok, indeks, dataLt.y).found()) return false;
    if (!had(ctx, ctx.recLock(rok, 1))) return false;
    const YearLayout lay = YearLayout::of(rok);
    YearRow r = YearRow::load(rok, lay);
    const int lm = dataLt.m;
    // Depreciation runs through the month of liquidation inclusive.
    if (!r.locked())
        for (int m = lm + 1; m <= 12; ++m) r.set(monthId(m), kZero);
    // UM_RO becomes the sum of months 1 to the liquidation month. For a March liquidation, months
    // 1–3 are summed and, on an unlocked record, months 4–12 were zeroed just above. On a locked
    // record the later months keep their values but are left out of the sum.
    Decimal umRo;
    for (int m = 1; m <= lm; ++m) umRo += r.month(m);
    r.set(F_UM_RO, umRo);
    // The whole accumulated depreciation and gross value leave as decreases.
    r.set(F_UM_ZM, r.UM_BO + r.UM_ZW + umRo);
    r.set(F_UM_BZ, kZero);
    r.set(F_WI_ZM, r.WI_BO + r.WI_ZW + r.WI_ZW2);
    r.set(F_WI_BZ, kZero);
    r.assignZmDates(dataLt);
    r.write(rok, lay);
    return !fail(ctx, rok.unlock());
}

// Zeroes every numeric field of the asset's records from the year after liquidation up to the
// current year. A year is skipped when it has no record, when its BLOKADA is "B", or when its lock
// fails. The loop stops at the first failure recorded in ctx.
void zeroYearsAfter(EngineContext& ctx, Table& rok, const std::string& indeks, Date dataLt) {
    const bool hasLock = rok.hasField("BLOKADA");
    for (int y = dataLt.y + 1; y <= ctx.today.y && !failed(ctx); ++y) {
        if (!seekYear(ctx, rok, indeks, y).found()) continue;
        if (hasLock && rok.str("BLOKADA") == "B") continue;
        if (!had(ctx, ctx.recLock(rok, 1))) continue;
        for (const FieldDef& f : rok.fields())
            if (f.type == 'N') setNum(rok, f.name, kZero);
        fail(ctx, rok.unlock());
    }
}

}  // namespace engine

bool ST_LIKWIDACJA(EngineContext& ctx) {
    Table* stp = areaTable(ctx, area::ST);
    // Does nothing, and succeeds, when there is no current card, no DATA_LT field or an empty
    // liquidation date.
    if (!stp || stp->eof() || !stp->hasField("DATA_LT")) return true;
    Table& st = *stp;
    const Date dataLt = st.date("DATA_LT");
    if (dataLt.empty()) return true;
    AreaGuard guard(ctx.areas);

    if (had(ctx, ctx.recLock(st, 10))) {
        setText(st, "U", "L");
        fail(ctx, st.unlock());
    }
    const std::string indeks = st.str("INDEKS");
    if (Table* rok = areaTable(ctx, area::ROK); rok && !failed(ctx)) {
        if (closeLiquidationYear(ctx, *rok, indeks, dataLt)) {
            // WARTOSC_UM and WARTOSC_KS are zeroed only when the book year record was actually
            // closed.
            if (had(ctx, ctx.recLock(st, 1))) {
                setNum(st, "WARTOSC_UM", kZero);
                setNum(st, "WARTOSC_KS", kZero);
                fail(ctx, st.unlock());
            }
        }
        if (!failed(ctx)) zeroYearsAfter(ctx, *rok, indeks, dataLt);
    }
    // The tax year table gets the same closing through ST_L_POD, reading the same current card.
    if (!failed(ctx)) ST_L_POD(ctx);
    return !failed(ctx);
}

bool ST_L_POD(EngineContext& ctx) {
    Table* stp = areaTable(ctx, area::ST);
    Table* rok = areaTable(ctx, area::ROK_P);
    if (rok) ctx.areas.select(area::ROK_P);
    if (!stp || !rok || stp->eof() || !stp->hasField("DATA_LT")) return true;
    const Date dataLt = stp->date("DATA_LT");
    if (dataLt.empty()) return true;
    const std::string indeks = stp->str("INDEKS");
    // Its result is ignored, so later tax years are zeroed even when the liquidation year has no
    // tax record.
    closeLiquidationYear(ctx, *rok, indeks, dataLt);
    if (!failed(ctx)) zeroYearsAfter(ctx, *rok, indeks, dataLt);
    return !failed(ctx);
}

}  // namespace st
