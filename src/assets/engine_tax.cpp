// JEDEN_ST_P: tax depreciation of one asset into st_ROK_p, and the
// separate-tax-schedule test that decides whether the asset has tax years.
#include "assets/engine_internal.h"

namespace st {

using namespace engine;

// A separate tax schedule needs both tax columns, a non-negative tax base, and a positive tax rate
// or a zero one with the WRZOS.TXT marker. The tax base or rate must also differ from the book
// ones, unless the WN_000 column exists. An empty markerExists makes a zero rate fail.
bool hasSeparateTaxSchedule(const Table& st, const std::function<bool(std::string_view)>& markerExists) {
    if (!st.hasField("PODSTAWA_P") || !st.hasField("AMO_P")) return false;
    const Decimal base = st.num("PODSTAWA_P");
    const Decimal rate = st.num("AMO_P");
    if (base < kZero) return false;
    if (!(rate > kZero || (rate == kZero && markerExists && markerExists("WRZOS.TXT")))) return false;
    return base != st.num("PODSTAWA") || rate != st.num("AMO") || st.hasField("WN_000");
}

// Looks the marker up as a file in dataDir.
bool hasSeparateTaxSchedule(const Table& st, const std::string& dataDir) {
    return hasSeparateTaxSchedule(st, [&](std::string_view name) { return markerFileExists(dataDir, name); });
}

namespace {

// Same walk as deleteYearsBefore, with no year bound: every lockable tax year of the asset is
// deleted.
void deleteAllYears(EngineContext& ctx, Table& rok, const std::string& indeks) {
    if (!rok.seek(indeks)) return;
    while (!rok.eof() && rok.str("INDEKS") == indeks) {
        if (ctx.recLock(rok, 10)) {
            rok.deleteRecord();
            rok.unlock();
        } else {
            ++ctx.stats.locksMissed;
        }
        rok.skip(1);
    }
}

}  // namespace

// Works on the current asset record. In all shown paths it returns true; misses only add to
// ctx.stats.
bool JEDEN_ST_P(EngineContext& ctx) {
    Table* stp = areaTable(ctx, area::ST);
    Table* rokp = areaTable(ctx, area::ROK_P);
    if (!stp || !rokp || stp->eof()) return true;
    AreaGuard guard(ctx.areas);
    Table& st = *stp;
    Table& rok = *rokp;

    const AssetInfo a = AssetInfo::load(st);
    const bool separate = hasSeparateTaxSchedule(st, ctx.markerExists);
    // A separate schedule with a blank tax method gets "L" before anything is computed.
    if (separate && st.hasField("METODA_P") && blank(st.str("METODA_P"))) {
        if (ctx.recLock(st, 1)) {
            setText(st, "METODA_P", "L");
            st.unlock();
        } else {
            ++ctx.stats.locksMissed;
        }
    }
    // Without a separate schedule the asset's tax years are removed and nothing is computed.
    if (!separate) {
        deleteAllYears(ctx, rok, a.indeks);
        return true;
    }
    if (a.data.empty()) return true;

    const YearLayout lay = YearLayout::of(rok);
    const std::string firstYear = yearText(a.acqYear);
    const bool degressive = a.metodaP == "D";

    // An asset without any year record (a new one, or the first start over an
    // empty year table) has none to seek: each year is appended.
    const bool hasYears = deleteYearsBefore(ctx, rok, a.indeks, firstYear);

    // With the account marker the tax base enters the books in place of the price.
    Decimal carriedGross = a.cena;
    // The first year's gross comes from this value; every later year's opening gross comes from
    // the year before it.
    if (ctx.markerExists("ST_FK.TXT") && a.podstawaP >= kZero &&
        (a.amoP > kZero || (a.amoP == kZero && ctx.markerExists("WRZOS.TXT"))))
        carriedGross = a.podstawaP;
    // Zero until one year is done, so the acquisition year keeps its stored UM_BO.
    Decimal carriedDepr;
    // Once a year has been recomputed, every later year is recomputed too.
    bool przelicz = false;

    // One pass per year from acquisition to today's year; each year is appended or sought by
    // INDEKS+ROK.
    for (int y = a.acqYear; y <= ctx.today.y; ++y) {
        // With DATA_LT set, ST_L_POD takes over and no year is computed here.
        if (!a.dataLt.empty()) {
            ST_L_POD(ctx);
            break;
        }
        const std::string rokText = yearText(y);
        const bool acq = y == a.acqYear;

        bool created = false;
        if (!hasYears || !rok.seek(a.indeks + rokText)) {
            if (!ctx.addRec(rok, 10)) {
                ++ctx.stats.locksMissed;
                // The year is skipped; carriedGross and carriedDepr keep the earlier year's values
                // for the next year.
                continue;
            }
            // The new record stays locked (ADD_REC leaves it so) for its computation.
            setText(rok, "INDEKS", a.indeks);
            setText(rok, "ROK", rokText);
            ++ctx.stats.taxYearsCreated;
            created = true;
        }
        // A fully depreciated asset that received an increase keeps its
        // months (tested on the record as it stands, also when it then cannot
        // be locked).
        auto increasedAfterFull = [](Decimal wiBo, Decimal umBo, Decimal wiZw) {
            return wiBo == umBo && wiBo > kZero && wiZw > kZero;
        };
        if (!created && !ctx.recLock(rok, 10)) {
            ++ctx.stats.locksMissed;
            // A skipped year whose record shows an increase after full depreciation still ends the
            // recomputation run.
            if (przelicz && increasedAfterFull(rok.num("WI_BO"), rok.num("UM_BO"), rok.num("WI_ZW"))) przelicz = false;
            continue;
        }
        YearRow r = created ? YearRow::blank(lay) : YearRow::load(rok, lay);
        if (przelicz && increasedAfterFull(r.WI_BO, r.UM_BO, r.WI_ZW)) przelicz = false;

        // A year without its own rate takes the asset's tax rate and keeps it.
        Decimal rate = r.AMO;
        if (rate == kZero) {
            rate = a.amoP;
            r.AMO = rate;
            r.store(rok, lay, F_AMO, rate);
        }

        // In the acquisition year the carried gross is the increase. WI_ZW_DATA is filled from
        // DATA_PZ only when it is empty and DATA_PZ falls in that year.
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
        // A zero carried amount leaves the stored UM_BO in place.
        if (carriedDepr != kZero) {
            r.UM_BO = carriedDepr;
            r.store(rok, lay, F_UM_BO, r.UM_BO);
        }

        // Stored months that are nonzero, outside a recomputation run, are kept and their sum
        // stands as the annual amount.
        const Decimal storedSum = r.monthSum();
        Decimal annual = storedSum;
        const int firstMonth = acq ? a.acqMonth : 1;
        if (storedSum == kZero || przelicz) {
            przelicz = true;
            annual = annualAmount(Side::Tax, degressive, acq, rate, a.cena, a.podstawaP, r);
            // A rate of kHundred puts the whole amount in one month; otherwise a rounded twelfth,
            // so 1000 gives 83.33.
            Decimal monthly = rate == kHundred ? annual : ROUND(annual / Decimal::fromInt(12), 2);
            // A locked row keeps its months; the loop still sums them into umRo.
            if (!r.locked)
                for (int m = firstMonth; m <= 12; ++m) r.UM[size_t(m)] = kZero;
            Decimal umRo;
            for (int m = firstMonth; m <= 12; ++m) {
                // Once a month's change is nonzero, the annual and monthly amounts are recomputed
                // for that month.
                const Decimal change = baseChange(r, lay, rate, m);
                if (change != kZero) {
                    annual = annualAfterChange(Side::Tax, degressive, acq, rate, a.cena, a.podstawaP, r, change);
                    monthly = ROUND(annual / Decimal::fromInt(12), 2);
                }
                const Decimal before = r.UM_BO + r.UM_ZW - r.UM_ZM + umRo;
                // Caps the accumulated total at the closing gross: WI_BZ 1000 with 950 already
                // taken turns 83.33 into 50.
                if (before + monthly > r.WI_BZ) monthly = r.WI_BZ - before;
                if (monthly < kZero) monthly = kZero;
                // A month monthCounts rejects keeps the value set above and adds nothing to umRo.
                if (!a.monthCounts(y, m)) continue;
                if (!r.locked) r.UM[size_t(m)] = monthly;
                umRo += r.UM[size_t(m)];
            }
            if (!r.locked)
                for (int m = firstMonth; m <= 12; ++m) r.store(rok, lay, monthId(m), r.UM[size_t(m)]);
        }

        // Closing values always come from the months as they now stand, recomputed or not.
        r.WI_BZ = r.grossClose();
        r.store(rok, lay, F_WI_BZ, r.WI_BZ);
        r.UM_RO = r.monthSum();
        r.UM_BZ = r.deprClose(r.UM_RO);
        r.store(rok, lay, F_UM_RO, r.UM_RO);
        r.store(rok, lay, F_UM_BZ, r.UM_BZ);
        rok.unlock();
        // Positive only while gross exceeds depreciation; decemberCorrection requires that.
        Decimal balance = r.WI_BZ - r.UM_BZ;

        decemberCorrection(ctx, rok, lay, r, rokText, annual, balance);
        // The year's closing depreciation becomes the next year's UM_BO.
        carriedDepr = r.UM_BZ;
    }
    return true;
}

}  // namespace st
