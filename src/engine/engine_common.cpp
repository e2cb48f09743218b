/*
 * Implements the steps shared by the year computations: the year, month and two-decimal texts the
 * tables store, field writes that skip unchanged text, and the in-memory year record with its
 * asset data. Layouts are looked up once per table. YearRow::load reads a record's bytes once,
 * computeYear assigns fields in memory, and changes/write compare each assigned value's text with
 * what was read, so an unchanged year is neither locked nor written. computeAndStoreYear joins
 * these steps, and the year-table helpers seek, delete earlier years and append missing ones,
 * recording failures in the context.
 */
#include <cstdio>
#include <cstring>

#include "engine/engine_internal.h"
#include "text/bytes.h"

namespace st::engine {

// In 0..9999 the four digits are built directly with leading zeros (815 gives "0815"); outside
// that range snprintf with "%04d" gives a longer or signed text.
std::string yearText(int y) {
    if (y < 0 || y > 9999) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d", y);
        return buf;
    }
    return {char('0' + y / 1000), char('0' + y / 100 % 10), char('0' + y / 10 % 10), char('0' + y % 10)};
}

std::string monthText(int m) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", m);
    return buf;
}

// The fast path applies only when v converts to hundredths and back unchanged, so a value with
// more than two decimals falls through to Decimal::field; the width must hold at least "0.00".
std::optional<std::string> numberText(Decimal v, int width, int decimals) {
    // Amounts and rates hold at most 2 decimals: format them from whole
    // hundredths without the general 128-bit path.
    if (decimals == 2 && width > 3 && width <= 19) {
        const long long cents = v.cents();
        if (Decimal::fromCents(cents) == v) {
            const bool neg = cents < 0;
            // The magnitude is taken in unsigned arithmetic, so negating the most negative long
            // long does not overflow.
            unsigned long long u = neg ? 0ULL - (unsigned long long)cents : (unsigned long long)cents;
            char buf[32];
            int pos = 32;
            // The digits are written from the right: two decimals, the dot, then at least one
            // whole digit, so 5 cents gives "0.05" and -1234 gives "-12.34".
            buf[--pos] = char('0' + u % 10);
            u /= 10;
            buf[--pos] = char('0' + u % 10);
            u /= 10;
            buf[--pos] = '.';
            do {
                buf[--pos] = char('0' + u % 10);
                u /= 10;
            } while (u > 0);
            if (neg) buf[--pos] = '-';
            const int len = 32 - pos;
            // Too long for the field: width 6 cannot hold "12345.67" (8 characters).
            if (len > width) return std::nullopt;
            // Right-aligned: blanks fill the width on the left, e.g. width 7 and 1250 cents give "
            // 12.50".
            std::string out(size_t(width - len), ' ');
            out.append(buf + pos, size_t(len));
            return out;
        }
    }
    return v.field(width, decimals);
}

// Formats v with the field's width and decimals and compares it with the current text. Equal text
// counts as success without a put. The result is false when the field is missing, v does not fit,
// or put fails.
bool setNum(Table& t, std::string_view field, Decimal v) {
    const FieldDef* f = t.field(field);
    if (!f) return false;
    std::optional<std::string> text = numberText(v, f->width, f->decimals);
    if (!text) return false;
    if (t.str(field) == *text) return true;
    return t.put(field, v).ok();
}

// Equal dtos text counts as success without a put; false when the field is missing or put fails.
bool setDate(Table& t, std::string_view field, Date v) {
    if (!t.hasField(field)) return false;
    if (t.str(field) == v.dtos()) return true;
    return t.put(field, v).ok();
}

bool setText(Table& t, std::string_view field, std::string_view v) {
    const FieldDef* f = t.field(field);
    if (!f) return false;
    // The value is fitted to the field width before the comparison, so it is compared as it would
    // be stored.
    const std::string padded = fitText(v, size_t(f->width));
    if (t.str(field) == padded) return true;
    return t.put(field, padded).ok();
}

