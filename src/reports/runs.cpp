/*
 * Sets up and drives the runs of a report-menu choice. runStatement and runChoice both set
 * groupSummary and clear ZROB_DBF for a group-summary run, so only full runs write the inventory
 * table. runChoice gives each run its own copy of the parameters and carries each run's ZROB_DBF
 * answer back for the follow-up decision.
 */
#include "reports/runs.h"

#include "context/app.h"
#include "context/state.h"
#include "reports/frame.h"
#include "store/areas.h"
#include "store/layouts.h"
#include "store/table.h"

namespace st {

ReportParams initialParams(const ProgramState& s, int number, Date today) {
    ReportParams p;
    p.MM_ROK = s.M_ROK;
    // The working year is padded or cut to exactly four characters.
    p.MM_ROK.resize(4, ' ');
    // Choice number 4 starts at December; every other choice starts at January.
    p.MM_MM = number == 4 ? "12" : "01";
    p.MM_DATA = today;
    return p;
}

bool positionHistoryAsset(App& app, ReportParams& p) {
    Table* st = app.areas.at(area::ST);
    if (!st) return false;
    const int order = st->order();
    bool found = false;
    // The index is found by its key expression, not by its position among the indexes.
    for (int n = 1; n <= st->indexCount() && !found; ++n)
        if (st->indexExpr(n) == kKeyStByIndex)
            found = st->setOrder(n).ok() && st->seek(reports::fit(p.MM_INDEKS, 8)).found();
    if (found) p.MM_NAZWA = st->str("NAZWA");
    const uint32_t rec = st->recno();
    // The statement reads the asset it stands on: not back on it is not found.
    Status back = st->setOrder(order);
    if (found && back) back = st->go(rec);
    return found && back.ok();

}

Status runStatement(App& app, const StatementInfo& info, ReportParams p, bool groupSummary, PrintSink& out) {
    p.groupSummary = groupSummary;
    p.ZROB_DBF = !groupSummary;
    return info.run(app, p, out);
}

Status runChoice(App& app, const StatementInfo& info, const ReportParams& p, const Preview& preview) {
    auto once = [&](const char* procedure, StatementFn fn, bool groupSummary) {
        Status result;
        ReportParams q = p;
        q.groupSummary = groupSummary;
        q.ZROB_DBF = !groupSummary;
        preview(procedure, [&](PrintSink& out) { result = fn(app, q, out); });
        // ZROB_DBF is mutable, so each run's answer reaches the caller's const parameters, where
        // followUpWanted reads it.
        p.ZROB_DBF = q.ZROB_DBF;
        return result;
    };
    if (info.groupSummaryFirst)
        if (Status s = once(info.procedure, info.run, true); !s.ok()) return s;
    if (Status s = once(info.procedure, info.run, false); !s.ok()) return s;
    if (info.followUp && info.followUpWanted && info.followUpWanted(p))
        return once(info.followUpProcedure, info.followUp, false);
    return Status::Ok();
}

}  // namespace st
