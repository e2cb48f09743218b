// JEDEN_ST: book depreciation of one asset, year by year from its acquisition
// to the current year, into st_ROK and the asset's totals.
#include "engine/engine_internal.h"

namespace st {

using namespace engine;

namespace {

// The asset became fully depreciated in year `y`: status "U" with the year
// and month it happened.  The asset record is locked only when its status
// fields change.
void markFullyDepreciated(EngineContext& ctx, Table& st, const AssetLayout& l, const AssetInfo& a, const YearRow& r,
                          int y) {
    const std::string rokText = yearText(y);
    const bool hasMieUm = l.mieUm >= 0;
    int lastMonth = 0;
    for (int m = 12; m >= 1; --m)
        if (r.month(m) != kZero) {
            lastMonth = m;
            break;
        }
    // The status fields as they should become from the stored ones.
    auto target = [&](std::string* u, std::string* rokUm, std::string* mieUm) {
        *u = "U";
        if (blank(*rokUm) || *rokUm > rokText) *rokUm = rokText;
        if (hasMieUm && *rokUm == rokText && blank(*mieUm)) {
            if (lastMonth > 0)
                *mieUm = monthText(lastMonth);
            else if (yearText(a.acqYear) == *rokUm)
                *mieUm = monthText(a.acqMonth);
        }
    };
    auto current = [&](std::string* u, std::string* rokUm, std::string* mieUm) {
        *u = st.raw(l.u);
        *rokUm = st.raw(l.rokUm);
        *mieUm = st.raw(l.mieUm);
    };
    std::string u, rokUm, mieUm;
    current(&u, &rokUm, &mieUm);
    std::string u2 = u, rokUm2 = rokUm, mieUm2 = mieUm;
    target(&u2, &rokUm2, &mieUm2);
    if (u2 == u && rokUm2 == rokUm && mieUm2 == mieUm) return;
    if (!had(ctx, ctx.recLock(st, 10))) return;
    current(&u, &rokUm, &mieUm);  // as re-read under the lock
    target(&u, &rokUm, &mieUm);
    setText(st, "U", u);
    setText(st, "ROK_UM", rokUm);
    if (hasMieUm) setText(st, "MIE_UM", mieUm);
    fail(ctx, st.unlock());
}

// The asset's totals from the values carried out of the last year.
void writeTotals(EngineContext& ctx, Table& st, const AssetLayout& l, Decimal gross, Decimal depr) {
    if (depr < kZero) depr = kZero;
    const Decimal net = gross - depr;
    auto same = [&] {
        const std::string_view u = st.raw(l.u);
        const bool clear = net > kZero && u != "L";
        auto unchanged = [&](int pos, Decimal v) {
            if (pos < 0) return true;
            const FieldDef& f = st.fields()[size_t(pos)];
            std::optional<std::string> text = numberText(v, f.width, f.decimals);
            return !text || st.raw(pos) == *text;
        };
        return unchanged(l.wartoscIn, gross) && unchanged(l.wartoscUm, depr) && unchanged(l.wartoscKs, net) &&
               (!clear || (u == " " && blank(st.raw(l.rokUm))));
    };
    if (same()) return;
    if (!had(ctx, ctx.recLock(st, 10))) return;
    setNum(st, "WARTOSC_IN", gross);
    setNum(st, "WARTOSC_UM", depr);
    setNum(st, "WARTOSC_KS", net);
    if (net > kZero && st.str("U") != "L") {
        setText(st, "U", " ");
        setText(st, "ROK_UM", "");
    }
    fail(ctx, st.unlock());
}

}  // namespace

bool JEDEN_ST(EngineContext& ctx, std::string_view mode) {
    AreaGuard guard(ctx.areas);
    engine::bookYears(ctx, mode == NIE_MIESZAJ);
    return !failed(ctx);
}

void engine::bookYears(EngineContext& ctx, bool keep, const PassLayouts* layouts) {
    Table* stp = areaTable(ctx, area::ST);
    Table* rokp = areaTable(ctx, area::ROK);
    if (!stp || !rokp || stp->eof() || failed(ctx)) return;
    Table& st = *stp;
    Table& rok = *rokp;

    AssetLayout ownAsset;
    const AssetLayout& al = layouts ? layouts->asset : (ownAsset = AssetLayout::of(st));
    const AssetInfo a = AssetInfo::load(st, al);
    // An asset without an acquisition date has no first year: nothing to compute.
    if (a.data.empty()) return;
    ++ctx.stats.assetsComputed;

    YearLayout ownYear;
    const YearLayout& lay = layouts ? layouts->book : (ownYear = YearLayout::of(rok));
    const bool liquidated = !a.dataLt.empty();

    // Stale years.  An asset without any year record left (a new one, or the
    // first start over an empty year table) has none to seek: each year is
    // appended.
    const bool hasYears = deleteYearsBefore(ctx, rok, a.indeks, yearText(a.acqYear));
    if (failed(ctx)) return;

    Decimal carriedGross = a.cena;
    Decimal carriedDepr;
    // December of the record the table stands on when a year begins: the
    // previous year's record, for the first year the record where the removal
    // of stale years stopped (another asset's, or none).
    Decimal standingDecember = rok.numAt(lay.numSpan[F_UM_12].pos);

    // The years of a liquidated asset are kept by the liquidation.
    YearWalk walk(ctx, rok, a.indeks, hasYears, &ctx.stats.bookYearsCreated);
    for (int y = a.acqYear; !liquidated && y <= ctx.today.y; ++y) {
        // A negative December in the previous year's record asks for this
        // year to be recomputed.
        bool przelicz = standingDecember < kZero;
        const YearAt at = walk.find(y);
        if (at == YearAt::Failed) return;
        if (at != YearAt::Existing) standingDecember = kZero;  // the table is past its end
        if (at == YearAt::Skipped) continue;
        const bool created = at == YearAt::Created;
        // The year as read; computed in place below.
        YearRow r = created ? YearRow::blank(lay) : YearRow::load(rok, lay);
        if (created)
            przelicz = true;
        else if (keep && a.wartoscKs >= kZero)
            przelicz = false;
        else if (r.UM_RO == kZero)
            przelicz = true;
        // A fully depreciated asset that received an increase keeps its months.
        if (przelicz && r.WI_BO == r.UM_BO && r.WI_BO > kZero && r.WI_ZW > kZero)
            przelicz = false;
        if (r.month(12) < kZero) przelicz = true;

        YearJob job = YearJob::of(Side::Book, a, lay, y, created, carriedGross, carriedDepr, przelicz);
        const Decimal storedDecember = r.month(12);
        const bool stored = computeAndStoreYear(ctx, rok, job, r);
        if (failed(ctx) || (at == YearAt::Existing && !walk.next(y < ctx.today.y))) return;
        if (!stored) {
            standingDecember = storedDecember;
            continue;
        }
        carriedGross = r.WI_BZ;

        if (job.balance <= kZero) markFullyDepreciated(ctx, st, al, a, r, y);
        if (failed(ctx)) return;
        carriedDepr = r.UM_BZ;
        standingDecember = r.month(12);
    }

    // Asset totals.  A liquidated asset keeps the zero depreciation and net
    // value the liquidation gave it: no year was computed for it, so the
    // carried values are only the starting ones.  The start-up pass rewrites
    // them only while its net value is not 0.
    const bool keepTotals = liquidated && (!keep || a.wartoscKs == kZero);
    if (!keepTotals) writeTotals(ctx, st, al, carriedGross, carriedDepr);
}

}  // namespace st