namespace {
// Indexed by YearField id, so the order must match the enum: F_AMO is "AMO", and F_UM_01 + 11 is
// "UM_12".
const char* const kYearFields[F_COUNT] = {
    "AMO",   "WI_BO", "WI_ZW", "WI_ZW2", "WI_ZM", "WI_BZ", "UM_BO", "UM_ZW", "UM_ZM", "UM_RO", "UM_BZ", "UM_01",
    "UM_02", "UM_03", "UM_04", "UM_05",  "UM_06", "UM_07", "UM_08", "UM_09", "UM_10", "UM_11", "UM_12"};
}

// m must be 1..12: monthId(1) is F_UM_01, giving "UM_01".
const char* monthField(int m) { return kYearFields[monthId(m)]; }

// A numeric field counts only when the table has it with type 'N'. A field of another type is
// treated as absent and keeps a span with pos -1. The other spans are present when the table has
// the field, and the flags copy that presence.
YearLayout YearLayout::of(const Table& t) {
    YearLayout l;
    auto span = [&t](int i) {
        FieldSpan s;
        // fieldIndex gives -1 for a missing field, which leaves the default span that present()
        // rejects.
        if (i < 0) return s;
        s.pos = i;
        s.off = t.fieldOffset(i);
        s.width = t.fields()[size_t(i)].width;
        return s;
    };
    for (int id = 0; id < F_COUNT; ++id) {
        const int i = t.fieldIndex(kYearFields[id]);
        const FieldDef* f = i >= 0 ? &t.fields()[size_t(i)] : nullptr;
        l.num[size_t(id)] = f && f->type == 'N' ? f : nullptr;
        if (l.num[size_t(id)]) l.numSpan[size_t(id)] = span(i);
    }
    l.zwData = span(t.fieldIndex("WI_ZW_DATA"));
    l.zwNrd = span(t.fieldIndex("WI_ZW_NRD"));
    l.zw2Dat = span(t.fieldIndex("WI_ZW2_DAT"));
    l.zmData = span(t.fieldIndex("WI_ZM_DATA"));
    l.umZmData = span(t.fieldIndex("UM_ZM_DATA"));
    l.blokadaSpan = span(t.fieldIndex("BLOKADA"));
    l.xxXxSpan = span(t.fieldIndex("XX_XX"));
    l.wiZw2 = l.num[F_WI_ZW2] != nullptr;
    l.wiZw2Dat = l.zw2Dat.present();
    l.blokada = l.blokadaSpan.present();
    l.xxXx = l.xxXxSpan.present();
    l.recordLength = size_t(t.recordLength());
    return l;
}

namespace {

// Reads the stored text of an N field with 2 decimals when it is exactly what
// writing its value gives (right-aligned in the width, "-" right before the
// digits, no leading zeros, two decimals, no negative zero): true with the
// value in hundredths.  Anything else is left to the general parser.  Read
// from the right, where the number is; what is left of it must be blanks.
bool canonicalCents(std::string_view raw, int width, long long* cents) {
    const size_t n = raw.size();
    // Width 4 is the shortest canonical text ("0.00"). At most 18 characters keeps the digits well
    // inside a long long.
    if (width > 18 || n != size_t(width) || n < 4) return false;
    const char* p = raw.data();
    const char d1 = p[n - 2], d2 = p[n - 1];
    if (p[n - 3] != '.' || d1 < '0' || d1 > '9' || d2 < '0' || d2 > '9') return false;
    size_t j = n - 3;  // digits of the whole part: p[j..n-3)
    while (j > 0 && p[j - 1] >= '0' && p[j - 1] <= '9') --j;
    const size_t digits = n - 3 - j;
    // Rejects a text with no whole digit (".50") and one with a leading zero ("012.50"); a lone
    // "0" is allowed.
    if (digits == 0 || (digits > 1 && p[j] == '0')) return false;
    long long v = 0;
    for (size_t i = j; i < n - 3; ++i) v = v * 10 + (p[i] - '0');
    v = v * 100 + (d1 - '0') * 10 + (d2 - '0');
    // The sign counts only when it stands right before the digits.
    const bool neg = j > 0 && p[j - 1] == '-';
    if (neg) {
        --j;
        // "-0.00" is rejected because writing zero gives no sign.
        if (v == 0) return false;
    }
    // Everything left of the sign or digits must be blanks: width 8 "  -12.50" gives -1250.
    if (!bytes::allBlank(p, j)) return false;
    *cents = neg ? -v : v;
    return true;
}

}  // namespace

