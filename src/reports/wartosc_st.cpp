// WARTOSC_ST and WARTOSCST2: the value of the fixed assets at the end of a
// month.  Statement (1), 152 characters wide, shows the nine month-end
// amounts of each asset and settles a liquidation (gross value and
// accumulated depreciation end at 0, the decreases carry them); statement
// (2), 122 characters wide, shows only the gross value, the accumulated
// depreciation and the net value, unadjusted.  Both share one course: title,
// heading, the scan with group lines, the total and the "#" line.
#include <array>
#include <string>

#include "context/app.h"
#include "context/state.h"
#include "print/sink.h"
#include "reports/frame.h"
#include "reports/scan.h"
#include "reports/statements.h"
#include "reports/values.h"
#include "store/table.h"

namespace st {

namespace {

using namespace reports;

// Asset amounts take ten characters after a "|", and totals take eleven with no "|". Both
// therefore fill the same eleven-character columns of the heading.
constexpr const char* kAsset = "@Z 9999999.99";
constexpr const char* kSum = "@Z 99999999.99";

using Nine = std::array<Decimal, 9>;
// Indexes into columns(), named for the four columns whose group sums are consulted and for the
// gross and accumulated values that statement (2) shows.
enum : std::size_t { GrossOpening = 0, Gross = 3, OfYear = 7, Accumulated = 8 };

// What tells the two statements apart.
struct Layout {
    const char* titleTag;       // "     (1)"
    const char* heading[5];     // the last one is also the "=" line
    const char* separator;
    const char* hashLine;
    bool settleLiquidation;
    // 52 in (1) and 55 in (2): the width of the heading's first part, up to and including its "|",
    // before the first amount column.
    std::size_t headWidth;      // width of the text before the amounts
    std::size_t groupNameWidth;
    // Both get all nine values; each statement's function picks the columns it shows.
    std::string (*assetAmounts)(const Nine& v);
    std::string (*sumAmounts)(const Nine& s);
};

std::string nineAsset(const Nine& v) {
    std::string s;
    for (const Decimal& d : v) s += "|" + T(d, kAsset);
    return s + "|";
}

std::string nineSums(const Nine& v) {
    std::string s;
    for (const Decimal& d : v) s += T(d, kSum);
    return s;
}

// Statement (2) shows gross, accumulated and net (gross minus accumulated), each padded with ten
// blanks to fill a 21-character column plus its "|".
std::string threeAsset(const Nine& v) {
    const std::string blanks(10, ' ');
    return "|" + blanks + T(v[Gross], kAsset) + " |" + blanks + T(v[Accumulated], kAsset) + " |" + blanks +
           T(v[Gross] - v[Accumulated], kAsset) + " |";
}

// The same three values for a total row: ten blanks, the eleven-character sum and one blank make
// the same 22 characters as an asset cell.
std::string threeSums(const Nine& v) {
    const std::string blanks(10, ' ');
    return blanks + T(v[Gross], kSum) + " " + blanks + T(v[Accumulated], kSum) + " " + blanks +
           T(v[Gross] - v[Accumulated], kSum);
}

const Layout kValue1{
    "     (1)",
    {"====================================================|===========================================|======================================================|",
     "                                                    |            Wartosc inwentarzowa           |                      Umorzenia                       |",
     " Lp INDEKS    NAZWA SRODKA TRWALEGO           STAWKA|----------|----------|----------|----------|----------|----------|----------|----------|----------|",
     "                                              amort.|     BO   | Zwieksz. | Zmniejsz.|     BZ   |     BO   | Zwieksz. | Zmniejsz.|War.um.ro.|     BZ   |",
     "====================================================|==========|==========|==========|==========|==========|==========|==========|==========|==========|"},
    "----------------------------------------------------|----------|----------|----------|----------|----------|----------|----------|----------|----------|",
    "####################################################|##########|##########|##########|##########|##########|##########|##########|##########|##########|",
    true,
    52,
    36,
    &nineAsset,
    &nineSums,
};

const Layout kValue2{
    "     (2)",
    {"=======================================================|=====================|=====================|=====================|",
     "                                                       |                     |                     |                     |",
     " Lp INDEKS    NAZWA SRODKA TRWALEGO              STAWKA| Wartosc inwentarzowa|     Umorzenia       |    Wartosc netto    |",
     "                                                 amort.|                     |                     |                     |",
     "=======================================================|=====================|=====================|=====================|"},
    "-------------------------------------------------------|---------------------|---------------------|---------------------|",
    "#######################################################|#####################|#####################|#####################|",
    false,
    55,
    39,
    &threeAsset,
    &threeSums,
};

class ValueStatement : public ScanBody {
public:
    ValueStatement(App& app, const ReportParams& p, PrintSink& out, const Layout& l)
        : app_(app), out_(out), l_(l), full_(!p.groupSummary), month_(monthOf(p)), monthEnd_(statementMonthEnd(p)) {}

