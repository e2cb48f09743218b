// Pieces shared by the book and tax computations, the start-up pass and the
// liquidation: failures, field access that writes only changed values, the in-memory
// image of a year record, the start-month rule and the annual amounts.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/depreciation.h"
#include "base/date.h"
#include "base/text.h"
#include "base/decimal.h"
#include "store/areas.h"
#include "store/records.h"
#include "store/table.h"

namespace st::engine {

// Records the first failure of the files, and counts every one; true when
// `s` is one.
inline bool fail(EngineContext& ctx, const Status& s) {
    if (s.ok()) return false;
    if (ctx.failure.ok()) ctx.failure = s;
    ++ctx.stats.errors;
    return true;
}
inline bool failed(const EngineContext& ctx) { return !ctx.failure.ok(); }
// The result of a lock or append attempt: true when had; a lock another user
// kept counts as missed; any other failure is recorded.
inline bool had(EngineContext& ctx, const Status& s) {
    if (s.ok()) return true;
    if (s.busy())
        ++ctx.stats.locksMissed;
    else
        fail(ctx, s);
    return false;
}

// Guards a loop that steps forward through a table: every step must lead to
// a later entry of the controlling order (a larger key, or the same key and
// a larger record number; in physical order a larger record number), and the
// steps cannot outnumber the records.  A damaged index that leads back would
// otherwise keep a `while (!eof())` going for ever: the guard makes it a
// Corrupt failure naming the table.  Made on the first record of the loop.
class StepGuard {
public:
    explicit StepGuard(const Table& t) : t_(t) { note(); }
    // After a step: Ok when the table stands later than before, or at its end.
    Status advanced() {
        if (t_.eof()) return Status::Ok();
        const std::string_view key = t_.orderKey();
        const uint32_t rec = t_.recno();
        const int c = key.compare(key_);
        if (c < 0 || (c == 0 && rec <= rec_))
            return Status::Corrupt(t_.path() + ": damaged index: a step forward led back to record " +
                                   std::to_string(rec));
        if (++steps_ > long(t_.recCount()))
            return Status::Corrupt(t_.path() + ": damaged index: more steps than the " +
                                   std::to_string(t_.recCount()) + " records");
        note();
        return Status::Ok();
    }

private:
    void note() {
        key_.assign(t_.orderKey());
        rec_ = t_.eof() ? 0 : t_.recno();
    }
    const Table& t_;
    std::string key_;
    uint32_t rec_ = 0;
    long steps_ = 0;
};

inline const Decimal kZero{};
inline const Decimal kHundred = Decimal::fromInt(100);


// Four-digit year text, as ROK and ROK_UM hold it.
std::string yearText(int y);
// "mm" of a month number.
std::string monthText(int m);
// "UM_01" ... "UM_12".
const char* monthField(int m);

// ROUND(x * rate / 100, 2).
inline Decimal percentOf(Decimal x, Decimal rate) { return ROUND(x * rate / kHundred, 2); }

// Writes a value only when the stored text would change.  Returns false when
// the table refuses the value (it does not fit the field); nothing is then
// written.
bool setNum(Table& t, std::string_view field, Decimal v);
bool setDate(Table& t, std::string_view field, Date v);
bool setText(Table& t, std::string_view field, std::string_view v);

// The numeric fields of a year record the computations read and write.
enum YearField : int {
    F_AMO, F_WI_BO, F_WI_ZW, F_WI_ZW2, F_WI_ZM, F_WI_BZ, F_UM_BO, F_UM_ZW, F_UM_ZM, F_UM_RO, F_UM_BZ,
    F_UM_01, F_UM_12 = F_UM_01 + 11, F_COUNT
};
inline int monthId(int m) { return F_UM_01 + m - 1; }

// Where a field lies in the bytes of a record.
struct FieldSpan {
    int pos = -1;  // Table::fieldIndex; -1 when the table lacks the field
    int off = 0, width = 0;
    bool present() const { return pos >= 0; }
};

// A year table's fields, looked up once per computation.
struct YearLayout {
    std::array<const FieldDef*, F_COUNT> num{};  // null when the table lacks the field
    std::array<FieldSpan, F_COUNT> numSpan{};     // where each of them lies
    FieldSpan zwData, zwNrd, zw2Dat, zmData, umZmData, blokadaSpan, xxXxSpan;
    bool wiZw2 = false;     // WI_ZW2
    bool wiZw2Dat = false;  // WI_ZW2_DAT
    bool blokada = false;   // BLOKADA
    bool xxXx = false;      // XX_XX
    size_t recordLength = 0;
    static YearLayout of(const Table& t);
};

// A year record as the computation sees it: the values of the year record
// (month(1..12) the months) and what it needs to write only what changed.
// load() reads the fields the computation uses (INDEKS, ROK and the other
// documents and dates stay blank: a row is never stored whole).  The
// computation assigns fields in memory (set, assignZwDoc, assignNote); write
// then stores the assigned fields whose stored text changes, so that a run
// over unchanged data neither locks nor writes a year record.  The record is
// read in one copy of its bytes; each value is taken from its position there.
struct YearRow : YearRecord {
    // As read.
    std::string image;                      // the record's bytes (all blank for a new record)
    std::array<Decimal, F_COUNT> stored{};  // the value of each numeric field
    std::array<bool, F_COUNT> canonical{};  // its text is what a write of that value gives
    // Assigned by the computation.
    uint32_t assigned = 0;
    bool zwDocAssigned = false, zmDatesAssigned = false, noteAssigned = false;

