// Time per browser round (redraw of the grid and the upper view, one key,
// resynchronisation) on a register of 10 000 assets (or the number given as
// the first argument), over the headless terminal.
//
//   build-*/bench_browser_bench [ASSETS] [ROUNDS]
//
// The register is made once in a temporary directory by the demonstration
// generator, with every asset's year records computed by the engine, then
// opened as a second station would open it (shared, no recalculation).  The
// rounds walk through the grid with a repeating mix of keys in each of the
// three orders and each of the three upper views.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "context/app.h"
#include "app/demo.h"
#include "app/startup.h"
#include "context/state.h"
#include "base/ui.h"
#include "browser/browser.h"
#include "platform/headless_terminal.h"
#include "text/codepage.h"
#include "platform/keys.h"
#include "screen/screen.h"
#include "screen/screen_ui.h"
#include "store/areas.h"
#include "store/opening.h"

using namespace st;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    const int assets = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3000;
    char tmpl[] = "/tmp/st-browser-bench-XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    const std::filesystem::path dir = std::string(tmpl) + "/reg";

    auto t0 = Clock::now();
    QuietUi quiet;
    DemoOptions opt;
    opt.extraAssets = std::max(0, assets - 36);
    if (Status s = makeDemoDirectory(dir.string(), opt, quiet); !s.ok()) {
        std::fprintf(stderr, "demo: %s\n", s.message().c_str());
        return 1;
    }
    double makeSec = std::chrono::duration<double>(Clock::now() - t0).count();
    std::filesystem::current_path(dir);

    HeadlessTerminal term;
    Screen scr(term, CodePage::cp852());
    ScreenUi ui(scr);
    WorkAreas areas;
    ProgramState state;
    App app{state, areas, ui, &scr, &scr.keyboard(), dir.string()};
    initRunVariables(app);
    state.INDEKSOWAC = false;
    const std::pair<int, const char*> tables[] = {{area::ROK, "st_ROK"}, {area::ROK_P, "st_ROK_p"}, {area::ST, "st"}};
    const char* aliases[] = {"rok", "rok_p", "st"};
    for (int i = 0; i < 3; ++i) {
        areas.select(tables[i].first);
        OpenContext ctx = openContext(app, tables[i].first);
        if (!OTWARCIEBAZY(ctx, tables[i].second, aliases[i])) return 1;
    }
    Browser b(app, "st", "st");
    if (!b.open()) return 1;

    const int mix[] = {key::Down, key::Down, key::PgDn, key::Right, key::Down, key::Up, key::PgDn,
                       key::Left, key::PgUp, key::Down, key::CtrlPgDn, key::Up, key::CtrlPgUp};
    const int mixLen = sizeof mix / sizeof mix[0];
    std::vector<double> ms;
    ms.reserve(rounds);
    std::map<int, std::pair<double, int>> byKey;  // key -> (total ms, rounds)
    std::map<int, double> worstByKey;
    for (int r = 0; r < rounds; ++r) {
        int k = mix[r % mixLen];
        if (r % 500 == 499) k = key::Tab;  // next order
        if (r % 333 == 332) k = key::Esc;  // next view
        term.feed(k);
        auto a = Clock::now();
        int got = b.STABILIZACJA();
        b.dispatch(got);
        scr.flush();
        double t = std::chrono::duration<double, std::milli>(Clock::now() - a).count();
        ms.push_back(t);
        byKey[k].first += t;
        byKey[k].second++;
        worstByKey[k] = std::max(worstByKey[k], t);
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms) sum += v;
    std::printf("register: %d assets (made in %.1f s)\n", assets, makeSec);
    std::printf("browser round (redraw + key): %d rounds, mean %.3f ms, median %.3f ms, p95 %.3f ms, max %.3f ms\n",
                rounds, sum / ms.size(), ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back());
    for (const auto& [k, v] : byKey)
        std::printf("  %-10s %5d rounds, mean %.3f ms, worst %.3f ms\n", keyName(k).c_str(), v.second,
                    v.first / v.second, worstByKey[k]);
    std::printf("goal: under 5 ms per round: %s\n", ms[ms.size() * 95 / 100] < 5.0 ? "met (p95)" : "NOT met");
    b.close();
    areas.closeAll();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(tmpl);
    return 0;
}
