// `st report N [options] --out FILE`: one statement of the report menu on the
// register in the current directory, without the screen, written to FILE
// byte for byte as the print-job file of the same run in the interactive
// program.  Options give what the menu's forms would; the rest keep the
// menu's initial values (this year, month 01, no selections, today's date,
// the program's default printer "PACKARD").  The register is only read: no
// recalculation, no index rebuilt unless one is missing.
//
// Exit status: 0 written; 1 failed (reason on standard error).
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/text.h"
#include "context/app.h"
#include "app/batch_ui.h"
#include "app/commands.h"
#include "app/print_file.h"
#include "app/startup.h"
#include "context/state.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "reports/runs.h"
#include "store/areas.h"
#include "store/opening.h"

namespace st {

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: st report N [--year YYYY] [--month MM] [--index PREFIX] [--group G] [--dept D]\n"
                 "                   [--tax] [--date DD.MM.YYYY] [--printer NAME] [--only A|U] [--summary]\n"
                 "                   [--posting-order] --out FILE\n"
                 "  N: 1 depreciation table, 2 accounting note, 3 accumulated depreciation,\n"
                 "     4 depreciation history, 5 and 6 asset value (1) and (2), 7 inventory book\n");
}

std::string upper(std::string_view s, std::size_t width) { return fitText(upperAscii(s), width); }

bool digits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

int fail(const std::string& why) {
    std::fprintf(stderr, "st report: %s\n", why.c_str());
    return 1;
}

struct Options {
    int number = 0;
    std::string year, month, index, group, dept, date, printer, only, out;
    bool tax = false, summary = false, postingOrder = false;
};

// Parses the arguments; an empty text when they are good, else the reason.
std::string parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        bool ok = true;
        if (a == "--year") ok = value(o.year);
        else if (a == "--month") ok = value(o.month);
        else if (a == "--index") ok = value(o.index);
        else if (a == "--group") ok = value(o.group);
        else if (a == "--dept") ok = value(o.dept);
        else if (a == "--date") ok = value(o.date);
        else if (a == "--printer") ok = value(o.printer);
        else if (a == "--only") ok = value(o.only);
        else if (a == "--out") ok = value(o.out);
        else if (a == "--tax") o.tax = true;
        else if (a == "--summary") o.summary = true;
        else if (a == "--posting-order") o.postingOrder = true;
        else if (o.number == 0 && digits(a) && a.size() == 1 && a[0] >= '1' && a[0] <= '7') o.number = a[0] - '0';
        else return "unexpected argument '" + a + "'";
        if (!ok) return "option " + a + " needs a value";
    }
    if (o.number == 0) return "the statement number (1 to 7) is missing";
    if (o.out.empty()) return "--out FILE is missing";
    if (!o.year.empty() && !(o.year.size() == 4 && digits(o.year))) return "--year takes four digits";
    if (!o.month.empty()) {
        if (o.month.size() == 1) o.month = "0" + o.month;
        if (!(o.month.size() == 2 && digits(o.month) && o.month >= "01" && o.month <= "12"))
            return "--month takes 01 to 12";
    }
    if (!o.only.empty() && !(o.only == "A" || o.only == "U" || o.only == "a" || o.only == "u" || o.only == " "))
        return "--only takes A or U";
    if (!o.date.empty() && !Date::fromDmy(o.date)) return "--date takes a date DD.MM.YYYY";
    return {};
}

std::string currentDir() {
    char buf[4096];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

}  // namespace

int cmdReport(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            usage();
            return 0;
        }
    Options o;
    if (std::string why = parse(argc, argv, o); !why.empty()) {
        usage();
        return fail(why);
    }
    const StatementInfo& info = *statementInfo(o.number);
    if (o.summary && !info.groupSummaryFirst)
        return fail("statement " + std::to_string(o.number) + " has no group-summary run");
    if (o.postingOrder && !info.followUp) return fail("--posting-order belongs to statement 2");
    if (o.number == 4 && o.index.find_first_not_of(' ') == std::string::npos)
        return fail("statement 4 needs --index");
    if (!fs::FILE_X("st.dbf")) return fail("no asset register (st.dbf) in this directory");

    BatchUi ui("st report");
    WorkAreas areas;
    ProgramState state;
    App app{state, areas, ui, nullptr, nullptr, currentDir()};
    const Date today = clock::today();
    state.M_ROK = today.year4();
    state.AMOR_KP = o.tax ? "P" : "K";
    if (!o.printer.empty()) state.M_DRUKARKA = upper(o.printer, 10);
    if (!o.only.empty()) state.TYLKO_AU = upper(o.only, 1);

    ReportParams p = initialParams(state, o.number, today);
    if (!o.year.empty()) p.MM_ROK = o.year;
    if (!o.month.empty()) p.MM_MM = o.month;
    if (!o.index.empty()) p.MM_INDEKS = upper(o.index, 8);
    if (!o.group.empty()) p.MM_GRUPA = upper(o.group, 8);
    if (!o.dept.empty()) p.MM_DZIAL = upper(o.dept, 8);
    if (!o.date.empty()) p.MM_DATA = *Date::fromDmy(o.date);

    // The register as a station that starts second opens it: shared, with
    // the index files as they are (a missing one is built).
    for (const RegisterTable& t : kRegisterTables) {
        OpenContext open{areas, ui, t.area, "", false, false, "", ""};
        areas.select(t.area);
        if (!OTWARCIEBAZY(open, t.name, t.alias)) return fail(std::string(t.name) + " could not be opened");
    }
    if (Table* st = areas.at(area::ST)) state.DAC_KONTA = st->hasField("WN_000");
    if (o.number == 4 && !positionHistoryAsset(app, p)) {
        areas.closeAll();
        return fail("Nie ma " + p.MM_INDEKS);
    }

    StatementFn fn = o.postingOrder ? info.followUp : info.run;
    p.groupSummary = o.summary;
    p.ZROB_DBF = !o.summary;
    Status written = writePrintFile(o.out, [&](PrintSink& out) { return fn(app, p, out); });
    areas.closeAll();
    if (!written.ok()) return fail(written.message());
    return 0;
}

}  // namespace st
