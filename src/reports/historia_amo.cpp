// HISTORIA_AMO: the depreciation history of one asset (the current record of
// `st`) up to the end of a month, 155 characters wide: a description of the
// asset, one block per year record up to the statement's year, and the gross
// value, accumulated depreciation and net book value at the end.
//
// Reading the year records also mends two things in the data: a second year
// record of the same year is deleted (under its record lock; one that cannot
// be locked in 10 seconds is passed over), and a liquidation falling in a
// year is settled by the engine before that year is printed; the history
// stops with that year and ends with the liquidation note.
#include <string>

#include "assets/engine_adapter.h"
#include "context/app.h"
#include "context/state.h"
#include "print/sink.h"
#include "reports/frame.h"
#include "reports/scan.h"
#include "reports/statements.h"
#include "reports/values.h"
#include "store/areas.h"
#include "store/netuse.h"
#include "store/table.h"

namespace st {

namespace {

using namespace reports;

// Row 4, the bar line of the month columns, is printed again under each year's block as its
// separator.
const char* const kHeading[7] = {
    "-------------------------------------------------------|-------------------------------------------|------------------------------------------------------|",
    "                                                       |            Wartosc inwentarzowa           |                      Umorzenia                       |",
    " Lp ROK                                        STAWKA  |----------|----------|----------|----------|----------|----------|----------|----------|----------|",
    "                                               amort.  |     BO   | Zwieksz. | Zmniejsz.|     BZ   |     BO   | Zwieksz. | Zmniejsz.|War.um.ro.|     BZ   |",
    "----------------------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|",
    "    Umorzenie mies.   |     01   |     02   |     03   |     04   |     05   |     06   |     07   |     08   |     09   |     10   |     11   |     12   |",
    "----------------------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|",
};

constexpr const char* kYear = "@Z 9999999.99";
constexpr const char* kFinal = "9999999.99";
// These 21 blanks are the width of "     Indeks        : ", so the remarks line up under the
// description's values.
const std::string kIndent(21, ' ');

// A field the table lacks counts as not filled, so a layout without remark or account fields
// prints fewer lines.
bool filled(const Table& t, const char* field) { return t.hasField(field) && !isBlank(t.str(field)); }

void description(const Table& st, const ReportParams& p, bool tax, PrintSink& out) {
    out.newLine("");
    out.newLine(std::string("HISTORIA AMORTYZACJI") + (tax ? " podatkowej " : " ksiegowej  ") + "do " + p.MM_MM + "." +
                p.MM_ROK);
    out.newLine("=====================");
    out.newLine("     Indeks        : " + p.MM_INDEKS);
    out.newLine("     Nazwa         : " + p.MM_NAZWA);
    out.newLine(kIndent + std::string(30, '-'));
    // The first remark is left out when, trimmed, it only repeats the asset's name.
    if (filled(st, "UWAGI1") && rtrim(st.str("UWAGI1")) != rtrim(st.str("NAZWA")))
        out.newLine(kIndent + st.str("UWAGI1"));
    for (const char* f : {"UWAGI2", "UWAGI3"})
        if (filled(st, f)) out.newLine(kIndent + st.str(f));
    out.newLine("     DATA przyjecia: " + st.date("DATA").dmy());
    std::string price = st.num("CENA").str(2);
    out.newLine("     DATA zakupu   : " + st.date("DATA_PZ").dmy() + ",  FAKTURA nr: " + rtrim(st.str("RD_NRD")) +
                ",  CENA zakupu: " + price + " PLN");
    // The asterisk frame is drawn only when WN_400 is filled; each other account line prints
    // whenever its own field is filled.
    const bool accounts = filled(st, "WN_400");
    if (accounts) {
        out.newLine("");
        out.newLine(std::string(51, '*'));
    }
    const std::pair<const char*, const char*> lines[] = {
        {"WN_400_P", "     Amort.podatk. : "}, {"WN_400", "     Amort.ksiegowa: "}, {"WN_5_1", "     Amort.5_1     : "},
        {"WN_5_2", "     Amort.5_2     : "},   {"WN_5_3", "     Amort.5_3     : "},
    };
    for (const auto& [field, label] : lines)
        if (filled(st, field)) out.newLine(label + st.str(field));
    if (accounts) out.newLine(std::string(51, '*'));
}

}  // namespace

// The asset table must be open with the asset as its current record. The guard objects live to the
// end of the call and are destroyed on every return.
Status HISTORIA_AMO(App& app, const ReportParams& p, PrintSink& out) {
    WorkAreas& areas = app.areas;
    Table* st = areas.at(area::ST);
    if (!st) return Status::NotFound("st nie jest otwarta");
    AreaGuard guard(areas);
    RelationPause pause(areas, area::ST);
    const bool tax = app.state.AMOR_KP == "P";

    frameHead(app, p, out, 60);
    description(*st, p, tax, out);
    for (const char* h : kHeading) out.newLine(h);

    const int yearArea = yearAreaFor(app, *st, tax);
    Table* years = areas.at(yearArea);
    // The asset's year records are found by seeking its index under order 1, so a year table
    // without an index cannot be read.
    if (!years || years->indexCount() == 0) return Status::NotFound("tabela lat bez indeksu indeks+rok");
    if (Status s = years->setOrder(1); !s) return s;
    const std::string indeks = st->str("INDEKS");
    const Date lt = st->date("DATA_LT");
    const int lastYear = yearOf(p), lastMonth = monthOf(p);
    const Date cutoff = statementMonthEnd(p);
    YearRecord rec;
    rec.bind(*years);

    Decimal carried;
    std::string note, previous;
    long lp = 0;
    const Seek first = years->seek(indeks);
    if (first.failed()) return first.status();
    // The loop walks forward while records belong to this asset. Comparing ROK with the previous
    // record relies on the index keeping the years in order, so a duplicate year sits next to its
    // first record.
    while (first.found() && !years->eof() && years->str("INDEKS") == indeks) {
        const std::string rok = years->str("ROK");
        if (rok == previous) {
            // A second record of the same year.
            if (REC_LOCK(*years, 10)) {
                Status d = years->deleteRecord();
                Status u = years->unlock();
                if (!d) return d;
                if (!u) return u;
            }
            if (Status s = years->skip(1); !s) return s;
            continue;
        }
        previous = rok;
        const int year = std::atoi(rok.c_str());
        // Years after the statement's year end the history.
        if (year > lastYear) break;
        // Only the year of DATA_LT is settled. The record number is saved and restored around the
        // engine run, so the loop carries on from this year record.
        const bool liquidatedNow = !lt.empty() && lt.y == year;
        if (liquidatedNow) {
            const uint32_t here = years->recno();
            EngineContext engine = engineContext(app);
            ST_LIKWIDACJA(engine);
            if (!engine.failure.ok()) return engine.failure;
            if (Status s = years->go(here); !s) return s;
        }
        ++lp;
        // A statement for month 3 shows 12 months for every earlier year and 3 for its own year.
        const int months = year < lastYear ? 12 : lastMonth;
        const MonthEndValues v = monthEndValues(rec, cutoff, months);
        // Each year overwrites carried, so the closing lines use the accumulated depreciation of
        // the last year printed.
        carried = v.accumulated;
        std::string line = STR(lp, 3) + " " + rok + "              |          |          |  " +
                           T(rec.num(YF::AMO), "999.99") + "% ";
        for (const Decimal& d : v.columns()) line += "|" + T(d, kYear);
        out.newLine(line + "|");
        std::string monthLine = std::string(22, ' ') + "|";
        // Months after the statement's month get "    ...   ", ten characters like a value cell.
        for (int m = 1; m <= 12; ++m) monthLine += (year == lastYear && m > lastMonth ? "    ...   " : T(rec.month(m), kYear)) + "|";
        out.newLine(monthLine);
        out.newLine(kHeading[4]);
        // The liquidation year is the last one printed, whatever year records follow.
        if (liquidatedNow) {
            note = "Srodek zlikwidowany    " + lt.dmy();
            break;
        }
        if (Status s = years->skip(1); !s) return s;
    }


    const Decimal gross = st->num("WARTOSC_IN");
    out.newLine("");
    out.newLine("Wartosc inwentarzowa  :" + T(gross, kFinal));
    out.newLine("Dotychczasowe umorz.  :" + T(carried, kFinal));
    out.newLine("-----------------------==========");
    // Net book value is the gross value less the carried accumulated depreciation.
    out.newLine("Wartosc ksiegowa      :" + T(gross - carried, kFinal));
    out.newLine("");
    // The note line is written even when empty; the underline is written only under a note, and is
    // as long as it.
    out.newLine(note);
    if (!note.empty()) out.newLine(std::string(note.size(), '='));
    out.newLine("");
    endMarker(out);
    return Status::Ok();
}

}  // namespace st