    static YearRow load(const Table& t, const YearLayout& l);
    // A record just appended: every field blank, nothing to read.
    static YearRow blank(const YearLayout& l);

    // The stored text of a field as read (empty when the table lacks it).
    std::string_view text(const FieldSpan& s) const {
        if (!s.present() || size_t(s.off + s.width) > image.size()) return {};
        return std::string_view(image).substr(size_t(s.off), size_t(s.width));
    }

    Decimal& at(int id) {
        switch (id) {
        case F_AMO: return AMO;
        case F_WI_BO: return WI_BO;
        case F_WI_ZW: return WI_ZW;
        case F_WI_ZW2: return WI_ZW2;
        case F_WI_ZM: return WI_ZM;
        case F_WI_BZ: return WI_BZ;
        case F_UM_BO: return UM_BO;
        case F_UM_ZW: return UM_ZW;
        case F_UM_ZM: return UM_ZM;
        case F_UM_RO: return UM_RO;
        case F_UM_BZ: return UM_BZ;
        default: return month(id - F_UM_01 + 1);
        }
    }
    const Decimal& at(int id) const { return const_cast<YearRow*>(this)->at(id); }
    void set(int id, Decimal v) {
        at(id) = v;
        assigned |= 1u << id;
    }
    void assignZwDoc(Date d, const std::string& nrd) {
        WI_ZW_DATA = d;
        WI_ZW_NRD = nrd;
        zwDocAssigned = true;
    }
    void assignZmDates(Date d) {
        WI_ZM_DATA = UM_ZM_DATA = d;
        zmDatesAssigned = true;
    }
    void assignNote(std::string note) {
        XX_XX = std::move(note);
        noteAssigned = true;
    }
    // Whether writing the assigned fields would change the stored record.
    bool changes(const YearLayout& l) const;
    // Writes the assigned fields whose text changes into the current record
    // (which the caller holds locked).  A value that does not fit its field
    // is not written.
    void write(Table& t, const YearLayout& l);

    Decimal monthSum() const;
    Decimal grossClose() const { return WI_BO + WI_ZW + WI_ZW2 - WI_ZM; }
    Decimal deprClose(Decimal umRo) const { return UM_BO + UM_ZW - UM_ZM + umRo; }
};

// The text an N field of that width and decimals stores for `v` (right-aligned);
// nullopt when it does not fit.
std::optional<std::string> numberText(Decimal v, int width, int decimals);

// Where the fields the computations use lie in the asset table (-1: the
// table lacks the field), looked up once.
struct AssetLayout {
    int indeks = -1, data = -1, dataPz = -1, dataOd = -1, dataLt = -1, cena = -1, podstawa = -1, amo = -1,
        metoda = -1, rdNrd = -1, podstawaP = -1, amoP = -1, metodaP = -1, wartoscIn = -1, wartoscUm = -1,
        wartoscKs = -1, wn000 = -1, u = -1, rokUm = -1, mieUm = -1;
    static AssetLayout of(const Table& st);
};

// What an asset record gives the computations.
struct AssetInfo {
    std::string indeks;  // 8 characters as stored
    Date data, dataPz, dataOd, dataLt;
    int acqYear = 0, acqMonth = 0;
    int startYm = 0;     // year * 12 + month - 1 of the first month that may be depreciated
    Decimal cena, podstawa, amo, podstawaP, amoP;
    Decimal wartoscKs;   // the net value as stored before the computation
    std::string metoda, metodaP, rdNrd;

