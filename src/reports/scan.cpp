/*
 * Runs the record scan that the statements share. GroupOrder walks `st` in group order, either
 * through a matching index or through record numbers sorted in memory. scanAssets tests each
 * record, seeks its year record with the key INDEKS + MM_ROK in the book or tax year table, and
 * hands the record to the statement's ScanBody. YearRecord looks up field positions once per
 * table, so reading each asset goes by position. yearOrder must set the "indeks+rok" order on each
 * year table before any seek, and the guards taken at the start of scanAssets are held for the
 * whole scan.
 */
#include "reports/scan.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>
#include <vector>

#include "base/text.h"
#include "context/app.h"
#include "context/state.h"
#include "engine/depreciation.h"
#include "print/sink.h"
#include "reports/frame.h"
#include "store/areas.h"
#include "store/layouts.h"
#include "store/table.h"

namespace st::reports {

namespace {

// Names in the same order as the YF enumerators. bind() looks up entry i for YF value i, so an
// entry out of step makes num() and date() read a different field. The static_assert below catches
// a wrong count but not a wrong order.
constexpr const char* kYearFieldNames[] = {
    "AMO",   "WI_BO", "WI_ZW", "WI_ZW_DATA", "WI_ZW2", "WI_ZW2_DAT", "WI_ZM", "WI_ZM_DATA", "WI_BZ", "UM_BO",
    "UM_ZW", "UM_ZW_DATA", "UM_ZM", "UM_ZM_DATA", "UM_RO", "UM_BZ", "UM_01", "UM_02", "UM_03", "UM_04",
    "UM_05", "UM_06", "UM_07", "UM_08", "UM_09", "UM_10", "UM_11", "UM_12",
};
static_assert(std::size(kYearFieldNames) == static_cast<std::size_t>(YF::Count));

// Compares two index expressions ignoring ASCII case and blanks, so "GRUPA + DTOS(data)" and
// "grupa+DTOS(DATA)" are equal. The arguments are copies, so they can be normalised in place.
bool sameExpr(std::string a, std::string b) {
    auto low = [](std::string& s) {
        s = lowerAscii(s);
        s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    };
    low(a);
    low(b);
    return a == b;
}

// `st` in group order: its index on "grupa+DTOS(data)+STR(RECNO(),5)" when
// attached, else the same keys sorted in memory.  A move that fails ends the
// walk; failure() then says why (a statement must not end short unnoticed).
class GroupOrder {
public:
    // The first index whose expression matches becomes the order. Its setOrder status is kept in
    // failure_, so a failed setOrder makes first() return false before any move.
    explicit GroupOrder(Table& st) : st_(st) {
        for (int n = 1; n <= st.indexCount(); ++n)
            if (sameExpr(st.indexExpr(n), kKeyStByGroup)) {
                failure_ = st.setOrder(n);
                indexed_ = true;
                return;
            }
        // Fallback: in natural order (0), collect each record's key with its record number.
        // Sorting the pairs orders them by key, then by record number. Deleted records are
        // collected too and are skipped later by at().
        std::vector<std::pair<std::string, uint32_t>> keys;
        Status s = st.setOrder(0);
        // The loop stops at the first failing move and keeps that status. The keys gathered so far
        // are still sorted, but first() refuses to walk because failure_ is not ok.
        for (s = s.ok() ? st.goTop() : s; s.ok() && !st.eof(); s = st.skip(1))
            keys.emplace_back(st.evalKey(kKeyStByGroup), st.recno());
        failure_ = s;
        std::sort(keys.begin(), keys.end());
        for (const auto& k : keys) recs_.push_back(k.second);
    }
    // Returns false without moving when construction failed. In memory, the walk restarts at the
    // first collected record.
    bool first() {
        if (!failure_.ok()) return false;
        if (indexed_) return moved(st_.goTop());
        pos_ = 0;
        return at();
    }
    // Has no failure check of its own: each indexed move goes through moved(), and the memory walk
    // through at().
    bool next() {
        if (indexed_) return moved(st_.skip(1));
        ++pos_;
        return at();
    }
    const Status& failure() const { return failure_; }

private:
    // Returns false both at end of table and on a failed move; failure() tells the two apart.
    bool moved(const Status& s) {
        failure_ = s;
        return s.ok() && !st_.eof();
    }
    // Skips deleted records by advancing pos_. A failing go() ends the walk with pos_ left on the
    // entry that failed.
    bool at() {
        for (; pos_ < recs_.size(); ++pos_) {
            if (Status s = st_.go(recs_[pos_]); !s.ok()) {
                failure_ = s;
                return false;
            }
            if (!st_.deleted()) return true;
        }
        return false;
    }
    Table& st_;
    bool indexed_ = false;
    std::vector<uint32_t> recs_;
    std::size_t pos_ = 0;
    Status failure_;
};

// The year tables stand in their "indeks+rok" order for the seeks.
Status yearOrder(Table* t, const char* name) {
    // A table that is not open, or one with no matching index, gives NotFound, so seeks never run
    // against an unsuitable order.
    if (!t) return Status::NotFound(std::string(name) + " nie jest otwarta");
    for (int n = 1; n <= t->indexCount(); ++n)
        if (sameExpr(t->indexExpr(n), kKeyYear)) return t->setOrder(n);
    return Status::NotFound(std::string(name) + " bez indeksu indeks+rok");
}

}  // namespace

// Keeps a pointer to `t`, so the table must outlive this record. A field the table lacks gets a
// negative index, which num() and date() turn into a default value.
void YearRecord::bind(const Table& t) {
    t_ = &t;
    for (int i = 0; i < static_cast<int>(YF::Count); ++i) idx_[static_cast<std::size_t>(i)] = t.fieldIndex(kYearFieldNames[i]);
}

Decimal YearRecord::num(YF f) const {
    const int i = idx_[static_cast<int>(f)];
    return i < 0 ? Decimal() : t_->numAt(i);
}

Date YearRecord::date(YF f) const {
    const int i = idx_[static_cast<int>(f)];
    return i < 0 ? Date() : t_->dateAt(i);
}

// Months past 12 are ignored and m <= 0 gives zero. For example, m = 3 sums UM_01 + UM_02 + UM_03.
Decimal YearRecord::monthsTo(int m) const {
    Decimal sum;
    for (int k = 1; k <= m && k <= 12; ++k) sum += month(k);
    return sum;
}

int yearAreaFor(App& app, const Table& st, bool taxView) {
    // The book view always reads ROK. The tax view reads ROK_P only for an asset with a separate
    // tax schedule.
    if (!taxView) return area::ROK;
    return hasSeparateTaxSchedule(st, app.dataDir) ? area::ROK_P : area::ROK;
}

Status scanAssets(App& app, const ReportParams& p, const ScanRules& rules, ScanBody& body, std::string& lastGroup) {
    WorkAreas& areas = app.areas;
    // Set first, so an early error or an empty selection leaves 8 blanks.
    lastGroup = std::string(8, ' ');
    Table* st = areas.at(area::ST);
    if (!st) return Status::NotFound("st nie jest otwarta");
    const bool taxView = app.state.AMOR_KP == "P";

    AreaGuard guard(areas);
    RelationPause pause(areas, area::ST);
    Table* book = areas.at(area::ROK);
    Table* tax = areas.at(area::ROK_P);
    // The tax table needs its order only in the tax view; in the book view it may be closed.
    if (Status s = yearOrder(book, "st_ROK"); !s.ok()) return s;
    if (taxView)
        if (Status s = yearOrder(tax, "st_ROK_p"); !s.ok()) return s;
    YearRecord bookRec, taxRec;
    bookRec.bind(*book);
    // taxRec stays unbound when the tax table is closed. It is read only when useTax is true,
    // which needs taxView, and in that view yearOrder has already required the table.
    if (tax) taxRec.bind(*tax);
    areas.select(area::ST);

    // The marker file of the separate-tax-schedule test, looked up once.
    std::optional<bool> wrzos;
    // Looks the marker file up on the first call only; every later call returns that cached answer
    // whatever name it is given.
    auto marker = [&](std::string_view name) {
        if (!wrzos) wrzos = markerFileExists(app.dataDir, name);
        return *wrzos;
    };

    const int fIndeks = st->fieldIndex("INDEKS"), fGrupa = st->fieldIndex("GRUPA"), fData = st->fieldIndex("DATA"),
              fDataLt = st->fieldIndex("DATA_LT"), fDzial = st->fieldIndex("DZIAL");
    const bool accounts = st->hasField("WN_000");
    const Date yearStart = Date::of(yearOf(p), 1, 1);
    const Date monthEndOfStatement = statementMonthEnd(p);
    // Right-trimmed so a blank-padded parameter still acts as a prefix: "AB      " becomes "AB",
    // which matches INDEKS "AB123".
    const std::string prefix = rtrim(p.MM_INDEKS);
    const bool byGroup = !isBlank(p.MM_GRUPA), byDept = !isBlank(p.MM_DZIAL) && fDzial >= 0;
    const std::string group = fit(p.MM_GRUPA, 8), dept = fit(p.MM_DZIAL, 8);

    GroupOrder order(*st);
    std::string prev(8, ' ');
    std::string key;
    for (bool more = order.first(); more; more = order.next()) {
        if (accounts && !FILTR_WAR(app.state, *st)) continue;
        const Date data = st->dateAt(fData);
        // An empty acceptance date always passes this test.
        if (!data.empty() && data > rules.cutoff) continue;
        const Date lt = st->dateAt(fDataLt);
        if (!lt.empty()) {
            // With the month rule and statement month 5, an asset liquidated in month 5 is kept
            // (its month end equals the statement's) and one liquidated in month 4 is passed over.
            // Otherwise only a liquidation before the year's start passes the asset over.
            if (rules.liquidatedInMonthKept ? monthEnd(lt.y, lt.m) < monthEndOfStatement : lt < yearStart) continue;
        }
        if (rules.extraTest && !rules.extraTest(*st)) continue;
        const std::string_view indeks = st->raw(fIndeks);
        // When INDEKS is shorter than the prefix, substr returns all of INDEKS, which cannot equal
        // the longer prefix, so the asset is passed over.
        if (!prefix.empty() && indeks.substr(0, prefix.size()) != prefix) continue;
        if (byGroup && st->raw(fGrupa) != group) continue;
        if (byDept && st->raw(fDzial) != dept) continue;

        const bool useTax = taxView && hasSeparateTaxSchedule(*st, marker);
        Table& years = useTax ? *tax : *book;
        key.assign(indeks);
        key += p.MM_ROK;
        const Seek sought = years.seek(key);
        // A failed seek ends the scan at once with the seek's status; lastGroup keeps its blanks.
        if (sought.failed()) return sought.status();
        const bool found = sought.found();
        if (!found && !rules.keepWithoutYear) continue;
        // yearTest is applied only to a found record, so it never sees a missing year.
        if (found && rules.yearTest && !rules.yearTest(useTax ? taxRec : bookRec)) continue;

        const std::string grp(st->raw(fGrupa));
        // Tested before prev is updated. For the first asset prev is blank, and a body whose sums
        // start at zero writes no subtotal for that blank group.
        if (grp != prev && body.groupHasSums()) body.groupSubtotal(prev);
        prev = grp;
        body.asset(*st, found ? (useTax ? &taxRec : &bookRec) : nullptr);
    }
    // A failed move of the walk becomes the scan's result, and lastGroup keeps its blanks.
    if (!order.failure().ok()) return order.failure();
    lastGroup = prev;
    return Status::Ok();
}


// body.end and the closing lines run only when the scan succeeded; on an error nothing further is
// written.
Status scanBody(App& app, const ReportParams& p, const ScanRules& rules, ScanBody& body, PrintSink& out) {
    std::string last;
    if (Status s = scanAssets(app, p, rules, body, last); !s.ok()) return s;
    body.end(last);
    out.newLine("");
    out.newLine("");
    endMarker(out);
    return Status::Ok();
}

}  // namespace st::reports
