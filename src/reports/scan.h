// The record scan shared by the statements (all but the depreciation
// history): the asset table in group order, the selection tests, the book or
// tax year record of each asset, and the group-change rule.
//
// Order: `st` by "grupa+DTOS(data)+STR(RECNO(),5)" (group, acceptance date,
// record number), deleted records unseen.  When the table stands without that
// index file, the same order is made in memory.
//
// An asset is passed over when any test fails, in this order:
//   1. account filter (FILTR_WAR), in a register with account fields;
//   2. acceptance date: a filled DATA must not be later than the cut-off;
//   3. liquidation date: a filled DATA_LT must not be before 1 January of the
//      year (or, for the accumulated-depreciation statement, must not fall in
//      a month before the statement's month);
//   4. index: INDEKS begins with the right-trimmed MM_INDEKS, when given;
//   5. group: GRUPA equals MM_GRUPA (all 8 characters), when given;
//   6. department: DZIAL equals MM_DZIAL, when given and `st` has DZIAL;
//   and, after the liquidation test, a statement's own extra test.
// The year table: `st_ROK` in the book view; in the tax view `st_ROK_p` for
// an asset with a separate tax schedule and `st_ROK` for the others.  The
// year record is INDEKS + MM_ROK; an asset without one is passed over unless
// the statement keeps such assets.
//
// Group change: when an asset's group differs from the previous one and the
// statement's tested group sums are not all zero, the statement writes the
// subtotal of the previous group and clears its group sums.  The previous
// group then becomes the asset's group in any case, so a group whose tested
// sums are zero gets no subtotal of its own: its lines run on into the next
// group, whose subtotal carries both.  The subtotal of the last group and the
// totals are the statement's to write after the scan.
//
// Everything the scan moves (areas, orders, records, the relation of `st`)
// stands as before when it returns.
#pragma once
#include <array>
#include <functional>
#include <initializer_list>
#include <string>

#include "base/date.h"
#include "base/decimal.h"
#include "base/status.h"
#include "reports/params.h"

namespace st {

struct App;
class PrintSink;
class Table;

namespace reports {

// Fields of a year record, read by position.
enum class YF {
    AMO, WI_BO, WI_ZW, WI_ZW_DATA, WI_ZW2, WI_ZW2_DAT, WI_ZM, WI_ZM_DATA, WI_BZ,
    UM_BO, UM_ZW, UM_ZW_DATA, UM_ZM, UM_ZM_DATA, UM_RO, UM_BZ,
    UM_01, UM_02, UM_03, UM_04, UM_05, UM_06, UM_07, UM_08, UM_09, UM_10, UM_11, UM_12,
    Count
};

// One year record: the fields of its table looked up once per table.  A
// field the table lacks reads as 0 / empty (has() tells).
class YearRecord {
public:
    void bind(const Table& t);
    bool has(YF f) const { return idx_[static_cast<int>(f)] >= 0; }
    Decimal num(YF f) const;
    Date date(YF f) const;
    // UM_01 .. UM_12 (month 1..12).
    Decimal month(int m) const { return num(static_cast<YF>(static_cast<int>(YF::UM_01) + m - 1)); }
    // The sum of UM_01 up to month m.
    Decimal monthsTo(int m) const;
    const Table* table() const { return t_; }

private:
    const Table* t_ = nullptr;
    std::array<int, static_cast<int>(YF::Count)> idx_{};
};

// What one statement does with the scan.
struct ScanRules {
    Date cutoff;                          // acceptance cut-off
    bool liquidatedInMonthKept = false;   // statement 3's liquidation test
    bool keepWithoutYear = false;         // statement 3 keeps assets without a year record
    std::function<bool(const Table& st)> extraTest;  // after the liquidation test
    // After the year record is found, before the group change: false passes
    // the asset over (the note skips assets without depreciation).
    std::function<bool(const YearRecord& year)> yearTest;
};

class ScanBody {
public:
    virtual ~ScanBody() = default;
    // Whether any of the tested group sums is not zero.
    virtual bool groupHasSums() const = 0;
    // Writes the subtotal of `group` and clears the group sums.
    virtual void groupSubtotal(const std::string& group) = 0;
    // One selected asset (the current record of `st`); `year` is null for an
    // asset without a year record (only when the rules keep such assets).
    virtual void asset(const Table& st, const YearRecord* year) = 0;
    // After the last asset: the subtotal of the last group and the totals.
    virtual void end(const std::string& lastGroup) = 0;
};

// Accumulators of a statement: group sums cleared at every subtotal, grand
// sums never.
template <std::size_t N>
struct Sums {
    std::array<Decimal, N> group{}, grand{};
    void add(std::size_t i, Decimal v) {
        group[i] += v;
        grand[i] += v;
    }
    void clearGroup() { group = {}; }
    // Whether any of the named group sums is not zero (the group-change test).
    bool groupAny(std::initializer_list<std::size_t> which) const {
        for (std::size_t i : which)
            if (!group[i].isZero()) return true;
        return false;
    }
};

// Runs the scan; `lastGroup` receives the previous group at the end (8 blanks
// when no asset was selected).  An error when `st` or a year table is not open.
Status scanAssets(App& app, const ReportParams& p, const ScanRules& rules, ScanBody& body, std::string& lastGroup);

// The body of a statement: the scan, the statement's end (last subtotal and
// totals), two empty lines and the end marker.
Status scanBody(App& app, const ReportParams& p, const ScanRules& rules, ScanBody& body, PrintSink& out);

// The year table of the current asset of `st` in the view in force: area 12
// or 22.  `taxView` is AMOR_KP "P".
int yearAreaFor(App& app, const Table& st, bool taxView);

}  // namespace reports
}  // namespace st