    static AssetInfo load(const Table& st, const AssetLayout& l);
    static AssetInfo load(const Table& st) { return load(st, AssetLayout::of(st)); }
    bool monthCounts(int year, int month) const { return year * 12 + month - 1 >= startYm; }
};

// The separate-tax-schedule test (hasSeparateTaxSchedule) on an asset read.
bool separateTaxSchedule(const AssetInfo& a, const AssetLayout& l,
                         const std::function<bool(std::string_view)>& markerExists);

// The layouts of a run over many assets (the start-up pass), looked up once
// for all of them.
struct PassLayouts {
    AssetLayout asset;
    YearLayout book, tax;
};

// Which annual amount a computation uses (the book and tax sides differ in
// the linear amount of later years).
enum class Side { Book, Tax };

// The annual amount of a recomputed year: degressive or
// linear, acquisition year or later, from the year record or from the base.
Decimal annualAmount(Side side, bool degressive, bool acqYear, Decimal rate, Decimal cena, Decimal base,
                     const YearRow& r);
// The annual amount again after a change of the base in a month.
Decimal annualAfterChange(Side side, bool degressive, bool acqYear, Decimal rate, Decimal cena, Decimal base,
                          const YearRow& r, Decimal change);
// The base change effective in month M: increases and the decrease dated in
// an earlier month of the year (only below a rate of 100).
Decimal baseChange(const YearRow& r, const YearLayout& l, Decimal rate, int month);

// Deletes the records of `indeks` in the year table that lie before `firstYear`
// (records that cannot be locked stay).  Leaves the table on the first record
// of the asset that is not earlier, or past the asset's records; returns
// whether the asset has such a record (false also after a failure, which is
// recorded in ctx).
bool deleteYearsBefore(EngineContext& ctx, Table& rok, const std::string& indeks, const std::string& firstYear);
// The year record of `indeks` and `year`: Found (the table stands on it),
// NotFound, or Failed (recorded in ctx).
Seek seekYear(EngineContext& ctx, Table& rok, const std::string& indeks, int year);
// The year record of `indeks` and `year` for a computation: found, or (when
// the look-up answered "not there", or the asset has no year at all:
// `hasYears` false) appended, current and locked until it is unlocked.  A
// year never gets a record on a guess: a look-up that failed is Failed
// (recorded in ctx).  Skipped: the append was not had in time.  Each
// appended record counts in `created`.
enum class YearAt { Existing, Created, Skipped, Failed };
YearAt findOrAppendYear(EngineContext& ctx, Table& rok, const std::string& indeks, int year, bool hasYears,
                        long* created);

// The liquidation of one year table.  closeLiquidationYear settles the year
// of the liquidation date (true when its record was found and locked);
// zeroYearsAfter clears every later year up to the current one.
bool closeLiquidationYear(EngineContext& ctx, Table& rok, const std::string& indeks, Date dataLt);
void zeroYearsAfter(EngineContext& ctx, Table& rok, const std::string& indeks, Date dataLt);

// One year of the book or the tax computation, from the rate to the December
// correction, done on the record in memory.
struct YearJob {
    Side side = Side::Book;
    const AssetInfo* asset = nullptr;
    const YearLayout* layout = nullptr;
    int year = 0;
    bool acq = false;      // the acquisition year
    bool created = false;  // the record was appended in this run
    Decimal carriedGross, carriedDepr;
    bool przelicz = false;  // the recalculation flag; true afterwards when the year was recomputed
    // Results.
    Decimal annual;   // the annual amount last computed (the month sum when not recomputed)
    Decimal balance;  // WI_BZ - UM_BZ after the correction

    // The job of year `y` of asset `a` on one side, opening at the carried values.
    static YearJob of(Side side, const AssetInfo& a, const YearLayout& lay, int y, bool created,
                      Decimal carriedGross, Decimal carriedDepr, bool przelicz) {
        YearJob job;
        job.side = side;
        job.asset = &a;
        job.layout = &lay;
        job.year = y;
        job.acq = y == a.acqYear;
        job.created = created;
        job.carriedGross = carriedGross;
        job.carriedDepr = carriedDepr;
        job.przelicz = przelicz;
        return job;
    }
};
void computeYear(YearJob& job, YearRow& r);

// Computes the year from its record as read (`r`, which becomes the year as
// computed) and stores it: a record appended in this run at once (it is
// locked since its append), an existing one only when something changes,
// locked for 10 seconds and computed again from what is read under the lock.
// False when that lock is not had: the year is then left as stored.
bool computeAndStoreYear(EngineContext& ctx, Table& rok, YearJob& job, YearRow& r);

// The year records of one asset, visited year by year from the first.  An
// asset's years lie next to each other in "indeks+rok" order, so after a year
// the next record is, as a rule, the next year's: it is taken as it stands,
// and only a year that is not there is looked up (findOrAppendYear).
class YearWalk {
public:
    // `standing`: the table stands on the asset's first year record not
    // earlier than the first year (deleteYearsBefore answered true).
    YearWalk(EngineContext& ctx, Table& rok, const std::string& indeks, bool standing, long* created)
        : ctx_(ctx), rok_(rok), indeks_(indeks), hasYears_(standing), standing_(standing), created_(created),
          indeksPos_(rok.fieldIndex("INDEKS")), rokPos_(rok.fieldIndex("ROK")) {}
    // The record of `year`, as findOrAppendYear answers.
    YearAt find(int year);
    // After an existing year: steps to the next record when `more` years
    // follow.  False on a failure (recorded in ctx).
    bool next(bool more);

private:
    EngineContext& ctx_;
    Table& rok_;
    const std::string& indeks_;
    bool hasYears_, standing_;
    long* created_;
    int indeksPos_, rokPos_;
};

Table* areaTable(EngineContext& ctx, int area);

// JEDEN_ST and JEDEN_ST_P without putting the areas back: they move only the
// year tables (and, for a liquidated asset, select area 22), so a pass over
// many assets restores everything once at its end.
// `layouts`: those of the tables, when the caller has them.
void bookYears(EngineContext& ctx, bool keep, const PassLayouts* layouts = nullptr);
void taxYears(EngineContext& ctx, const PassLayouts* layouts = nullptr);

}  // namespace st::engine