// Only fields the layout holds are read. Canonical two-decimal text is taken by canonicalCents and
// marked canonical. Other non-blank text goes through Decimal::parse, and a failed parse reads
// zero. stored and the working value start equal, so newText can tell when an assignment keeps the
// value.
YearRow YearRow::load(const Table& t, const YearLayout& l) {
    YearRow r;
    r.image.assign(t.record());
    for (int id = 0; id < F_COUNT; ++id) {
        const FieldDef* f = l.num[size_t(id)];
        if (!f) continue;
        const std::string_view raw = r.text(l.numSpan[size_t(id)]);
        long long cents = 0;
        Decimal v;
        if (f->decimals == 2 && canonicalCents(raw, f->width, &cents)) {
            v = Decimal::fromCents(cents);
            r.canonical[size_t(id)] = true;
        } else if (!bytes::allBlank(raw.data(), raw.size())) {
            v = Decimal::parse(raw).value_or(Decimal());
        }
        r.stored[size_t(id)] = v;
        r.at(id) = v;
    }
    // A field the table lacks gives empty text and so an empty date.
    r.WI_ZW_DATA = Date::fromDtos(r.text(l.zwData));
    r.WI_ZW_NRD = r.text(l.zwNrd);
    r.WI_ZW2_DAT = Date::fromDtos(r.text(l.zw2Dat));
    r.WI_ZM_DATA = Date::fromDtos(r.text(l.zmData));
    r.UM_ZM_DATA = Date::fromDtos(r.text(l.umZmData));
    r.BLOKADA = r.text(l.blokadaSpan);
    r.XX_XX = r.text(l.xxXxSpan);
    return r;
}

// Numeric values stay zero and not canonical; only the two text fields are taken from the
// all-blank image.
YearRow YearRow::blank(const YearLayout& l) {
    YearRow r;
    r.image.assign(l.recordLength, ' ');
    r.WI_ZW_NRD = r.text(l.zwNrd);
    r.XX_XX = r.text(l.xxXxSpan);
    return r;
}

namespace {

// The text an assigned numeric field would get, or nullopt when it keeps
// its stored text (same value already in canonical form, or a value that
// does not fit).
std::optional<std::string> newText(const YearRow& r, const YearLayout& l, int id, Decimal v) {
    const FieldDef* f = l.num[size_t(id)];
    if (!f) return std::nullopt;
    const size_t i = size_t(id);
    // Skips formatting when the text read is already the canonical text of the same value.
    if (r.canonical[i] && r.stored[i] == v) return std::nullopt;
    std::optional<std::string> text = numberText(v, f->width, f->decimals);
    // A value that does not fit also gives nullopt, so its field keeps the stored text.
    if (!text || *text == r.text(l.numSpan[i])) return std::nullopt;
    return text;
}

// Whether a date or text field the table has would store something else.
bool dateDiffers(const YearRow& r, const FieldSpan& s, Date v) { return s.present() && v.dtos() != r.text(s); }
bool textDiffers(const YearRow& r, const FieldSpan& s, const std::string& v) {
    return s.present() && fitText(v, size_t(s.width)) != r.text(s);
}

}  // namespace

// Only fields the computation assigned count: numeric ones by their bit in `assigned`, the others
// by their flags. The ZW date and document number are checked as a pair, and so are the two ZM
// dates.
bool YearRow::changes(const YearLayout& l) const {
    for (int id = 0; id < F_COUNT; ++id)
        if ((assigned >> id & 1u) && newText(*this, l, id, at(id))) return true;
    if (zwDocAssigned && (dateDiffers(*this, l.zwData, WI_ZW_DATA) || textDiffers(*this, l.zwNrd, WI_ZW_NRD)))
        return true;
    if (zmDatesAssigned && (dateDiffers(*this, l.zmData, WI_ZM_DATA) || dateDiffers(*this, l.umZmData, UM_ZM_DATA)))
        return true;
    if (noteAssigned && textDiffers(*this, l.xxXxSpan, XX_XX)) return true;
    return false;
}