    // Only four of the nine group sums (gross opening, gross, of the year, accumulated) are
    // checked through groupAny.
    bool groupHasSums() const override { return sums_.groupAny({GrossOpening, Gross, OfYear, Accumulated}); }

    // The group summary prints only the group line. The full run frames it with the separator
    // above and the "=" line below. The group sums are cleared afterwards, so the next group
    // starts from zero.
    void groupSubtotal(const std::string& group) override {
        if (full_) out_.newLine(l_.separator);
        groupLine(group);
        if (full_) out_.newLine(l_.heading[4]);
        sums_.clearGroup();
    }

    void asset(const Table& st, const YearRecord* y) override {
        ++lp_;
        // month_ limits the months counted as "of the year", and monthEnd_ limits the dated
        // movements.
        MonthEndValues v = monthEndValues(*y, monthEnd_, month_);
        const Date lt = st.date("DATA_LT");
        // Only statement (1) settles, and only for an asset whose DATA_LT is set and is on or
        // before the month end.
        if (l_.settleLiquidation && !lt.empty() && lt <= monthEnd_) settleLiquidation(v);
        const Nine nine = v.columns();
        if (full_) {
            // Between the name and the rate: two blanks in (1), five in (2).
            const std::string gap(l_.headWidth - 3 - 1 - 8 - 2 - 30 - 6, ' ');
            out_.newLine(STR(lp_, 3) + " " + st.str("INDEKS") + "  " + st.str("NAZWA") + gap +
                         rateOfTable(y->num(YF::AMO)) + l_.assetAmounts(nine));
        }
        // Sums are added in both runs, so the group summary's totals equal those of the full run.
        for (std::size_t i = 0; i < 9; ++i) sums_.add(i, nine[i]);
    }

    // The last group's line is printed here. The "=" line, the grand total and the "#" line follow
    // in both runs.
    void end(const std::string& lastGroup) override {
        if (full_) out_.newLine(l_.separator);
        groupLine(lastGroup);
        out_.newLine(l_.heading[4]);
        out_.newLine(fit("    RAZEM   ", l_.headWidth) + l_.sumAmounts(sums_.grand));
        out_.newLine(l_.hashLine);
    }

private:
    void groupLine(const std::string& group) {
        // The first three characters of the group code, then its name fitted to groupNameWidth (36
        // or 39), then the group sums in the statement's format.
        out_.newLine("    RAZEM gr." + group.substr(0, 3) + NAZWA_GR(app_, group, static_cast<int>(l_.groupNameWidth)) +
                     l_.sumAmounts(sums_.group));
    }

    App& app_;
    PrintSink& out_;
    const Layout& l_;
    bool full_;
    int month_;
    Date monthEnd_;
    long lp_ = 0;
    Sums<9> sums_;
};

Status valueStatement(App& app, const ReportParams& p, PrintSink& out, const Layout& layout) {
    frameHead(app, p, out, 60);
    out.newLine("");
    out.newLine("WARTOSC SRODKOW TRWALYCH NA KONIEC " + p.MM_MM + "." + p.MM_ROK + layout.titleTag);
    // A line under the title marks tax depreciation when AMOR_KP is "P".
    if (app.state.AMOR_KP == "P") out.newLine("Amortyzacja podatkowa");
    selectionAndFilter(app, p, out);
    for (const char* h : layout.heading) out.newLine(h);

    ValueStatement body(app, p, out, layout);
    ScanRules rules;
    // The scan rules get the same month end that ValueStatement uses for the dated movements.
    rules.cutoff = statementMonthEnd(p);
    return scanBody(app, p, rules, body, out);
}

}  // namespace

// The two statements differ only in the Layout passed.
Status WARTOSC_ST(App& app, const ReportParams& p, PrintSink& out) { return valueStatement(app, p, out, kValue1); }
Status WARTOSCST2(App& app, const ReportParams& p, PrintSink& out) { return valueStatement(app, p, out, kValue2); }

}  // namespace st
