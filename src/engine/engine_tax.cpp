// JEDEN_ST_P: tax depreciation of one asset into st_ROK_p, and the
// separate-tax-schedule test that decides whether the asset has tax years.
#include "engine/engine_internal.h"

namespace st {

using namespace engine;

bool engine::separateTaxSchedule(const AssetInfo& a, const AssetLayout& l,
                                 const std::function<bool(std::string_view)>& markerExists) {
    if (l.podstawaP < 0 || l.amoP < 0) return false;
    const Decimal base = a.podstawaP;
    const Decimal rate = a.amoP;
    if (base < kZero) return false;
    if (!(rate > kZero || (rate == kZero && markerExists && markerExists("WRZOS.TXT")))) return false;
    return base != a.podstawa || rate != a.amo || l.wn000 >= 0;
}

bool hasSeparateTaxSchedule(const Table& st, const std::function<bool(std::string_view)>& markerExists) {
    const AssetLayout l = AssetLayout::of(st);
    return separateTaxSchedule(AssetInfo::load(st, l), l, markerExists);
}

bool hasSeparateTaxSchedule(const Table& st, const std::string& dataDir) {
    return hasSeparateTaxSchedule(st, [&](std::string_view name) { return markerFileExists(dataDir, name); });
}

namespace {

void deleteAllYears(EngineContext& ctx, Table& rok, const std::string& indeks) {
    Seek f = rok.seek(indeks);
    if (fail(ctx, f.status()) || !f.found()) return;
    StepGuard guard(rok);
    while (!rok.eof() && rok.str("INDEKS") == indeks) {
        if (had(ctx, ctx.recLock(rok, 10))) {
            Status s = rok.deleteRecord();
            if (s) s = rok.unlock();
            if (fail(ctx, s)) return;
        } else if (failed(ctx)) {
            return;
        }
        if (fail(ctx, rok.skip(1)) || fail(ctx, guard.advanced())) return;
    }
}

}  // namespace

bool JEDEN_ST_P(EngineContext& ctx) {
    AreaGuard guard(ctx.areas);
    engine::taxYears(ctx);
    return !failed(ctx);
}

void engine::taxYears(EngineContext& ctx, const PassLayouts* layouts) {
    Table* stp = areaTable(ctx, area::ST);
    Table* rokp = areaTable(ctx, area::ROK_P);
    if (!stp || !rokp || stp->eof() || failed(ctx)) return;
    Table& st = *stp;
    Table& rok = *rokp;

    AssetLayout ownAsset;
    const AssetLayout& al = layouts ? layouts->asset : (ownAsset = AssetLayout::of(st));
    const AssetInfo a = AssetInfo::load(st, al);
    const bool separate = separateTaxSchedule(a, al, ctx.markerExists);
    if (separate && al.metodaP >= 0 && blank(a.metodaP)) {
        if (had(ctx, ctx.recLock(st, 1))) {
            setText(st, "METODA_P", "L");
            fail(ctx, st.unlock());
        }
        if (failed(ctx)) return;
    }
    if (!separate) {
        deleteAllYears(ctx, rok, a.indeks);
        return;
    }
    if (a.data.empty()) return;

    YearLayout ownYear;
    const YearLayout& lay = layouts ? layouts->tax : (ownYear = YearLayout::of(rok));
    // An asset without any tax year record left has none to seek.
    const bool hasYears = deleteYearsBefore(ctx, rok, a.indeks, yearText(a.acqYear));
    if (failed(ctx)) return;

    // With the account marker the tax base enters the books in place of the price.
    Decimal carriedGross = a.cena;
    if (ctx.markerExists("ST_FK.TXT") && a.podstawaP >= kZero &&
        (a.amoP > kZero || (a.amoP == kZero && ctx.markerExists("WRZOS.TXT"))))
        carriedGross = a.podstawaP;
    Decimal carriedDepr;
    // Once a year has been recomputed, every later year is recomputed too.
    bool przelicz = false;

    YearWalk walk(ctx, rok, a.indeks, hasYears, &ctx.stats.taxYearsCreated);
    for (int y = a.acqYear; y <= ctx.today.y; ++y) {
        if (!a.dataLt.empty()) {
            ST_L_POD(ctx);
            break;
        }
        const YearAt at = walk.find(y);
        if (at == YearAt::Failed) return;
        if (at == YearAt::Skipped) continue;
        const bool created = at == YearAt::Created;
        // The year as read; computed in place below.
        YearRow r = created ? YearRow::blank(lay) : YearRow::load(rok, lay);
        // A fully depreciated asset that received an increase keeps its months.
        if (przelicz && r.WI_BO == r.UM_BO && r.WI_BO > kZero && r.WI_ZW > kZero)
            przelicz = false;

        YearJob job = YearJob::of(Side::Tax, a, lay, y, created, carriedGross, carriedDepr, przelicz);
        const bool stored = computeAndStoreYear(ctx, rok, job, r);
        if (failed(ctx) || (at == YearAt::Existing && !walk.next(y < ctx.today.y))) return;
        if (!stored) continue;
        przelicz = job.przelicz;
        carriedGross = r.WI_BZ;
        carriedDepr = r.UM_BZ;
    }
}

}  // namespace st