// Numeric fields are written by put. On success the image, stored and canonical follow, so a later
// changes() sees the new text. Dates and texts go through setDate/setText, which compare with the
// table's current text; the image is not updated for them.
void YearRow::write(Table& t, const YearLayout& l) {
    for (int id = 0; id < F_COUNT; ++id) {
        if (!(assigned >> id & 1u)) continue;
        const Decimal v = at(id);
        if (std::optional<std::string> text = newText(*this, l, id, v)) {
            // A refused put leaves the image and stored value as read, so the field still shows as
            // changed.
            if (t.put(kYearFields[id], v).ok()) {
                const FieldSpan& s = l.numSpan[size_t(id)];
                image.replace(size_t(s.off), size_t(s.width), *text);
                stored[size_t(id)] = v;
                canonical[size_t(id)] = true;
            }
        }
    }
    if (zwDocAssigned) {
        setDate(t, "WI_ZW_DATA", WI_ZW_DATA);
        setText(t, "WI_ZW_NRD", WI_ZW_NRD);
    }
    if (zmDatesAssigned) {
        setDate(t, "WI_ZM_DATA", WI_ZM_DATA);
        setDate(t, "UM_ZM_DATA", UM_ZM_DATA);
    }
    if (noteAssigned && l.xxXx) setText(t, "XX_XX", XX_XX);
}

// Adds the months in order; the result is exact decimal arithmetic with no rounding.
Decimal YearRow::monthSum() const {
    Decimal s;
    for (const Decimal& m : months) s += m;
    return s;
}

// Each index is -1 for a field the table lacks.
AssetLayout AssetLayout::of(const Table& st) {
    AssetLayout l;
    l.indeks = st.fieldIndex("INDEKS");
    l.data = st.fieldIndex("DATA");
    l.dataPz = st.fieldIndex("DATA_PZ");
    l.dataOd = st.fieldIndex("DATA_OD");
    l.dataLt = st.fieldIndex("DATA_LT");
    l.cena = st.fieldIndex("CENA");
    l.podstawa = st.fieldIndex("PODSTAWA");
    l.amo = st.fieldIndex("AMO");
    l.metoda = st.fieldIndex("METODA");
    l.rdNrd = st.fieldIndex("RD_NRD");
    l.podstawaP = st.fieldIndex("PODSTAWA_P");
    l.amoP = st.fieldIndex("AMO_P");
    l.metodaP = st.fieldIndex("METODA_P");
    l.wartoscIn = st.fieldIndex("WARTOSC_IN");
    l.wartoscUm = st.fieldIndex("WARTOSC_UM");
    l.wartoscKs = st.fieldIndex("WARTOSC_KS");
    l.wn000 = st.fieldIndex("WN_000");
    l.u = st.fieldIndex("U");
    l.rokUm = st.fieldIndex("ROK_UM");
    l.mieUm = st.fieldIndex("MIE_UM");
    return l;
}

AssetInfo AssetInfo::load(const Table& st, const AssetLayout& l) {
    AssetInfo a;
    // A field the table lacks reads blank.
    a.indeks = st.raw(l.indeks);
    a.data = st.dateAt(l.data);
    a.dataPz = st.dateAt(l.dataPz);
    a.dataOd = st.dateAt(l.dataOd);
    a.dataLt = st.dateAt(l.dataLt);
    a.cena = st.numAt(l.cena);
    a.podstawa = st.numAt(l.podstawa);
    a.amo = st.numAt(l.amo);
    a.metoda = st.raw(l.metoda);
    a.rdNrd = st.raw(l.rdNrd);
    a.podstawaP = st.numAt(l.podstawaP);
    a.amoP = st.numAt(l.amoP);
    a.metodaP = st.raw(l.metodaP);
    a.wartoscKs = st.numAt(l.wartoscKs);
    // Without an acquisition date, acqYear, acqMonth and startYm stay 0, so monthCounts holds for
    // every month of a non-negative year. With an acquisition in December 2020 and no start date,
    // startYm is 2020*12+12, which equals January 2021's 2021*12+1-1.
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
    return a;
}

namespace {
// Doubles the rate, capped at 100: 30 gives 60, 60 gives 100.
Decimal cappedDegressiveRate(Decimal rate) {
    Decimal d = rate + rate;
    return d > kHundred ? kHundred : d;
}
}  // namespace

