// The depreciation engine: book depreciation (JEDEN_ST), tax depreciation
// (JEDEN_ST_P), the start-up recalculation pass (INIT_ROK), the closing of a
// liquidated asset's years (ST_LIKWIDACJA, ST_L_POD) and the test that decides
// whether an asset keeps its own tax year records.
//
// Everything works on the register's work areas: the asset table `st` in area
// 11 (its current record is the asset), the book year table `st_ROK` in area
// 12 and the tax year table `st_ROK_p` in area 22, both in their "indeks+rok"
// order.  Every routine puts the caller's selected area, orders and records
// back when it ends.  Nothing here draws on the screen or asks anything:
// records that cannot be locked in time are silently left as they were.
// A failure of the files (a write, a read, a damaged index, a look-up that
// could not be made) is another matter: the first one is kept in
// EngineContext::failure and every routine stops there, leaving each record
// either as it was or completely written; nothing is appended on a guess.
//
// Amounts are exact decimals; every value is stored through the table layer,
// which formats it to the field's width and decimals.  A field is written
// only when its stored text changes, so a second run over unchanged data
// leaves every byte of the tables as it was.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "base/date.h"
#include "base/decimal.h"
#include "base/status.h"

namespace st {

class Table;
class WorkAreas;

// What one run did (for the batch command and the benchmark).
struct EngineStats {
    long assetsComputed = 0;     // JEDEN_ST runs over an asset with a date
    long bookYearsCreated = 0;   // records appended to st_ROK
    long taxYearsCreated = 0;    // records appended to st_ROK_p
    long emptyCardsDeleted = 0;  // INIT_ROK: cards without index and date
    long locksMissed = 0;        // record locks or appends not had in time (held by another user)
    long blankYearsDeleted = 0;  // INIT_ROK: year records without index and year
    long errors = 0;             // failures of the files met (the first one stops the run)
};

// Everything the engine needs from its surroundings, given explicitly.
struct EngineContext {
    WorkAreas& areas;
    Date today;            // the current year is today's year
    std::string dataDir;   // where the marker files are looked for

    // REC_LOCK(seconds) and ADD_REC(seconds) on a table's current record:
    // Busy when another user kept the lock the whole allowance.
    std::function<Status(Table&, int seconds)> recLock;
    std::function<Status(Table&, int seconds)> addRec;
    // Existence of a marker file in the data directory, without regard to case.
    std::function<bool(std::string_view name)> markerExists;

    // The caller's opening has just checked both year tables' indexes against
    // their records (OpenResult::indexesChecked): the start-up pass need not
    // walk them once more before it relies on them.
    bool yearIndexesChecked = false;

    EngineStats stats;
    // The first failure of the files; once set, the engine does nothing more.
    Status failure;
};

// A context with today's date from the clock, the table layer's REC_LOCK and
// ADD_REC with their real waits, and marker files looked up in `dataDir`.
EngineContext makeEngineContext(WorkAreas& areas, std::string dataDir);

// The mode text of the start-up pass: keep the stored months of existing years.
inline constexpr std::string_view NIE_MIESZAJ = "NIE MIESZAJ";

// Book depreciation of the current asset of `st` for every year from its
// acquisition to the current year, into st_ROK and the asset's totals.
// `mode` empty: full mode (after a save in a form); NIE_MIESZAJ: keep-existing
// mode (start-up pass).  Always true.
bool JEDEN_ST(EngineContext& ctx, std::string_view mode = {});  // false when it failed

// Tax depreciation of the current asset into st_ROK_p; removes the asset's tax
// year records when it has no separate tax schedule.  Always true.
bool JEDEN_ST_P(EngineContext& ctx);

// The start-up pass: every card of `st` in the active order, empty cards
// deleted, JEDEN_ST in keep-existing mode (full mode for the first asset while
// the marker file "UZGODNIJ.ST" exists, which is then removed) and JEDEN_ST_P.
// Blank year records (no index, no year: an append that never got its
// fields) are deleted first.  The pass refuses to start unless both year
// tables have their index attached and sound, and stops at the first failure
// (ctx.failure).  `progress`, when given, is called now and then with the
// number of cards done and the number of cards.  True unless it failed.
bool INIT_ROK(EngineContext& ctx, const std::function<void(long done, long total)>& progress = {});

// Closes the book and tax years of the current asset at its liquidation date
// (DATA_LT); nothing when the date is empty.  Always true.
bool ST_LIKWIDACJA(EngineContext& ctx);
// The tax half of the liquidation, on st_ROK_p only; leaves area 22 selected.
bool ST_L_POD(EngineContext& ctx);

// The separate-tax-schedule test for the current record of `st`: tax base 0
// or more, tax rate above 0 (or 0 with the marker file "WRZOS.TXT"), and a tax
// base or rate differing from the book ones or the account fields present.
// Views and statements use it to choose st_ROK_p over st_ROK in the tax view.
bool hasSeparateTaxSchedule(const Table& st, const std::function<bool(std::string_view)>& markerExists);
bool hasSeparateTaxSchedule(const Table& st, const std::string& dataDir);

// What a form says when the computation after a save stopped at a failure
// of the files; the reason follows.
inline constexpr const char* kEngineFailed = "Przeliczenie amortyzacji przerwane;(błąd zapisu lub odczytu danych).;;";

// What the start-up pass says at its end when the files failed during it:
// how many failures it met, then the reason of the first, which stopped it.
std::string passFailureText(const EngineContext& ctx);

// Marker-file lookup in a directory without regard to case (the FILE_X test).
bool markerFileExists(const std::string& dataDir, std::string_view name);

}  // namespace st
