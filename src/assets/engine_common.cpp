/*
 * Shared pieces of the depreciation engine: key text for years and months, field setters that
 * write only when the stored text differs, and readers that copy a year record (YearRow, shaped by
 * the optional columns YearLayout finds) and an asset record (AssetInfo) into plain values.
 * annualAmount, annualAfterChange and baseChange do the arithmetic over those rows. Callers build
 * a YearLayout once per table and pass it to each YearRow::load. deleteYearsBefore and
 * decemberCorrection write through EngineContext record locks, and each lock they miss only adds
 * to ctx.stats.locksMissed.
 */
#include <cstdio>

#include "assets/engine_internal.h"

namespace st::engine {

// Zero-padded to at least four digits (7 gives "0007"), so ROK texts of four-digit years compare
// as strings in year order.
std::string yearText(int y) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d", y);
    return buf;
}

// Two digits, zero-padded: 3 gives "03".
std::string monthText(int m) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", m);
    return buf;
}

// False when the field is missing or v.field yields no text at the field's width and decimals;
// when the stored text already equals that text, it returns true without a write.
bool setNum(Table& t, std::string_view field, Decimal v) {
    const FieldDef* f = t.field(field);
    if (!f) return false;
    std::optional<std::string> text = v.field(f->width, f->decimals);
    if (!text) return false;
    if (t.str(field) == *text) return true;
    return t.put(field, v).ok();
}

// Compares the stored text with the dtos form of v, so an unchanged date is not rewritten.
bool setDate(Table& t, std::string_view field, Date v) {
    if (!t.hasField(field)) return false;
    if (t.str(field) == v.dtos()) return true;
    return t.put(field, v).ok();
}

// The value is cut to the field width and padded with blanks (width 5: "AB" becomes "AB   "), and
// that padded form is what is compared and written.
bool setText(Table& t, std::string_view field, std::string_view v) {
    const FieldDef* f = t.field(field);
    if (!f) return false;
    std::string padded(v.substr(0, size_t(f->width)));
    padded.resize(size_t(f->width), ' ');
    if (t.str(field) == padded) return true;
    return t.put(field, padded).ok();
}

// Records which optional columns the year table has; YearRow::load reads those columns only when
// their flag is set.
YearLayout YearLayout::of(const Table& t) {
    YearLayout l;
    l.wiZw2 = t.hasField("WI_ZW2");
    l.wiZw2Dat = t.hasField("WI_ZW2_DAT");
    l.blokada = t.hasField("BLOKADA");
    l.xxXx = t.hasField("XX_XX");
    return l;
}

namespace {
// Slot 0 is empty so that month m maps directly to kMonthFields[m].
const char* const kMonthFields[13] = {"",      "UM_01", "UM_02", "UM_03", "UM_04", "UM_05", "UM_06",
                                      "UM_07", "UM_08", "UM_09", "UM_10", "UM_11", "UM_12"};
}

// m indexes the table directly: 1..12 give the month columns, 0 the empty name.
const char* monthField(int m) { return kMonthFields[m]; }

// Optional columns missing from the layout keep YearRow's defaults; the row counts as locked only
// when BLOKADA exists and holds exactly "B".
YearRow YearRow::load(const Table& t, const YearLayout& l) {
    YearRow r;
    r.AMO = t.num("AMO");
    r.WI_BO = t.num("WI_BO");
    r.WI_ZW = t.num("WI_ZW");
    if (l.wiZw2) r.WI_ZW2 = t.num("WI_ZW2");
    r.WI_ZM = t.num("WI_ZM");
    r.WI_BZ = t.num("WI_BZ");
    r.UM_BO = t.num("UM_BO");
    r.UM_ZW = t.num("UM_ZW");
    r.UM_ZM = t.num("UM_ZM");
    r.UM_RO = t.num("UM_RO");
    r.UM_BZ = t.num("UM_BZ");
    for (int m = 1; m <= 12; ++m) r.UM[size_t(m)] = t.num(kMonthFields[m]);
    r.WI_ZW_DATA = t.date("WI_ZW_DATA");
    if (l.wiZw2Dat) r.WI_ZW2_DAT = t.date("WI_ZW2_DAT");
    r.WI_ZM_DATA = t.date("WI_ZM_DATA");
    r.locked = l.blokada && t.str("BLOKADA") == "B";
    if (l.xxXx) r.XX_XX = t.str("XX_XX");
    return r;
}

