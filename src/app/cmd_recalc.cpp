// `st recalc`: the start-up recalculation of the data directory (the current
// directory) without the screen.  The three register tables are opened as the
// start-up opens them (st_ROK, st_ROK_p, then st, each created when missing);
// the recalculation runs only when this process got `st` to itself.
//
// Exit status: 0 done; 1 a register table could not be opened (missing,
// damaged, busy); 2 another station has the register open, so nothing was
// recomputed; 3 the recalculation stopped at a failure of the files (a
// write, a read, a damaged index; the count of failures met and the first
// one's reason go to standard error): what it wrote is whole, what it did
// not reach is as it was, and the next run finishes it.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/commands.h"
#include "app/batch_ui.h"
#include "engine/depreciation.h"
#include "platform/clock.h"
#include "store/areas.h"
#include "store/opening.h"

namespace st {

namespace {

std::string currentDir() {
    char buf[4096];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

}  // namespace

int cmdRecalc(int, char**) {
    BatchUi ui("st recalc");
    WorkAreas areas;
    EngineContext engine = makeEngineContext(areas, currentDir());
    bool alone = false;

    OpenContext open{areas, ui, 0, "", true, false, "", ""};
    open.indeksowac = true;
    const double start = clock::monotonicSeconds();
    bool ok = true;
    bool yearIndexesChecked = true;
    for (const RegisterTable& t : kRegisterTables) {
        open.sss = t.area;
        areas.select(t.area);
        const OpenResult opened = OTWARCIEBAZY(open, t.name, t.alias);
        if (!opened) {
            std::fprintf(stderr, "st recalc: %s could not be opened\n", t.name);
            ok = false;
            break;
        }
        if (t.area != area::ST) yearIndexesChecked = yearIndexesChecked && opened.indexesChecked;
        if (t.area == area::ST && opened.alone) {
            alone = true;
            engine.yearIndexesChecked = yearIndexesChecked;
            if (!INIT_ROK(engine) && engine.failure.ok())
                engine.failure = Status::Invalid("the recalculation did not finish");
        }
    }
    areas.closeAll();
    const double total = clock::monotonicSeconds() - start;
    if (!ok) return 1;
    if (!alone) {
        std::fprintf(stderr, "st recalc: another station has the register open; nothing was recomputed\n");
        return 2;
    }
    if (!engine.failure.ok()) {
        std::fprintf(stderr, "st recalc: the recalculation stopped (%ld error%s): %s\n", engine.stats.errors,
                     engine.stats.errors == 1 ? "" : "s", engine.failure.message().c_str());
        return 3;
    }
    const EngineStats& s = engine.stats;
    std::printf("%ld assets computed, %ld year records created (%ld book, %ld tax), %.2f s\n", s.assetsComputed,
                s.bookYearsCreated + s.taxYearsCreated, s.bookYearsCreated, s.taxYearsCreated, total);
    return 0;
}

}  // namespace st
