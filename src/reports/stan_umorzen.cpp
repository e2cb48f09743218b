// STAN_UMORZEN: the accumulated depreciation at the end of a month, 113
// characters wide.  Per asset the depreciation of the month, from January to
// the month, and the accumulated depreciation at the month's end; group
// lines and totals.  An asset liquidated in the statement's month is still
// listed (with 0 accumulated), and an asset without a year record is listed
// with its accumulated depreciation as the asset card records it.
#include <array>
#include <string>

#include "context/app.h"
#include "context/state.h"
#include "print/sink.h"
#include "reports/frame.h"
#include "reports/scan.h"
#include "reports/statements.h"
#include "store/table.h"

namespace st {

namespace {

using namespace reports;

// All five lines head the statement, and the last one is written again before the grand total.
const char* const kHeading[5] = {
    "===|========|========|==========|==============================|======|=========================================|",
    "   |        |        |          |                              |      |                UMORZENIA                |",
    " Lp|GRUPA   |INDEKS  |DATA prz. |NAZWA                         |STAWKA|-------------|-------------|-------------|",
    "   |        |        |          |                              |amort.|  ZA MIESIAC | NARAST.wROKU| STAN UMORZEN|",
    "===|========|========|==========|==============================|======|=============|=============|=============|",
};
const char* const kSeparator =
    "---|--------|--------|----------|------------------------------|------|-------------|-------------|-------------|";

// Format masks passed to the line builders; the sums mask has one digit more than the asset mask.
constexpr const char* kAsset = "999999999.99";
constexpr const char* kSum = "9999999999.99";

class Statement3 : public ScanBody {
public:
    // full_ is false for the group-summary run: asset lines, separators and blank lines are left
    // out, but group lines and totals are still written.
    Statement3(App& app, const ReportParams& p, PrintSink& out)
        : app_(app), out_(out), full_(!p.groupSummary), month_(monthOf(p)), monthEnd_(statementMonthEnd(p)) {}

    // A group whose three sums are all zero gets no subtotal of its own.
    bool groupHasSums() const override { return sums_.groupAny({0, 1, 2}); }

    void groupSubtotal(const std::string& group) override {
        groupLine(group);
        sums_.clearGroup();
    }

    void asset(const Table& st, const YearRecord* y) override {
        ++lp_;
        Decimal monthly, cumulative, state;
        const Date lt = st.date("DATA_LT");
        // The scan has already passed over liquidations in earlier months, so a true value here
        // means liquidated within the statement's month.
        const bool liquidated = !lt.empty() && lt <= monthEnd_;
        if (y) {
            // For month 3: monthly = UM_03, cumulative = UM_01 + UM_02 + UM_03, and state = UM_BO
            // + cumulative (0 when liquidated).
            monthly = y->month(month_);
            cumulative = y->monthsTo(month_);
            state = liquidated ? Decimal() : y->num(YF::UM_BO) + cumulative;
        } else {
            // With no year record, monthly and cumulative stay zero and the state comes from the
            // card's WARTOSC_UM.
            state = liquidated ? Decimal() : st.num("WARTOSC_UM");
        }
        if (full_)
            out_.newLine(noteAssetLine(lp_, st, y ? y->num(YF::AMO) : st.num("AMO"), {monthly, cumulative, state}, kAsset));
        sums_.add(0, monthly);
        sums_.add(1, cumulative);
        sums_.add(2, state);
    }

    void groupLine(const std::string& group) {
        if (full_) out_.newLine(kSeparator);
        const auto& g = sums_.group;
        out_.newLine(noteGroupLine(app_, group, {g[0], g[1], g[2]}, kSum));
        if (full_) out_.newLine("");
    }

    // The last group's line is written even when its sums are all zero, unlike the subtotals at a
    // group change.
    void end(const std::string& lastGroup) override {
        groupLine(lastGroup);
        out_.newLine(kHeading[4]);
        const auto& g = sums_.grand;
        out_.newLine(noteTotalLine({g[0], g[1], g[2]}, kSum));
    }

private:
    App& app_;
    PrintSink& out_;
    bool full_;
    int month_;
    Date monthEnd_;
    long lp_ = 0;
    Sums<3> sums_;
};

}  // namespace

Status STAN_UMORZEN(App& app, const ReportParams& p, PrintSink& out) {
    frameHead(app, p, out, 50);
    out.newLine("");
    out.newLine("Stan umorzen na koniec " + p.MM_MM + "." + p.MM_ROK);
    out.newLine(std::string(30, '-'));
    if (app.state.AMOR_KP == "P") out.newLine("Amortyzacja podatkowa");
    out.newLine("");
    out.newLine("");
    out.newLine(std::string(35, ' ') + "STAN UMORZEN  " + p.MM_MM + "." + p.MM_ROK);
    out.newLine(std::string(35, ' ') + std::string(21, '='));
    out.newLine("");
    selectionAndFilter(app, p, out);
    for (const char* h : kHeading) out.newLine(h);
    if (!p.groupSummary) out.newLine("");

    Statement3 body(app, p, out);
    ScanRules rules;
    // The cut-off is the statement month's end, so assets accepted after that month are passed
    // over.
    rules.cutoff = statementMonthEnd(p);
    rules.liquidatedInMonthKept = true;
    rules.keepWithoutYear = true;
    return scanBody(app, p, rules, body, out);
}

}  // namespace st
