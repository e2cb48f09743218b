// JEDEN_ST: book depreciation of one asset, year by year from its acquisition
// to the current year, into st_ROK and the asset's totals.
#include "assets/engine_internal.h"

namespace st {

using namespace engine;

namespace {

// The trace note of the first month an increase took effect: "06: 12000.00"
// (the amount in 9 positions; asterisks when it does not fit).
std::string increaseNote(int month, Decimal change) {
    std::optional<std::string> amount = change.field(9, 2);
    return monthText(month) + ":" + amount.value_or(std::string(9, '*'));
}

// Item 14: the asset became fully depreciated in year `y`.
void markFullyDepreciated(EngineContext& ctx, Table& st, const AssetInfo& a, const YearRow& r,
                          const std::string& rokText) {
    if (!ctx.recLock(st, 10)) {
        ++ctx.stats.locksMissed;
        return;
    }
    setText(st, "U", "U");
    std::string rokUm = st.str("ROK_UM");
    if (blank(rokUm) || rokUm > rokText) {
        setText(st, "ROK_UM", rokText);
        rokUm = st.str("ROK_UM");
    }
    if (st.hasField("MIE_UM") && rokUm == rokText && blank(st.str("MIE_UM"))) {
        int last = 0;
        for (int m = 12; m >= 1; --m)
            if (r.UM[size_t(m)] != kZero) {
                last = m;
                break;
            }
        if (last > 0)
            setText(st, "MIE_UM", monthText(last));
        else if (yearText(a.acqYear) == rokUm)
            setText(st, "MIE_UM", monthText(a.acqMonth));
    }
    st.unlock();
}

}  // namespace

bool JEDEN_ST(EngineContext& ctx, std::string_view mode) {
    Table* stp = areaTable(ctx, area::ST);
    Table* rokp = areaTable(ctx, area::ROK);
    if (!stp || !rokp || stp->eof()) return true;
    AreaGuard guard(ctx.areas);
    Table& st = *stp;
    Table& rok = *rokp;
    const bool keep = mode == NIE_MIESZAJ;

    const AssetInfo a = AssetInfo::load(st);
    // An asset without an acquisition date has no first year: nothing to compute.
    if (a.data.empty()) return true;
    ++ctx.stats.assetsComputed;

    const YearLayout lay = YearLayout::of(rok);
    const std::string firstYear = yearText(a.acqYear);
    const bool degressive = a.metoda == "D";
    const bool liquidated = !a.dataLt.empty();

    // An asset without any year record (a new one, or the first start over an
    // empty year table) has none to seek: each year is appended.
    const bool hasYears = deleteYearsBefore(ctx, rok, a.indeks, firstYear);

    Decimal carriedGross = a.cena;
    Decimal carriedDepr;
    // December of the record the table stands on when a year begins: the
    // previous year's record, for the first year the record where the removal
    // of stale years stopped (another asset's, or none).
    Decimal standingDecember = rok.num("UM_12");

    // The years of a liquidated asset are kept by the liquidation.
    for (int y = a.acqYear; !liquidated && y <= ctx.today.y; ++y) {
        const std::string rokText = yearText(y);
        const bool acq = y == a.acqYear;

        // A negative December in the previous year's record asks for this
        // year to be recomputed.
        bool przelicz = standingDecember < kZero;
        bool created = false;
        if (!hasYears || !rok.seek(a.indeks + rokText)) {
            standingDecember = kZero;  // the table is past its end
            if (!ctx.addRec(rok, 10)) {
                ++ctx.stats.locksMissed;
                continue;
            }
            // The new record stays locked (ADD_REC leaves it so) for its computation.
            setText(rok, "INDEKS", a.indeks);
            setText(rok, "ROK", rokText);
            ++ctx.stats.bookYearsCreated;
            created = true;
        }
        // The record is read once, under its lock; the tests below see the
        // same values they would see just before it.
        if (!created && !ctx.recLock(rok, 10)) {
            ++ctx.stats.locksMissed;
            standingDecember = rok.num("UM_12");
            continue;
        }
        YearRow r = created ? YearRow::blank(lay) : YearRow::load(rok, lay);
        if (created)
            przelicz = true;
        else if (keep && st.num("WARTOSC_KS") >= kZero)
            przelicz = false;
        else if (r.UM_RO == kZero)
            przelicz = true;
        // A fully depreciated asset that received an increase keeps its months.
        if (przelicz && r.WI_BO == r.UM_BO && r.WI_BO > kZero && r.WI_ZW > kZero) przelicz = false;
        if (r.UM[12] < kZero) przelicz = true;

        Decimal rate = r.AMO;
        if (rate == kZero) {
            rate = a.amo;
            r.AMO = rate;
            r.store(rok, lay, F_AMO, rate);
        }

        // Gross value: the purchase price enters as the first year's increase.
        if (acq) {
            r.WI_ZW = carriedGross;
            r.store(rok, lay, F_WI_ZW, r.WI_ZW);
            if (r.WI_ZW_DATA.empty() && a.dataPz.year4() == firstYear) {
                r.WI_ZW_DATA = a.dataPz;
                setDate(rok, "WI_ZW_DATA", a.dataPz);
                setText(rok, "WI_ZW_NRD", a.rdNrd);
            }
        } else {
            r.WI_BO = carriedGross;
            r.store(rok, lay, F_WI_BO, r.WI_BO);
        }
        r.WI_BZ = r.grossClose();
        r.store(rok, lay, F_WI_BZ, r.WI_BZ);
        carriedGross = r.WI_BZ;

        // Opening depreciation; a hand-entered one stays while nothing is carried.
        if (carriedDepr != kZero) {
            r.UM_BO = carriedDepr;
            r.store(rok, lay, F_UM_BO, r.UM_BO);
        }

        // Balance check on the stored months.
        const Decimal storedSum = r.monthSum();
        if (ROUND(r.WI_BZ, 2) - ROUND(r.deprClose(storedSum), 2) < kZero) przelicz = true;

        Decimal annual = storedSum;
        const int firstMonth = acq ? a.acqMonth : 1;
        if (r.UM_RO == kZero || przelicz) {
            przelicz = true;
            annual = annualAmount(Side::Book, degressive, acq, rate, a.cena, a.podstawa, r);
            Decimal monthly = rate == kHundred ? annual : ROUND(annual / Decimal::fromInt(12), 2);
            if (!r.locked)
                for (int m = firstMonth; m <= 12; ++m) r.UM[size_t(m)] = kZero;
            Decimal umRo;
            for (int m = firstMonth; m <= 12; ++m) {
                const Decimal change = baseChange(r, lay, rate, m);
                if (change != kZero) {
                    annual = annualAfterChange(Side::Book, degressive, acq, rate, a.cena, a.podstawa, r, change);
                    monthly = ROUND(annual / Decimal::fromInt(12), 2);
                }
                // Nothing left to depreciate from the opening value.
                if (change == kZero && ROUND(r.WI_BO - (r.UM_BO + umRo), 2) <= kZero && !created) continue;
                const Decimal before = r.UM_BO + r.UM_ZW - r.UM_ZM + umRo;
                if (before + monthly > r.WI_BZ) monthly = r.WI_BZ - before;
                if (monthly < kZero) monthly = kZero;
                if (!a.monthCounts(y, m)) continue;
                if (!r.locked) r.UM[size_t(m)] = monthly;
                umRo += r.UM[size_t(m)];
                if (change > kZero && lay.xxXx && blank(r.XX_XX)) {
                    r.XX_XX = increaseNote(m, change);
                    setText(rok, "XX_XX", r.XX_XX);
                }
            }
            if (!r.locked)
                for (int m = firstMonth; m <= 12; ++m) r.store(rok, lay, monthId(m), r.UM[size_t(m)]);
        }

        // Closing of the year.
        r.WI_BZ = r.grossClose();
        r.store(rok, lay, F_WI_BZ, r.WI_BZ);
        r.UM_RO = r.monthSum();
        r.UM_BZ = r.deprClose(r.UM_RO);
        r.store(rok, lay, F_UM_RO, r.UM_RO);
        r.store(rok, lay, F_UM_BZ, r.UM_BZ);
        rok.unlock();
        Decimal balance = r.WI_BZ - r.UM_BZ;

        decemberCorrection(ctx, rok, lay, r, rokText, annual, balance);

        if (balance <= kZero) markFullyDepreciated(ctx, st, a, r, rokText);
        carriedDepr = r.UM_BZ;
        standingDecember = r.UM[12];
    }

    // Asset totals.  A liquidated asset keeps the zero depreciation and net
    // value the liquidation gave it: no year was computed for it, so the
    // carried values are only the starting ones.  The start-up pass rewrites
    // them only while its net value is not 0.
    const bool keepTotals = liquidated && (!keep || st.num("WARTOSC_KS") == kZero);
    if (!keepTotals) {
        if (ctx.recLock(st, 10)) {
            if (carriedDepr < kZero) carriedDepr = kZero;
            const Decimal net = carriedGross - carriedDepr;
            setNum(st, "WARTOSC_IN", carriedGross);
            setNum(st, "WARTOSC_UM", carriedDepr);
            setNum(st, "WARTOSC_KS", net);
            if (net > kZero && st.str("U") != "L") {
                setText(st, "U", " ");
                setText(st, "ROK_UM", "");
            }
            st.unlock();
        } else {
            ++ctx.stats.locksMissed;
        }
    }
    return true;
}

}  // namespace st