// When cena equals base the amount comes from the year's own values, otherwise from base. The
// degressive amount takes the larger of the doubled-rate and plain-rate amounts. In later years
// the doubled rate applies to the net opening value and the plain rate to the gross: WI_BO 10000,
// UM_BO 6000 and rate 20 give 1600 against 2000, so 2000.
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
    // The book side takes WI_BO whenever it is positive, even when cena differs from base; the tax
    // side decides by cena == base alone.
    if (side == Side::Book) return r.WI_BO > kZero ? percentOf(r.WI_BO, rate) : percentOf(base, rate);
    return same ? percentOf(r.WI_BO, rate) : percentOf(base, rate);
}

Decimal annualAfterChange(Side side, bool degressive, bool acqYear, Decimal rate, Decimal cena, Decimal base,
                          const YearRow& r, Decimal change) {
    // The degressive amounts ignore the change itself.
    if (degressive) return annualAmount(side, true, acqYear, rate, cena, base, r);
    // Linear: with cena == base the change is added to WI_BO; otherwise the base alone decides.
    return cena == base ? percentOf(r.WI_BO + change, rate) : percentOf(base, rate);
}

// Each increase counts only from the month after the month of its date: WI_ZW dated in June adds
// from July (month 7) on. The decrease is subtracted the same way, and only the month of each date
// is compared.
Decimal baseChange(const YearRow& r, const YearLayout& l, Decimal rate, int month) {
    Decimal change;
    if (rate >= kHundred) return change;
    if (!r.WI_ZW_DATA.empty() && r.WI_ZW > kZero && month > r.WI_ZW_DATA.m) change += r.WI_ZW;
    if (l.wiZw2 && !r.WI_ZW2_DAT.empty() && r.WI_ZW2 > kZero && month > r.WI_ZW2_DAT.m) change += r.WI_ZW2;
    if (!r.WI_ZM_DATA.empty() && r.WI_ZM > kZero && month > r.WI_ZM_DATA.m) change -= r.WI_ZM;
    return change;
}

Table* areaTable(EngineContext& ctx, int a) { return ctx.areas.at(a); }

// Seeks the first record of the asset's key. ROK is compared as text, which orders correctly
// because yearText gives four digits. A record whose lock is busy is left and passed over; any
// other failure stops the loop with false.
bool deleteYearsBefore(EngineContext& ctx, Table& rok, const std::string& indeks, const std::string& firstYear) {
    Seek f = rok.seek(indeks);
    if (fail(ctx, f.status()) || !f.found()) return false;
    StepGuard guard(rok);
    while (!rok.eof() && rok.str("INDEKS") == indeks && rok.str("ROK") < firstYear) {
        if (had(ctx, ctx.recLock(rok, 10))) {
            Status s = rok.deleteRecord();
            // Unlocks only after a successful delete; either failure is recorded and ends the
            // loop.
            if (s) s = rok.unlock();
            if (fail(ctx, s)) return false;
        } else if (failed(ctx)) {
            return false;
        }
        // The guard checks each step, so a damaged index that leads back becomes a Corrupt failure
        // instead of an endless loop.
        if (fail(ctx, rok.skip(1)) || fail(ctx, guard.advanced())) return false;
    }
    // True only when the loop stopped on a later year record of the same asset.
    return !rok.eof() && rok.str("INDEKS") == indeks;
}

Seek seekYear(EngineContext& ctx, Table& rok, const std::string& indeks, int year) {
    // The key is the asset's indeks followed by the four-digit year, as in the "indeks+rok" order.
    Seek f = rok.seek(indeks + yearText(year));
    fail(ctx, f.status());
    return f;
}

YearAt findOrAppendYear(EngineContext& ctx, Table& rok, const std::string& indeks, int year, bool hasYears,
                        long* created) {
    // Without years there is nothing to seek, so the year goes straight to the append.
    const Seek f = hasYears ? seekYear(ctx, rok, indeks, year) : Seek::NotFound();
    if (f.failed()) return YearAt::Failed;
    if (f.found()) return YearAt::Existing;
    // A busy append gives Skipped; any other failure is recorded and gives Failed.
    if (!had(ctx, ctx.addRec(rok, 10))) return failed(ctx) ? YearAt::Failed : YearAt::Skipped;
    // The new record stays locked (ADD_REC leaves it so) for its computation,
    // and is written whole when it is unlocked.
    setText(rok, "INDEKS", indeks);
    setText(rok, "ROK", yearText(year));
    // Counted only on an append.
    ++*created;
    return YearAt::Created;
}

