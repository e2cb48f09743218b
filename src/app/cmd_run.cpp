// `st [3]`: the interactive register in the current directory.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "context/app.h"
#include "app/commands.h"
#include "app/startup.h"
#include "assets/deletion_menu.h"
#include "browser/browser.h"
#include "context/state.h"
#include "platform/terminal.h"
#include "screen/calculator_view.h"
#include "text/codepage.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/screen_ui.h"
#include "store/areas.h"
#include "util/config.h"

namespace st {

int cmdRun(int argc, char** argv) {
    std::string arg = argc > 1 ? argv[1] : "";
    if (arg == "-h" || arg == "--help") {
        std::printf("usage: st [3]\n  runs the fixed-asset register on the current directory;\n"
                    "  3 forces the layout upgrade of every register table\n");
        return 0;
    }
    const CodePage& cp = CodePage::forDirectory(".");
    PosixTerminal term(cp.glyphs(), [&cp](char32_t c) { return cp.fromUnicode(c); });
    if (Status st = term.open(); !st.ok()) {
        std::fprintf(stderr, "%s\n", st.message().c_str());
        return 1;
    }
    Screen scr(term, cp);
    ScreenUi ui(scr);
    WorkAreas areas;
    ProgramState state;
    std::error_code ec;
    App app{state, areas, ui, &scr, &scr.keyboard(), std::filesystem::current_path(ec).string()};

    // A setting name the program does not know is a programming error: put the
    // terminal back and close the tables before the program ends.
    setConfigFatalHandler([&](std::string_view name) {
        areas.closeAll();
        term.close();
        std::fprintf(stderr, "st: unknown setting name '%.*s'\n", int(name.size()), name.data());
        std::_Exit(3);
    });

    // The commands the browser's keys start; the features that provide them
    // are plugged in here as they are written (F9 does nothing until then).
    // F8 the deletion menu; Alt+K the calculator, bound for the whole run
    // (in every form as well).
    BrowserCommands commands;
    commands.liquidationMenu = [](App& a, Grid&) { KASUJ_MENU(a, [&a] { return reopenRegister(a); }); };
    commands.calculator = [](App& a) {
        if (a.screen) KALK(*a.screen, a.state.LX_KALK, a.state.M_KALK);
    };
    StationClaim claim;
    MAIN_ST(app, arg, claim, commands);

    // 8. Default colours, a clear screen, the end.
    scr.setColor("");
    scr.clear();
    scr.flush();
    areas.closeAll();
    term.close();
    return 0;
}

}  // namespace st