// Sums UM[1]..UM[12]; slot 0 is never included.
Decimal YearRow::monthSum() const {
    Decimal s;
    for (int m = 1; m <= 12; ++m) s += UM[size_t(m)];
    return s;
}

AssetInfo AssetInfo::load(const Table& st) {
    AssetInfo a;
    a.indeks = st.str("INDEKS");
    a.data = st.date("DATA");
    a.dataPz = st.date("DATA_PZ");
    if (st.hasField("DATA_OD")) a.dataOd = st.date("DATA_OD");
    if (st.hasField("DATA_LT")) a.dataLt = st.date("DATA_LT");
    a.cena = st.num("CENA");
    a.podstawa = st.num("PODSTAWA");
    a.amo = st.num("AMO");
    a.metoda = st.str("METODA");
    a.rdNrd = st.str("RD_NRD");
    if (st.hasField("PODSTAWA_P")) a.podstawaP = st.num("PODSTAWA_P");
    if (st.hasField("AMO_P")) a.amoP = st.num("AMO_P");
    if (st.hasField("METODA_P")) a.metodaP = st.str("METODA_P");
    // Without an acquisition date, acqYear, acqMonth and startYm keep their defaults.
    if (a.data.empty()) return a;
    a.acqYear = a.data.y;
    a.acqMonth = a.data.m;
    // The first month that may receive depreciation: an explicit start date;
    // a one-off write-off in the acquisition month; else the month after the
    // acquisition (January of the next year for a December acquisition).
    if (!a.dataOd.empty())
        a.startYm = a.dataOd.y * 12 + a.dataOd.m - 1;
    else if (a.amo == kHundred)
        a.startYm = a.acqYear * 12 + a.acqMonth - 1;
    else
        a.startYm = a.acqYear * 12 + a.acqMonth;  // the next month, December rolls into January
    // startYm is y*12+m-1: a December 2020 acquisition gives 2020*12+12 = 24252 = 2021*12+1-1,
    // January 2021.
    return a;
}

namespace {
// Doubles the rate, capped at kHundred: 20 gives 40, 60 gives 100.
Decimal cappedDegressiveRate(Decimal rate) {
    Decimal d = rate + rate;
    return d > kHundred ? kHundred : d;
}
}  // namespace

// Degressive takes the larger of the doubled-rate and linear amounts. Both use base when the price
// differs from it, and both use the year's increases in the acquisition year. In later years the
// doubled rate applies to net opening WI_BO-UM_BO and the linear rate to gross WI_BO. For example,
// rate 20 with WI_BO 10000 and UM_BO 6000 sets 40 on 4000 against 20 on 10000, and the linear
// amount wins.
Decimal annualAmount(Side side, bool degressive, bool acqYear, Decimal rate, Decimal cena, Decimal base,
                     const YearRow& r) {
    const bool same = cena == base;
    if (degressive) {
        const Decimal rateD = cappedDegressiveRate(rate);
        Decimal deg, lin;
        if (!same) {
            deg = percentOf(base, rateD);
            lin = percentOf(base, rate);
        } else if (acqYear) {
            deg = percentOf(r.WI_ZW + r.WI_ZW2, rateD);
            lin = percentOf(r.WI_ZW + r.WI_ZW2, rate);
        } else {
            deg = percentOf(r.WI_BO - r.UM_BO, rateD);
            lin = percentOf(r.WI_BO, rate);
        }
        return lin > deg ? lin : deg;
    }
    if (acqYear) return same ? percentOf(r.WI_ZW + r.WI_ZW2, rate) : percentOf(base, rate);
    // On the book side a zero or negative opening gross falls back to the base.
    if (side == Side::Book) return r.WI_BO > kZero ? percentOf(r.WI_BO, rate) : percentOf(base, rate);
    return same ? percentOf(r.WI_BO, rate) : percentOf(base, rate);
}