YearAt YearWalk::find(int year) {
    // Checks the current record's raw INDEKS and ROK without a seek. This matches only when
    // indeks_ is stored exactly as the table holds it.
    if (standing_ && !rok_.eof() && rok_.raw(indeksPos_) == indeks_ && rok_.raw(rokPos_) == yearText(year))
        return YearAt::Existing;
    // Once a year is not where expected, later years are looked up until next() steps again.
    standing_ = false;
    return findOrAppendYear(ctx_, rok_, indeks_, year, hasYears_, created_);
}

bool YearWalk::next(bool more) {
    // Cleared first, so a failed skip or a last year leaves the walk looking up.
    standing_ = false;
    if (!more) return true;
    if (fail(ctx_, rok_.skip(1))) return false;
    standing_ = true;
    return true;
}

namespace {

// The trace note of the first month an increase took effect: "06: 12000.00"
// (the amount in 9 positions; asterisks when it does not fit).
std::string increaseNote(int month, Decimal change) {
    // field(9, 2) gives nullopt when the amount does not fit, and nine asterisks stand in its
    // place.
    std::optional<std::string> amount = change.field(9, 2);
    return monthText(month) + ":" + amount.value_or(std::string(9, '*'));
}

}  // namespace

bool computeAndStoreYear(EngineContext& ctx, Table& rok, YearJob& job, YearRow& r) {
    const YearLayout& lay = *job.layout;
    // computeYear may set job.przelicz, so the flag it started with is kept for the second
    // computation under the lock.
    const bool przelicz = job.przelicz;
    computeYear(job, r);
    // An appended record is already locked since its append, so it is written and unlocked at
    // once.
    if (job.created) {
        r.write(rok, lay);
        return !fail(ctx, rok.unlock());
    }
    // Unchanged data takes no lock and no write.
    if (!r.changes(lay)) return true;
    if (!had(ctx, ctx.recLock(rok, 10))) return false;
    // Read again under the lock, because another user may have changed the record since it was
    // first read.
    r = YearRow::load(rok, lay);
    job.przelicz = przelicz;
    computeYear(job, r);
    r.write(rok, lay);
    return !fail(ctx, rok.unlock());
}

