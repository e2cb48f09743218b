// NOTA_KS: the monthly accounting note of depreciation, 99 characters wide:
// per asset the depreciation of the month and from January to the month,
// group lines and the total; assets with neither are left out.  In a
// register that keeps accounts per asset, with "ST_FK.TXT", in the book view
// and in the full run, the note also makes the month's posting lines for the
// accounting ledger (reports/posting.h) and names the exported tables after
// its end marker.  NK_ZBIORCZO prints the collective table as the posting order.
#include <array>
#include <memory>
#include <string>

#include "assets/shares.h"
#include "context/app.h"
#include "context/state.h"
#include "engine/depreciation.h"
#include "platform/fs.h"
#include "print/sink.h"
#include "reports/frame.h"
#include "reports/posting.h"
#include "reports/scan.h"
#include "reports/statements.h"
#include "store/areas.h"
#include "store/layouts.h"

#include "store/netuse.h"
#include "store/table.h"

namespace st {

namespace {

using namespace reports;

// The last of the five lines, a double rule, is printed again by end() just above the grand total.
const char* const kHeading[5] = {
    "===|========|========|==========|==============================|======|===========================|",
    "   |        |        |          |                              |      |        AMORTYZACJA        |",
    " Lp|GRUPA   |INDEKS  |DATA prz. |NAZWA                         |STAWKA|-------------|-------------|",
    "   |        |        |          |                              |amort.|  MIESIECZNA | NARASTAJACO |",
    "===|========|========|==========|==============================|======|=============|=============|",
};
// Printed before each group line, and only in the full run.
const char* const kSeparator =
    "---|--------|--------|----------|------------------------------|------|-------------|-------------|";

// The sum picture has one more leading digit group than the asset picture, so totals over many
// assets still fit their column.
constexpr const char* kAsset = "9 999 999.99";
constexpr const char* kSum = "99 999 999.99";

// When a rate or share does not fit its 6- or 7-wide field with two decimals, the column is filled
// with stars instead.
std::string rate62(Decimal rate) { return rate.field(6, 2).value_or("******"); }
std::string share72(Decimal pp) { return pp.field(7, 2).value_or("*******"); }

// The title block of the note and of the posting order (`indent` blanks).
void title(App& app, const ReportParams& p, PrintSink& out, int indent, int blankLines) {
    frameHead(app, p, out, 50);
    out.newLine("");
    out.newLine("Amortyzacja srodkow trwalych w " + p.MM_MM + "." + p.MM_ROK);
    out.newLine(std::string(38, '-'));
    // Any AMOR_KP other than "P" gets the book-depreciation title.
    out.newLine(app.state.AMOR_KP == "P" ? "Amortyzacja podatkowa" : "Amortyzacja ksiegowa");
    for (int i = 0; i < blankLines; ++i) out.newLine("");
    // The note passes an indent of 35 with two blank lines; the posting order passes 34 with one.
    out.newLine(std::string(static_cast<std::size_t>(indent), ' ') + "NOTA KSIEGOWA  " + p.MM_MM + "." + p.MM_ROK);
    out.newLine(std::string(static_cast<std::size_t>(indent), ' ') + std::string(22, '='));
    out.newLine("");
    selectionLines(p, out);
    FILTR_DRUK(app, out);
}

class Note : public ScanBody {
public:
    // full_ is the inverse of the group-summary flag. Only the full run prints asset lines,
    // separators and the blank line after each group.
    Note(App& app, const ReportParams& p, PrintSink& out, bool posting)
        : app_(app), p_(p), out_(out), full_(!p.groupSummary), posting_(posting), month_(monthOf(p)) {}

    // Reports whether the current group collected any amount in the monthly or the cumulative
    // column.
    bool groupHasSums() const override { return sums_.groupAny({0, 1}); }

    void groupSubtotal(const std::string& group) override {
        groupLine(group);
        // Clearing after the line makes the next group start from zero; end() reads the grand sums
        // separately from sums_.grand.
        sums_.clearGroup();
    }

    void asset(const Table& st, const YearRecord* y) override {
        // y is dereferenced without a check, so the scan must pass a year record. lp_ also rises
        // in the group-summary run, where no asset line is printed.
        ++lp_;
        const Decimal monthly = y->month(month_), cumulative = y->monthsTo(month_);
        if (full_) out_.newLine(noteAssetLine(lp_, st, y->num(YF::AMO), {monthly, cumulative}, kAsset));
        sums_.add(0, monthly);
        sums_.add(1, cumulative);
        // Only the month's amount is posted; the cumulative amount never reaches the ledger.
        if (posting_) post(st, *y, monthly);
    }