// Non-degressive amounts with price equal to base add the change to the opening gross.
Decimal annualAfterChange(Side side, bool degressive, bool acqYear, Decimal rate, Decimal cena, Decimal base,
                          const YearRow& r, Decimal change) {
    // The degressive amounts ignore the change itself.
    if (degressive) return annualAmount(side, true, acqYear, rate, cena, base, r);
    return cena == base ? percentOf(r.WI_BO + change, rate) : percentOf(base, rate);
}

// An increase counts from the month after its date's month and a decrease is subtracted the same
// way; only the month is compared, not the year. For example, WI_ZW 5000 dated in March adds 5000
// for months 4..12. A rate of kHundred or more gives zero.
Decimal baseChange(const YearRow& r, const YearLayout& l, Decimal rate, int month) {
    Decimal change;
    if (rate >= kHundred) return change;
    if (!r.WI_ZW_DATA.empty() && r.WI_ZW > kZero && month > r.WI_ZW_DATA.m) change += r.WI_ZW;
    if (l.wiZw2 && !r.WI_ZW2_DAT.empty() && r.WI_ZW2 > kZero && month > r.WI_ZW2_DAT.m) change += r.WI_ZW2;
    if (!r.WI_ZM_DATA.empty() && r.WI_ZM > kZero && month > r.WI_ZM_DATA.m) change -= r.WI_ZM;
    return change;
}

Table* areaTable(EngineContext& ctx, int a) { return ctx.areas.at(a); }

// Walks the asset's records from its first key while ROK sorts before firstYear. A record that
// cannot be locked within the wait is counted and stays; the walk goes on to the next one.
void deleteYearsBefore(EngineContext& ctx, Table& rok, const std::string& indeks, const std::string& firstYear) {
    if (!rok.seek(indeks)) return;
    while (!rok.eof() && rok.str("INDEKS") == indeks && rok.str("ROK") < firstYear) {
        if (ctx.recLock(rok, 10)) {
            rok.deleteRecord();
            rok.unlock();
        } else {
            ++ctx.stats.locksMissed;
        }
        rok.skip(1);
    }
}

// Adds the gap between the annual amount and the months' sum to December, then recomputes UM_RO,
// UM_BZ and the caller's balance. For example, annual 1200 against UM_RO 1199.96 moves December
// from 100 to 100.04.
void decemberCorrection(EngineContext& ctx, Table& rok, YearRow& r, const std::string& rokText, Decimal annual,
                        Decimal& balance) {
    const Decimal diff = annual - r.UM_RO;
    Decimal& dec = r.UM[12];
    // A negative December is always corrected; otherwise the correction needs year 2011 or later,
    // a positive balance and December, a non-negative result, January filled, and no increases or
    // decreases in the year.
    const bool apply = dec < kZero ||
                       (rokText >= "2011" && diff != kZero && balance > kZero && dec > kZero &&
                        dec + diff >= kZero && r.UM[1] > kZero &&
                        r.WI_ZW + r.WI_ZW2 + r.WI_ZM + r.UM_ZW + r.UM_ZM == kZero);
    if (!apply) return;
    // r and balance change only after the lock is held, so a missed lock leaves both as they were.
    if (!ctx.recLock(rok, 1)) {
        ++ctx.stats.locksMissed;
        return;
    }
    dec += diff;
    r.UM_RO = r.monthSum();
    r.UM_BZ = r.deprClose(r.UM_RO);
    balance = r.WI_BZ - r.UM_BZ;
    setNum(rok, "UM_12", dec);
    setNum(rok, "UM_RO", r.UM_RO);
    setNum(rok, "UM_BZ", r.UM_BZ);
    rok.unlock();
}

}  // namespace st::engine
