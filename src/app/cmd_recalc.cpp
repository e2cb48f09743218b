// `st recalc`: the start-up recalculation of the data directory (the current
// directory) without the screen.  The three register tables are opened as the
// start-up opens them (st_ROK, st_ROK_p, then st, each created when missing);
// the recalculation runs only when this process got `st` to itself.
//
// Exit status: 0 done; 1 a register table could not be opened (missing,
// damaged, busy); 2 another station has the register open, so nothing was
// recomputed; 3 the recalculation stopped at a failure of the files (a
// write, a read, a damaged index): what it wrote is whole, what it did not
// reach is as it was, and the next run finishes it.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/commands.h"
#include "engine/depreciation.h"
#include "base/ui.h"
#include "platform/clock.h"
#include "store/areas.h"
#include "store/opening.h"

namespace st {

namespace {

// Messages of the opening go to standard error; the notes it leaves
// standing on screen ("Otwieram plik ...", "Indeksuje ST") are not repeated.
class BatchUi : public QuietUi {
public:
    void brief(std::string_view t) override { say(t); }
    void timed(std::string_view t, int) override { say(t); }
    void alert(std::string_view t) override { say(t); }

private:
    static void say(std::string_view t) {
        std::string line(t);
        for (char& c : line)
            if (c == ';') c = ' ';
        std::fprintf(stderr, "st recalc: %s\n", line.c_str());
    }
};

std::string currentDir() {
    char buf[4096];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

}  // namespace

int cmdRecalc(int, char**) {
    BatchUi ui;
    WorkAreas areas;
    EngineContext engine = makeEngineContext(areas, currentDir());
    bool alone = false;

    OpenContext open{areas, ui, 0, "", true, false, "", ""};
    open.indeksowac = true;
    const double start = clock::monotonicSeconds();
    bool ok = true;
    const struct {
        int area;
        const char* name;
        const char* alias;
    } tables[] = {{area::ROK, "st_ROK", "rok"}, {area::ROK_P, "st_ROK_p", "rok_p"}, {area::ST, "st", "st"}};
    for (const auto& t : tables) {
        open.sss = t.area;
        areas.select(t.area);
        const OpenResult opened = OTWARCIEBAZY(open, t.name, t.alias);
        if (!opened) {
            std::fprintf(stderr, "st recalc: %s could not be opened\n", t.name);
            ok = false;
            break;
        }
        if (t.area == area::ST && opened.alone) {
            alone = true;
            INIT_ROK(engine);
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
        std::fprintf(stderr, "st recalc: the recalculation stopped: %s\n", engine.failure.message().c_str());
        return 3;
    }
    const EngineStats& s = engine.stats;
    std::printf("%ld assets computed, %ld year records created (%ld book, %ld tax), %.2f s\n", s.assetsComputed,
                s.bookYearsCreated + s.taxYearsCreated, s.bookYearsCreated, s.taxYearsCreated, total);
    return 0;
}

}  // namespace st
