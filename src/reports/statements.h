// The seven statements of the report menu and the statement procedures by
// name.
//
// A statement procedure writes one run of a statement into a print sink: the
// full run, or the group-summary run when ReportParams::groupSummary is set
// (the optional argument "tylko_GRUPY" of the procedures).  It reads the
// register through the run's work areas (`st` in area 11, the year tables in
// areas 12 and 22) and the program-wide state (book or tax view AMOR_KP,
// printer M_DRUKARKA, the account filter), and leaves every area, order and
// record as it found them.  A register it cannot read (a table not open, a
// year table without its index) is an error and the run stops there.
#pragma once
#include <string_view>

#include "base/status.h"
#include "reports/params.h"

namespace st {

struct App;
class PrintSink;

using StatementFn = Status (*)(App& app, const ReportParams& p, PrintSink& out);

// The statement procedures built so far.
Status TABELA_AMO(App& app, const ReportParams& p, PrintSink& out);    // 1
Status NOTA_KS(App& app, const ReportParams& p, PrintSink& out);       // 2
// The posting order of the month (2, third run) and whether its collective
// table exists.
Status NK_ZBIORCZO(App& app, const ReportParams& p, PrintSink& out);
bool postingOrderExists(const ReportParams& p);
Status STAN_UMORZEN(App& app, const ReportParams& p, PrintSink& out);  // 3
// The asset is the current record of `st` (see positionHistoryAsset).
Status HISTORIA_AMO(App& app, const ReportParams& p, PrintSink& out);  // 4
Status WARTOSC_ST(App& app, const ReportParams& p, PrintSink& out);    // 5
Status WARTOSCST2(App& app, const ReportParams& p, PrintSink& out);    // 6
Status KSIEGAINWENTARZOWA(App& app, const ReportParams& p, PrintSink& out);  // 7

// One choice of the report menu.
struct StatementInfo {
    int number;                  // 1..7, the menu's numbering
    const char* procedure;       // the statement procedure's name
    const char* pagesTitle;      // the title its page settings are kept under
    bool groupSummaryFirst;      // run as a group summary, then in full
    StatementFn run;             // the statement procedure
    // A further run after the full one (the posting order of the note), made
    // when `followUpWanted` says so; both null when there is none.
    StatementFn followUp = nullptr;
    bool (*followUpWanted)(const ReportParams& p) = nullptr;
    const char* followUpProcedure = nullptr;
};

// The menu's choice `number` (1..7); null for any other number.
const StatementInfo* statementInfo(int number);

// A statement procedure by its name ("TABELA_AMO", ...); null when there is
// no such procedure.  The viewer looks procedures up here.
StatementFn findProcedure(std::string_view name);

}  // namespace st