    void end(const std::string& lastGroup) override {
        // The last group gets its line here, because no later group calls groupSubtotal for it.
        groupLine(lastGroup);
        out_.newLine(kHeading[4]);
        out_.newLine(noteTotalLine({sums_.grand[0], sums_.grand[1]}, kSum));
    }

private:
    void groupLine(const std::string& group) {
        if (full_) out_.newLine(kSeparator);
        out_.newLine(noteGroupLine(app_, group, {sums_.group[0], sums_.group[1]}, kSum));
        if (full_) out_.newLine("");
    }

    // The posting lines of one asset: the tax and book parts of the month on
    // the cost accounts against the accumulated-depreciation account, then
    // the cost split against account "490".
    void post(const Table& st, const YearRecord& book, Decimal monthly) {
        // Three cases follow: a separate tax schedule with this year's tax record, a separate
        // schedule without one, and no separate schedule.
        Decimal bookPart = monthly, taxPart;
        const Decimal bookRate = book.num(YF::AMO);
        Decimal taxRate = bookRate;
        if (hasSeparateTaxSchedule(st, app_.dataDir)) {
            Table* rokP = app_.areas.at(area::ROK_P);
            // The tax record is sought by the asset's INDEKS followed by the statement year.
            if (rokP && rokP->seek(st.str("INDEKS") + p_.MM_ROK).found()) {
                YearRecord tax;
                tax.bind(*rokP);
                taxPart = tax.month(month_);
                // Example: a month of 100.00 with a tax month of 60.00 posts 60.00 on WN_400_P and
                // 40.00 on WN_400.
                bookPart = bookPart - taxPart;
                taxRate = tax.num(YF::AMO);
            } else {
                // taxPart stays zero here, so the whole month is posted on WN_400 alone.
                taxRate = st.num("AMO_P");
            }
        } else {
            // With no separate schedule, the whole month is posted as the tax part on WN_400_P.
            taxPart = monthly;
            bookPart = Decimal();
        }
        const std::string text = st.str("INDEKS") + " " + st.str("NAZWA");
        const std::string head = "GR." + rtrim(st.str("GRUPA")) + " " + st.date("DATA").dmy() + " ";
        // Both lines credit the same MA_000 account.
        const std::string ma = st.str("MA_000");
        if (!taxPart.isZero()) NK(app_, p_, st.str("WN_400_P"), ma, taxPart, text, head + rate62(taxRate) + "%");
        if (!bookPart.isZero()) NK(app_, p_, st.str("WN_400"), ma, bookPart, text, head + rate62(bookRate) + "%");
        // In each of the three cases taxPart plus bookPart equals monthly, so the split below
        // spreads the whole month.
        const Decimal total = taxPart + bookPart;

        // The three cost accounts and their shares are copied from st into the shared asset
        // buffers. SPR_123PP is applied to them before the split reads them back from the buffers.
        AssetBuffers& b = app_.state.asset;
        b.M_WN_5_1 = st.str("WN_5_1");
        b.M_WN_5_2 = st.str("WN_5_2");
        b.M_WN_5_3 = st.str("WN_5_3");
        b.M_WN_1PP = st.num("WN_1PP");
        b.M_WN_2PP = st.num("WN_2PP");
        b.M_WN_3PP = st.num("WN_3PP");
        SPR_123PP(b);
        const Decimal hundred = Decimal::fromInt(100);
        // Each split line debits a cost account against "490", with the book rate and the share in
        // the second text.
        auto split = [&](const std::string& account, Decimal amount, Decimal pp) {
            NK(app_, p_, account, "490", amount, text, head + rate62(bookRate) + "% /" + share72(pp) + "%");
        };
        // share1 stays zero when the first account is not used, so the remainders below then cover
        // the whole total.
        Decimal share1;
        if (b.M_WN_1PP > Decimal() && !isBlank(b.M_WN_5_1)) {
            // Example: a total of 100.00 at shares of 33, 33 and 34 gives 33.00, 33.00 and a
            // remainder of 34.00, so any rounding difference lands on the last account.
            share1 = ROUND(total * b.M_WN_1PP / hundred, 2);
            split(b.M_WN_5_1, share1, b.M_WN_1PP);
        }
        if (b.M_WN_2PP > Decimal() && !isBlank(b.M_WN_5_2)) {
            const Decimal share2 = ROUND(total * b.M_WN_2PP / hundred, 2);
            if (b.M_WN_3PP > Decimal() && !isBlank(b.M_WN_5_3)) {
                split(b.M_WN_5_2, share2, b.M_WN_2PP);
                split(b.M_WN_5_3, total - (share1 + share2), b.M_WN_3PP);
            } else {
                // Example: without a third account, a total of 100.00 at 60 and 40 gives 60.00 and
                // the rest, 40.00. When the second share is not used, only the first share is
                // posted.
                split(b.M_WN_5_2, total - share1, b.M_WN_2PP);
            }
        }
    }

