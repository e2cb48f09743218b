// The runs of a report-menu choice: the initial parameters, one run of a
// statement into a sink, and the sequence of runs of a choice (group summary
// then full, and a follow-up where the choice has one), each handed to the
// preview.
#pragma once
#include <functional>
#include <string>

#include "base/date.h"
#include "base/status.h"
#include "reports/params.h"
#include "reports/statements.h"

namespace st {

struct App;
struct ProgramState;
class PrintSink;

// Writes one run into the sink it is given.
using PrintJob = std::function<void(PrintSink&)>;
// Runs a job and shows what it wrote: the viewer, or for now the station's
// print-job file.  `procedure` names the statement procedure of the job.
using Preview = std::function<void(const std::string& procedure, const PrintJob& job)>;

// The parameters a menu call starts with: the working year, month "01"
// ("12" for the depreciation history), no selections, printed today.
ReportParams initialParams(const ProgramState& s, int number, Date today);

// The depreciation history runs on the asset whose index was entered: found
// by the order on "indeks" (all 8 characters), it becomes the current record
// of `st` (in the order `st` had) and gives MM_NAZWA.  False when there is none.
bool positionHistoryAsset(App& app, ReportParams& p);

// One run of a choice into a sink: the group summary when `groupSummary`,
// else the full run.
Status runStatement(App& app, const StatementInfo& info, ReportParams p, bool groupSummary, PrintSink& out);

// Every run of a choice, each through the preview.  The first error met is
// returned (the runs after it are not made).
Status runChoice(App& app, const StatementInfo& info, const ReportParams& p, const Preview& preview);

}  // namespace st
