// KSIEGAINWENTARZOWA: the inventory book at the end of a month, 122
// characters wide: per asset its purchase price, the change of its value
// since, its gross value, accumulated depreciation and net book value; group
// lines and the total.  Optionally only active ("A") or only fully
// depreciated ("U") assets.  The full run also writes the same rows into the
// table "ksiega.dbf" for a spreadsheet, index and name without Polish
// letters.  The table is made under a work name and takes its place only
// when complete, so a spreadsheet never opens half a table.
#include <array>
#include <memory>
#include <string>

#include "context/app.h"
#include "context/state.h"
#include "platform/fs.h"
#include "print/sink.h"
#include "reports/frame.h"
#include "reports/scan.h"
#include "reports/statements.h"
#include "reports/values.h"
#include "store/areas.h"
#include "store/field_writer.h"
#include "store/layouts.h"
#include "store/table.h"
#include "text/polish.h"
#include "text/strfun.h"

namespace st {

namespace {

using namespace reports;

const char* const kHeading[4] = {
    "========================================================|============|============|============|============|============|",
    "                                                  Data  |    Cena    |Zwiekszenia |  Wartosc   |            |  Wartosc   |",
    " Lp INDEKS    NAZWA SRODKA TRWALEGO            przyjecia|   zakupu   |zmniejszenia|inwentarzowa|  Umorzenia |  ksiegowa  |",
    "========================================================|============|============|============|============|============|",
};
const char* const kSeparator =
    "--------------------------------------------------------|------------|------------|------------|------------|------------|";
const char* const kHashLine =
    "########################################################|############|############|############|############|############|";

constexpr const char* kAmount = "@Z 999999999.99";

// Sums: price, the nine month-end values.
enum : std::size_t { Price = 0, GrossOpening = 1, Gross = 4, OfYear = 8, Accumulated = 9 };

// The spreadsheet table: rows appended to a work file that replaces
// "ksiega.dbf" at the end.
class BookTable {
public:
    BookTable(App& app, bool wanted) : app_(app) {
        if (!wanted) return;
        Descriptor d;
        if (!parseDescriptor(bookDescriptor(), &d).ok()) return;
        work_ = fs::resolve("rob/ksiega" + STR2(app.state.STACJA) + ".dbf");
        ignore(fs::makeDir("ROB"), "the create below tells");
        if (!Table::create(work_, d.fields).ok() || !Table::open(work_, OpenMode::Exclusive, &t_).ok()) t_.reset();
        page_ = std::make_unique<PolishCodePage>(usunplCodePage(".", company(app)));
    }

    // A row the table could not take ends the table: an incomplete book
    // never becomes ksiega.dbf (finish() tells why).
    void row(const std::string& lp, std::string_view indeks, std::string_view nazwa, Date data,
             const std::array<Decimal, 5>& amounts) {
        if (!t_ || !failed_.ok()) return;
        if (failed_ = t_->appendBlank(); !failed_.ok()) return;
        FieldWriter w(*t_);
        w.put("LP", lp);
        w.put("INDEKS", USUNPL(indeks, *page_));
        w.put("NAZWA", USUNPL(nazwa, *page_));
        w.put("DATA", data);
        const char* fields[5] = {"CENA", "ZWIEKSZ_ZM", "WARTOSC_IN", "UMORZENIA", "WARTOSC_KS"};
        for (int i = 0; i < 5; ++i) w.put(fields[i], amounts[static_cast<std::size_t>(i)]);
        failed_ = w.unlock();
    }

    // The finished table in its place; a failed one is dropped.
    Status finish() {
        if (!t_) return Status::Ok();
        t_->close();
        if (failed_.ok()) failed_ = t_->lastError();
        t_.reset();
        if (failed_.ok()) failed_ = fs::rename(work_, "ksiega.dbf");
        if (!failed_.ok()) ignore(fs::remove(work_), "a work file");
        return failed_;
    }

private:
    static std::string company(App& app) {
        std::string name;
        readCompany(app, [&](const Table& firma) { name = firma.str("NODB"); });
        return name;
    }
    App& app_;
    std::string work_;
    std::unique_ptr<Table> t_;
    std::unique_ptr<PolishCodePage> page_;
    Status failed_;
};

// "ksiega.dbf" can be replaced unless another program has it open.
bool bookReplaceable() {
    if (!fs::FILE_X("ksiega.dbf")) return true;
    std::unique_ptr<Table> t;
    const Status s = Table::open(fs::resolve("ksiega.dbf"), OpenMode::Exclusive, &t);
    if (s.busy()) return false;
    if (t) t->close();
    return fs::remove("ksiega.dbf").ok();
}

std::array<Decimal, 5> fiveOf(Decimal price, Decimal gross, Decimal acc) {
    return {price, gross - price, gross, acc, gross - acc};
}

std::string fiveCells(const std::array<Decimal, 5>& a) {
    std::string s;
    for (const Decimal& d : a) s += "|" + T(d, kAmount);
    return s + "|";
}

class Book : public ScanBody {
public:
    Book(App& app, const ReportParams& p, PrintSink& out, BookTable& table)
        : app_(app), out_(out), table_(table), full_(!p.groupSummary), month_(monthOf(p)),
          monthEnd_(statementMonthEnd(p)) {}

