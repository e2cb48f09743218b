// TABELA_AMO: the yearly depreciation table, 155 characters wide (printed
// condensed).  Per asset three lines: the gross-value and accumulated-
// depreciation movements of the year with the rate, the acceptance date with
// the twelve monthly amounts, and a dashed line; group subtotals, the heading
// again before the grand totals.  Full run only.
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

const char* const kHeading[7] = {
    "=======================================================|===========================================|======================================================|",
    "                                                       |            Wartosc inwentarzowa           |                      Umorzenia                       |",
    " Lp INDEKS    NAZWA SRODKA TRWALEGO              STAWKA|----------|----------|----------|----------|----------|----------|----------|----------|----------|",
    "    DATA przyjecia                               amort.|     BO   | Zwieksz. | Zmniejsz.|     BZ   |     BO   | Zwieksz. | Zmniejsz.|War.um.ro.|     BZ   |",
    "----------------------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|",
    "    Umorzenie mies.   |     01   |     02   |     03   |     04   |     05   |     06   |     07   |     08   |     09   |     10   |     11   |     12   |",
    "======================|==========|==========|==========|==========|==========|==========|==========|==========|==========|==========|==========|==========|",
};
const char* const kAssetEnd =
    "----------------------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|";
const char* const kTotalEnd =
    "######################|##########|##########|##########|##########|##########|##########|##########|##########|##########|##########|##########|##########|";

// Format masks for T(); the sums mask has one integer digit more than the asset mask.
constexpr const char* kAsset = "@Z 9999999.99";
constexpr const char* kSum = "@Z 99999999.99";

// Sums 0..8: the nine value columns; 9..20: the months.
enum : std::size_t { GrossOpening = 0, GrossClosing = 3, OfYear = 7, AccClosing = 8, Month1 = 9 };

class Table1 : public ScanBody {
public:
    Table1(App& app, const ReportParams& p, PrintSink& out)
        : app_(app), out_(out), yearEnd_(Date::of(yearOf(p), 12, 31)) {}

    // Tests four columns: the gross opening and closing balances, UM_RO, and the accumulated
    // closing balance.
    bool groupHasSums() const override { return sums_.groupAny({GrossOpening, GrossClosing, OfYear, AccClosing}); }

    void groupSubtotal(const std::string& group) override {
        subtotal(group);
        out_.newLine(kHeading[6]);
        sums_.clearGroup();
    }

    // y is never null here: TABELA_AMO leaves keepWithoutYear false, so an asset without a year
    // record is passed over before this call.
    void asset(const Table& st, const YearRecord* y) override {
        ++lp_;
        // The increases column joins WI_ZW and WI_ZW2.
        std::array<Decimal, 9> v{y->num(YF::WI_BO), y->num(YF::WI_ZW) + y->num(YF::WI_ZW2), y->num(YF::WI_ZM),
                                 y->num(YF::WI_BZ), y->num(YF::UM_BO), y->num(YF::UM_ZW), y->num(YF::UM_ZM),
                                 y->num(YF::UM_RO), y->num(YF::UM_BZ)};
        const Date lt = st.date("DATA_LT");
        // The scan has already passed over liquidations before the year, so this catches
        // liquidations within the year. For example, WI_BZ 1000 and WI_ZM 200 print as decreases
        // of 1200 and a closing balance of 0.
        if (!lt.empty() && lt <= yearEnd_) {
            // Liquidated within the year: the closing balances go out as decreases.
            v[2] += v[3];
            v[3] = Decimal();
            v[6] += v[8];
            v[8] = Decimal();
        }
        std::string line = STR(lp_, 3) + " " + st.str("INDEKS") + "  " + st.str("NAZWA") + "     " +
                           rateOfTable(y->num(YF::AMO));
        for (const Decimal& d : v) line += "|" + T(d, kAsset);
        out_.newLine(line + "|");
        std::string months = "    " + st.date("DATA").dmy() + std::string(8, ' ');
        for (int m = 1; m <= 12; ++m) months += "|" + T(y->month(m), kAsset);
        out_.newLine(months + "|");
        out_.newLine(kAssetEnd);
        // The sums are added after the liquidation shift, so subtotals and totals match the
        // printed lines.
        for (std::size_t i = 0; i < 9; ++i) sums_.add(i, v[i]);
        // The monthly amounts are added unchanged, even for a liquidated asset.
        for (int m = 1; m <= 12; ++m) sums_.add(Month1 + static_cast<std::size_t>(m - 1), y->month(m));
    }

    // The subtotal of a group: two lines without separators.
    void subtotal(const std::string& group) {
        // Uses the first three characters of the group followed by its name from NAZWA_GR (width
        // 39).
        sumLines("    RAZEM gr." + group.substr(0, 3) + NAZWA_GR(app_, group, 39), sums_.group);
    }

    void end(const std::string& lastGroup) override {
        subtotal(lastGroup);
        out_.newLine("");
        for (const char* h : kHeading) out_.newLine(h);
        sumLines("    RAZEM    " + std::string(10, ' ') + " " + std::string(30, ' ') + " ", sums_.grand);
        out_.newLine(kTotalEnd);
    }

private:
    // Unlike asset lines, sum lines carry no separators; the second line is indented 22 blanks to
    // fall under the month columns.
    void sumLines(const std::string& head, const std::array<Decimal, 21>& s) {
        std::string line = head;
        for (std::size_t i = 0; i < 9; ++i) line += T(s[i], kSum);
        out_.newLine(line);
        std::string months(22, ' ');
        for (std::size_t m = 0; m < 12; ++m) months += T(s[Month1 + m], kSum);
        out_.newLine(months);
    }

    App& app_;
    PrintSink& out_;
    Date yearEnd_;
    long lp_ = 0;
    Sums<21> sums_;
};

}  // namespace

Status TABELA_AMO(App& app, const ReportParams& p, PrintSink& out) {
    frameHead(app, p, out, 60);
    out.newLine("");
    out.newLine("TABELA AMORTYZACYJNA SRODKOW TRWALYCH ZA ROK " + p.MM_ROK);
    if (app.state.AMOR_KP == "P") out.newLine("Amortyzacja podatkowa");
    selectionAndFilter(app, p, out);
    for (const char* h : kHeading) out.newLine(h);

    Table1 body(app, p, out);
    ScanRules rules;
    // The cut-off is 31 December of the statement year, so assets accepted later in the year are
    // still listed.
    rules.cutoff = Date::of(yearOf(p), 12, 31);
    return scanBody(app, p, rules, body, out);
}

}  // namespace st