void computeYear(YearJob& job, YearRow& r) {
    const AssetInfo& a = *job.asset;
    const YearLayout& lay = *job.layout;
    const bool book = job.side == Side::Book;
    const Decimal base = book ? a.podstawa : a.podstawaP;
    const bool degressive = (book ? a.metoda : a.metodaP) == "D";

    // Rate: the year's own, else the asset's, which the year then keeps.
    Decimal rate = r.AMO;
    // A zero rate is replaced by the asset's rate and assigned, so the year keeps it.
    if (rate == kZero) {
        rate = book ? a.amo : a.amoP;
        r.set(F_AMO, rate);
    }

    // Gross value: the starting value enters as the first year's increase.
    if (job.acq) {
        // In the acquisition year the carried gross enters as WI_ZW. The increase document comes
        // from DATA_PZ only when the year has no ZW date and DATA_PZ lies in the acquisition year.
        r.set(F_WI_ZW, job.carriedGross);
        if (r.WI_ZW_DATA.empty() && a.dataPz.y == a.acqYear) r.assignZwDoc(a.dataPz, a.rdNrd);
    } else {
        r.set(F_WI_BO, job.carriedGross);
    }
    r.set(F_WI_BZ, r.grossClose());

    // Opening depreciation; one entered by hand stays while nothing is carried.
    if (job.carriedDepr != kZero) r.set(F_UM_BO, job.carriedDepr);

    const Decimal storedSum = r.monthSum();
    bool recompute;
    if (book) {
        // Check of the balance on the stored months.
        if (ROUND(r.WI_BZ, 2) - ROUND(r.deprClose(storedSum), 2) < kZero) job.przelicz = true;
        // The book side recomputes when UM_RO is zero, when the flag is set, or when the stored
        // months leave a negative balance; the tax side recomputes when the stored months sum to
        // zero or the flag is set.
        recompute = r.UM_RO == kZero || job.przelicz;
    } else {
        recompute = storedSum == kZero || job.przelicz;
    }

    // Without a recomputation the annual amount is the stored month sum.
    job.annual = storedSum;
    // The acquisition year starts in the acquisition month, but monthCounts usually skips that
    // month through startYm.
    const int firstMonth = job.acq ? a.acqMonth : 1;
    if (recompute) {
        job.przelicz = true;
        Decimal annual = annualAmount(job.side, degressive, job.acq, rate, a.cena, base, r);
        // At rate 100 the whole annual amount goes into one month, and the cap below then leaves
        // later months nothing. Otherwise annual 1000 gives 83.33 a month.
        Decimal monthly = rate == kHundred ? annual : ROUND(annual / Decimal::fromInt(12), 2);
        // When r.locked() holds, the months are neither cleared nor set, and umRo sums the stored
        // months.
        if (!r.locked())
            for (int m = firstMonth; m <= 12; ++m) r.set(monthId(m), kZero);
        Decimal umRo;
        for (int m = firstMonth; m <= 12; ++m) {
            // A change stays effective in every later month, so the annual amount is computed
            // again in each of them.
            const Decimal change = baseChange(r, lay, rate, m);
            if (change != kZero) {
                annual = annualAfterChange(job.side, degressive, job.acq, rate, a.cena, base, r, change);
                monthly = ROUND(annual / Decimal::fromInt(12), 2);
            }
            // Book side: nothing left to depreciate from the opening value.
            if (book && change == kZero && ROUND(r.WI_BO - (r.UM_BO + umRo), 2) <= kZero && !job.created)
                continue;
            // The last month gets only the remainder, later ones nothing.
            const Decimal before = r.UM_BO + r.UM_ZW - r.UM_ZM + umRo;
            // The cap keeps depreciation within WI_BZ: with WI_BZ 1000, 950 before and a monthly
            // 100, this month gets 50 and the next 0.
            if (before + monthly > r.WI_BZ) monthly = r.WI_BZ - before;
            if (monthly < kZero) monthly = kZero;
            // Months before startYm are not set, so they keep the zero written above.
            if (!a.monthCounts(job.year, m)) continue;
            if (!r.locked()) r.set(monthId(m), monthly);
            umRo += r.month(m);
            // Only the book side notes an increase, and only while XX_XX is blank, so the note
            // records the first month.
            if (book && change > kZero && lay.xxXx && blank(r.XX_XX)) r.assignNote(increaseNote(m, change));
        }
        job.annual = annual;
    }

    // Closing of the year.
    r.set(F_WI_BZ, r.grossClose());
    // The closing is figured again from the months as they now stand.
    r.set(F_UM_RO, r.monthSum());
    r.set(F_UM_BZ, r.deprClose(r.UM_RO));
    job.balance = r.WI_BZ - r.UM_BZ;

    // December correction of rounding, also in a locked year.
    const Decimal diff = job.annual - r.UM_RO;
    const Decimal dec = r.month(12);
    // A negative December is always corrected. Otherwise the correction applies from 2011 on, with
    // a difference, a positive balance, positive January and December, December staying
    // non-negative, and no increase or decrease in the year.
    const bool correct = dec < kZero ||
                         (job.year >= 2011 && diff != kZero && job.balance > kZero && dec > kZero &&
                          dec + diff >= kZero && r.month(1) > kZero &&
                          r.WI_ZW + r.WI_ZW2 + r.WI_ZM + r.UM_ZW + r.UM_ZM == kZero);
    if (correct) {
        // December takes the difference, 83.33 + 0.04 = 83.37, and the closing is figured again
        // from it.
        r.set(F_UM_12, dec + diff);
        r.set(F_UM_RO, r.monthSum());
        r.set(F_UM_BZ, r.deprClose(r.UM_RO));
        job.balance = r.WI_BZ - r.UM_BZ;
    }
}

}  // namespace st::engine