    bool groupHasSums() const override { return sums_.groupAny({GrossOpening, Gross, OfYear, Accumulated}); }

    void groupSubtotal(const std::string& group) override {
        groupLine(group);
        if (full_) out_.newLine(kHeading[3]);
        sums_.clearGroup();
    }

    void asset(const Table& st, const YearRecord* y) override {
        ++lp_;
        const MonthEndValues v = monthEndValues(*y, monthEnd_, month_);
        const Decimal price = st.num("CENA");
        const auto five = fiveOf(price, v.gross, v.accumulated);
        if (full_)
            out_.newLine(STR(lp_, 3) + " " + st.str("INDEKS") + "  " + st.str("NAZWA") + "  " + st.date("DATA").dmy() +
                         fiveCells(five));
        sums_.add(Price, price);
        const auto nine = v.columns();
        for (std::size_t i = 0; i < 9; ++i) sums_.add(1 + i, nine[i]);
        table_.row(STR(lp_, 4), st.str("INDEKS"), st.str("NAZWA"), st.date("DATA"), five);
    }

    void end(const std::string& lastGroup) override {
        groupLine(lastGroup);
        out_.newLine(kHeading[3]);
        const auto five = fiveOf(sums_.grand[Price], sums_.grand[Gross], sums_.grand[Accumulated]);
        out_.newLine("    RAZEM    " + std::string(10, ' ') + " " + std::string(30, ' ') + "  " + fiveCells(five));
        table_.row("", "TOTAL", "", Date{}, five);
        out_.newLine(kHashLine);
    }

private:
    void groupLine(const std::string& group) {
        if (full_) out_.newLine(kSeparator);
        const auto five = fiveOf(sums_.group[Price], sums_.group[Gross], sums_.group[Accumulated]);
        out_.newLine("    RAZEM gr." + group.substr(0, 3) + NAZWA_GR(app_, group, 40) + fiveCells(five));
        table_.row("", "RAZEMgr" + group, "", Date{}, five);
    }

    App& app_;
    PrintSink& out_;
    BookTable& table_;
    bool full_;
    int month_;
    Date monthEnd_;
    long lp_ = 0;
    Sums<10> sums_;
};

}  // namespace

Status KSIEGAINWENTARZOWA(App& app, const ReportParams& p, PrintSink& out) {
    if (p.ZROB_DBF && !bookReplaceable()) p.ZROB_DBF = false;
    BookTable table(app, p.ZROB_DBF);

    frameHead(app, p, out, 60);
    out.newLine("");
    out.newLine("KSIEGA INWENTARZOWA SRODKOW TRWALYCH NA KONIEC " + p.MM_MM + "." + p.MM_ROK);
    if (app.state.AMOR_KP == "P") out.newLine("Amortyzacja podatkowa");
    selectionLines(p, out);
    const std::string& only = app.state.TYLKO_AU;
    if (only == "A" || only == "U") {
        out.newLine("");
        out.newLine((only == "A" ? "Zestawienie srodkow trwalych aktywnych na koniec "
                                 : "Zestawienie srodkow trwalych umorzonych przed koncem ") +
                    p.MM_MM + "." + p.MM_ROK);
    }
    FILTR_DRUK(app, out);
    summaryLine(p, out);
    for (const char* h : kHeading) out.newLine(h);

    Book body(app, p, out, table);
    ScanRules rules;
    rules.cutoff = statementMonthEnd(p);
    const Table* st = app.areas.at(area::ST);
    if ((only == "A" || only == "U") && st && st->hasField("MIE_UM")) {
        const Date monthEndOfStatement = rules.cutoff;
        const bool active = only == "A";
        rules.extraTest = [monthEndOfStatement, active](const Table& t) {
            const int y = std::atoi(t.str("ROK_UM").c_str()), m = std::atoi(t.str("MIE_UM").c_str());
            const bool ended = y > 0 && m >= 1 && m <= 12 && monthEnd(y, m) < monthEndOfStatement;
            return active ? !ended : ended;
        };
    }
    const Status s = scanBody(app, p, rules, body, out);
    return s.ok() ? table.finish() : s;

}

}  // namespace st
