// Statements on a large register: the depreciation table (statement 1) and
// the asset value statement (1) (statement 5, full run, month 06) next to a
// plain full scan of the asset table and the book year table in the same run.
// Each is timed five times; the best time counts.  The goal: a statement
// takes at most 3 times the plain scan.
//
//   bench_report_bench DIR     DIR holds a register, e.g. the one that
//                              `bench_recalc_bench 10000 DIR` leaves behind
//                              (bench/report_bench.sh does both)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/ui.h"
#include "context/app.h"
#include "context/state.h"
#include "platform/clock.h"
#include "print/sink.h"
#include "reports/statements.h"
#include "store/areas.h"
#include "store/opening.h"
#include "store/table.h"

using namespace st;

namespace {

// Counts what a statement writes.
class CountingSink : public PrintSink {
public:
    void newLine(std::string_view t) override { bytes += 2 + t.size(), ++lines; }
    void sameLine(std::string_view t) override { bytes += t.size(); }
    Status status() const override { return Status::Ok(); }
    std::size_t bytes = 0, lines = 0;
};

// Every record of `st` and of `st_ROK` in file order, reading the fields a
// statement reads.
Decimal plainScan(WorkAreas& areas) {
    Decimal sum;
    Table* st = areas.at(area::ST);
    Table* rok = areas.at(area::ROK);
    const int oSt = st->order(), oRok = rok->order();
    Status s = st->setOrder(0);
    if (s) s = rok->setOrder(0);
    const int fIndeks = st->fieldIndex("INDEKS"), fGrupa = st->fieldIndex("GRUPA"), fData = st->fieldIndex("DATA");
    std::size_t chars = 0;
    for (s = s.ok() ? st->goTop() : s; s.ok() && !st->eof(); s = st->skip(1))
        chars += st->raw(fIndeks).size() + st->raw(fGrupa).size() + (st->dateAt(fData).empty() ? 0 : 1);
    int fields[21];
    const char* names[21] = {"AMO",   "WI_BO", "WI_ZW", "WI_ZM", "WI_BZ", "UM_BO", "UM_ZW", "UM_ZM", "UM_RO",
                             "UM_BZ", "UM_01", "UM_02", "UM_03", "UM_04", "UM_05", "UM_06", "UM_07", "UM_08",
                             "UM_09", "UM_10", "UM_11"};
    for (int i = 0; i < 21; ++i) fields[i] = rok->fieldIndex(names[i]);
    for (s = s.ok() ? rok->goTop() : s; s.ok() && !rok->eof(); s = rok->skip(1))
        for (int f : fields) sum += rok->numAt(f);
    if (s) s = st->setOrder(oSt);
    if (s) s = rok->setOrder(oRok);
    if (!s.ok()) {
        std::fprintf(stderr, "plain scan: %s\n", s.message().c_str());
        std::exit(1);
    }
    return sum
 + Decimal::fromInt(static_cast<long long>(chars));
}

template <typename F>
double best(F&& run) {
    double b = 1e9;
    for (int i = 0; i < 5; ++i) {
        const double t0 = clock::monotonicSeconds();
        run();
        b = std::min(b, clock::monotonicSeconds() - t0);
    }
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_report_bench DIR (a register, e.g. from bench_recalc_bench 10000 DIR)\n");
        return 2;
    }
    std::filesystem::current_path(argv[1]);
    QuietUi ui;
    WorkAreas areas;
    ProgramState state;
    App app{state, areas, ui, nullptr, nullptr, std::filesystem::current_path().string()};
    for (const RegisterTable& t : kRegisterTables) {
        OpenContext open{areas, ui, t.area, "", false, false, "", ""};
        areas.select(t.area);
        if (!OTWARCIEBAZY(open, t.name, t.alias)) {
            std::fprintf(stderr, "%s could not be opened\n", t.name);
            return 1;
        }
    }
    ReportParams p;
    p.MM_ROK = "2025";
    p.MM_MM = "06";
    p.MM_DATA = Date::of(2025, 6, 30);

    std::printf("register: %u assets, %u book year records\n", areas.at(area::ST)->recCount(),
                areas.at(area::ROK)->recCount());
    Decimal sink;
    const double scan = best([&] { sink += plainScan(areas); });
    std::printf("plain scan of st and st_ROK:       %8.1f ms\n", scan * 1000);
    struct {
        const char* name;
        StatementFn fn;
    } statements[] = {{"statement 1 (TABELA_AMO)", &TABELA_AMO}, {"statement 5 (WARTOSC_ST)", &WARTOSC_ST}};
    bool within = true;
    for (const auto& s : statements) {
        CountingSink out;
        const double t = best([&] {
            out = CountingSink{};
            if (!s.fn(app, p, out).ok()) std::fprintf(stderr, "%s failed\n", s.name);
        });
        std::printf("%-34s %8.1f ms  %5.2f x the scan  (%zu lines, %zu bytes)\n", s.name, t * 1000, t / scan,
                    out.lines, out.bytes);
        within = within && t <= 3 * scan;
    }
    std::printf("goal (at most 3 x the scan): %s\n", within ? "met" : "NOT MET");
    areas.closeAll();
    return within ? 0 : 1;
}