    App& app_;
    const ReportParams& p_;
    PrintSink& out_;
    bool full_, posting_;
    int month_;
    // The running number goes on across the whole note and is not reset per group.
    long lp_ = 0;
    // Column 0 sums the monthly amounts and column 1 the cumulative amounts.
    Sums<2> sums_;
};

// The export of a posting note: the detailed table, the sums by account as
// the collective posting lines, the collective table; a line about each.
void exportNote(App& app, const ReportParams& p, PrintSink& out) {
    // The detail export runs first, while nk still holds the asset lines; its message line is
    // printed only when the export succeeded.
    const std::string detail = detailName(p);
    if (exportPostings(app, detail).ok()) out.newLine("nota ksiegowa w plikach: " + detail);
    // SCAL_NK sums nk into nk_zb, then NOWE_NK recreates nk empty, so the collective lines written
    // below replace the asset lines. When either call fails, nothing collective is written.
    if (SCAL_NK(app) && NOWE_NK(app)) {
        Table* zb = app.areas.at(area::NK_ZB);
        const std::string when = " ZA " + p.MM_MM + "." + p.MM_ROK;
        Status read = zb->goTop();
        for (; read.ok() && !zb->eof(); read = zb->skip(1)) {
            const std::string account = zb->str("NRKON");
            const Decimal sum = zb->num("KWOTA");
            // A row flagged "T" in MA_490 debits its account against "490". Other debit rows are
            // written with no credit account, and credit rows with no debit account.
            if (zb->str("MA_490") == "T")
                NK(app, p, account, "490", sum, "KOSZTY AMORTYZACJI" + when, "");
            else if (zb->str("WN_MA") == "W")
                NK(app, p, account, "", sum, "KOSZTY AMORTYZACJI" + when, "");
            if (zb->str("WN_MA") == "M") NK(app, p, "", account, sum, "UMORZENIA         " + when, "");
        }
        app.areas.close(area::NK_ZB);
        // Sums not read to their end make no collective note.
        if (!read.ok()) {
            app.areas.close(area::NK);
            app.ui.brief("Plik " + fs::normalize(noteTotalsTableName(app.state.STACJA)) + " niedostepny");
        }
        const std::string collective = collectiveName(p);
        // The collective name is printed indented, without the leading text of the detail line.
        if (read.ok() && exportPostings(app, collective).ok()) out.newLine(std::string(25, ' ') + collective);
    }
    // nk is closed on every path out of the export.
    app.areas.close(area::NK);
}

}  // namespace

Status NOTA_KS(App& app, const ReportParams& p, PrintSink& out) {
    ProgramState& s = app.state;
    // The filter copies taken here are restored before the return, also when the scan fails.
    takeFilterCopies(s);
    AreaGuard guard(app.areas);

    title(app, p, out, 35, 2);
    summaryLine(p, out);
    for (const char* h : kHeading) out.newLine(h);
    if (!p.groupSummary) out.newLine("");

    const Table* st = app.areas.at(area::ST);
    // Posting needs all of the following: ST open with a WN_400_P field, the file ST_FK.TXT, the
    // book view "K" and the full run.
    bool posting = st && st->hasField("WN_400_P") && fs::FILE_X("ST_FK.TXT") && s.AMOR_KP == "K" && !p.groupSummary;
    if (posting) {
        ignore(fs::makeDir("ROB"), "NOWE_NK tells");
        // When the posting table cannot be created, posting is turned off and the note still
        // prints, only without posting lines.
        posting = NOWE_NK(app);
    } else {
        // Outside posting, nk is closed so that no earlier posting table stays open during the
        // run.
        app.areas.close(area::NK);
    }

    Note body(app, p, out, posting);
    ScanRules rules;
    rules.cutoff = statementMonthEnd(p);
    const int month = monthOf(p);
    // month is captured by value, and the scan calls this test for each year record.
    rules.yearTest = [month](const YearRecord& y) { return !y.month(month).isZero() || !y.monthsTo(month).isZero(); };
    std::string last;
    // last receives the group of the last asset scanned, for end().
    Status result = scanAssets(app, p, rules, body, last);
    // A failed scan prints no total, no end marker and no export, and the lines already printed
    // stay in the sink.
    if (result.ok()) {
        body.end(last);
        out.newLine("");
        out.newLine("");
        endMarkerLine(out);
        // The export's lines are printed after the end marker.
        if (posting) exportNote(app, p, out);
        formFeed(out);
    }
    restoreFilterFromCopies(s);
    return result;
}

// Whether the collective table's file exists decides whether NK_ZBIORCZO prints anything.
bool postingOrderExists(const ReportParams& p) { return fs::FILE_X(collectiveName(p) + ".DBF"); }

Status NK_ZBIORCZO(App& app, const ReportParams& p, PrintSink& out) {
    if (!postingOrderExists(p)) return Status::Ok();
    AreaGuard guard(app.areas);
    title(app, p, out, 34, 1);

    WorkAreas& areas = app.areas;
    // The area is closed first, so it is opened anew on the month's exported collective table.
    areas.close(area::NK_ZB);
    areas.select(area::NK_ZB);
    const bool opened = NET_USE(areas, app.ui, fs::normalize(collectiveName(p)), "nk_zb", false, 5);
    // When the table cannot be opened, the heading and zero totals are still printed.
    Table* zb = opened ? areas.at(area::NK_ZB) : nullptr;
    out.newLine("POLECENIE KSIEGOWANIA");
    out.newLine(std::string(132, '='));
    out.newLine("   Lp|Nr dowodu|Data op.  |Tresc pozycji                 " + std::string(20, ' ') +
                "|Strona Wn       |          Kwota| Strona Ma       |Ks.");
    out.newLine(std::string(132, '='));
    Decimal debit, credit;
    long lp = 0;
    Status read;
    if (zb) {
        // A failed setOrder skips the loop and is what the function returns.
        read = zb->setOrder(0);
        for (read = read.ok() ? zb->goTop() : read; read.ok() && !zb->eof(); read = zb->skip(1)) {

            const Decimal amount = zb->num("KWOTA");
            // lp numbers the printed rows. The document number is RD, a dash and NRD, and the date
            // is the print date from the parameters.
            out.newLine(T(Decimal::fromInt(++lp), "99999") + " " + zb->str("RD") + "-" + zb->str("NRD") + " " +
                        p.MM_DATA.dmy() + " " + zb->str("TRESC") + " " + zb->str("WN") + " " +
                        T(amount, "9999 999 999.99") + "  " + zb->str("MA") + " " + zb->str("OPERATOR"));
            // A second text line is printed only when TRESC1 holds text, and it is indented.
            if (!isBlank(zb->str("TRESC1"))) out.newLine(std::string(27, ' ') + zb->str("TRESC1"));
            // A row with both sides filled adds its amount to both totals.
            if (!isBlank(zb->str("WN"))) debit += amount;
            if (!isBlank(zb->str("MA"))) credit += amount;
        }
    }
    const char* pic = "@Z 9 999 999 999 999.99";
    out.newLine(std::string(132, '='));
    // Two zero columns come first, then the debit and credit totals.
    out.newLine(std::string(27, ' ') + T(Decimal(), pic) + T(Decimal(), pic) + " " + T(debit, pic) +
                std::string(14, ' ') + T(credit, pic));
    out.newLine("");
    out.newLine("");
    out.newLine("");
    out.newLine(std::string(58, ' ') + "Podpis Glownego Ksiegowego ....................");
    out.newLine("");
    endMarker(out);
    areas.close(area::NK_ZB);
    return read;  // a table not read to its end: the totals above are short
}

}  // namespace st
