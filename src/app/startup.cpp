#include "app/startup.h"

#include "base/text.h"

#include "context/app.h"
#include "app/backup.h"
#include "context/state.h"
#include "assets/engine_adapter.h"
#include "base/text.h"
#include "base/ui.h"
#include "browser/browser.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "screen/keyboard.h"
#include "platform/keys.h"
#include "screen/screen.h"
#include "text/strfun.h"
#include "store/areas.h"
#include "store/netuse.h"
#include "store/opening.h"

namespace st {

namespace {

// Step 1 of both routines: the settings the program's own layers keep.
// Deleted records are hidden, dates are dd.mm.yyyy with four-digit years and
// file names are normalised by the table and file layers themselves; light
// bars wrap and fields are left only with Enter by the screen layer.  What
// remains to set per run is the forms' insert mode and the default colours.
void environment(App& app) {
    if (app.screen) {
        app.screen->setInsertMode(true);
        app.screen->setColor("");
    }
}

// The calculator key, bound wherever the program waits in a form or a menu,
// once the calculator is part of the program.
void bindCalculator(App& app, const BrowserCommands& commands) {
    if (!app.keyboard) return;
    if (auto calc = commands.calculator) {
        App* a = &app;
        app.keyboard->setHotKey(key::AltK, [a, calc] {
            HotKeyOff off(*a->keyboard, key::AltK);
            calc(*a);
        });
    }
}

int lastKey(App& app) { return app.keyboard ? app.keyboard->lastKey() : app.ui.lastKey(); }

bool openRegisterTable(App& app, int sss, const std::string& name, const std::string& alias) {
    ProgramState& s = app.state;
    app.areas.select(sss);
    app.areas.close(sss);
    s.SSS = sss;
    OpenContext ctx = openContext(app, sss);
    const OpenResult opened = OTWARCIEBAZY(ctx, name, alias);
    s.AMOR_POD = ctx.amorPod;
    // The start-up recalculation, on the station that had the asset table to
    // itself.
    if (opened && sss == area::ST && opened.alone) {
        EngineContext engine = engineContext(app);
        // The pass takes seconds on a large register: its progress stands
        // in the message window.
        bool shown = false;
        INIT_ROK(engine, [&app, &shown](long done, long total) {
            app.ui.standing("Przeliczam ST " + std::to_string(done) + "/" + std::to_string(total));
            shown = true;
        });
        reportEngineFailure(app, engine);
        if (shown) app.ui.standing("Start programu ST ...");  // the progress note done
    }
    return bool(opened);
}

}  // namespace

OpenContext openContext(App& app, int sss) {
    App* a = &app;
    return OpenContext{.areas = app.areas,
                       .ui = app.ui,
                       .sss = sss,
                       .www = app.state.WWW,
                       .indeksowac = app.state.INDEKSOWAC,
                       .amorPod = app.state.AMOR_POD,
                       .cbaza1 = {},
                       .cbaza2 = {},
                       .upgradeProgress = [a](const std::string& file) {
                           a->ui.standing("Zmieniam strukture " + file);
                       }};
}

std::string periodFromDate(const Date& d) {
    std::string dmy = d.dmy();  // dd.mm.yyyy
    return dmy.substr(8, 2) + "\\" + dmy.substr(3, 2);
}

std::string periodFromBmr(const std::string& bmr) {
    std::string b = bmr;
    if (b.size() < 5) b.resize(5, ' ');
    return b.substr(3, 2) + "\\" + b.substr(0, 2);
}

void initRunVariables(App& app) {
    ProgramState& s = app.state;
    const Date today = clock::today();
    s.ZNAKI = "QWERTYUIOPASDFGHJKLZXCVBNMqwertyuiopasdfghjklzxcvbnm0123456789-/\\. ";
    s.AMOR_KP = "K";
    s.TYLKO_AU = " ";
    s.M_III = 1;
    s.DAC_KONTA = false;
    s.asset = AssetBuffers{};
    s.asset.M_DATA = today;
    s.asset.M_DATA_PZ = today;
    s.accountCopies = AccountCopies{};
    s.year = YearBuffers{};
    s.M_ROK = today.year4();
    s.L_COLPOS = 1;
    s.departmentSwitch = false;
}

bool reopenRegister(App& app) {
    const int selected = app.areas.selected();
    bool ok = openRegisterTable(app, area::ROK, "st_ROK", "rok");
    ok = openRegisterTable(app, area::ROK_P, "st_ROK_p", "rok_p") && ok;
    ok = openRegisterTable(app, area::ST, "st", "st") && ok;
    app.areas.select(selected);
    return ok;
}

RunEnd SRODKI_TRWALE(App& app, const std::string& arg, StationClaim& claim, const BrowserCommands& commands) {
    ProgramState& s = app.state;

    // 1. Environment again, a clear screen, the calculator key and its
    //    variables for this run.
    environment(app);
    if (app.screen) app.screen->clear();
    bindCalculator(app, commands);
    s.LX_KALK = 60;
    s.M_KALK.clear();

    // 2.
    s.SSS = app.areas.selected();
    s.ZNAKI = "QWERTYUIOPASDFGHJKLZXCVBNMqwertyuiopasdfghjklzxcvbnm0123456789-/\\. ";

    // 3. Station 1 with the company file open, 11 without it.
    app.areas.select(area::FIRMA);
    if (!(fs::FILE_X("FIRMA.DBF") && app.areas.at(area::FIRMA))) {
        s.STACJA = 11;
        s.M_DRUKARKA = "PACKARD   ";
        s.PLIK = "rob\\wydruk" + STR2(s.STACJA) + ".prn";
    }
    s.L_HH = s.HH;

    // 4. The directory of the station's work files, and the station's own
    //    number in it while other stations run on the same directory.
    app.areas.close(area::ST);
    ignore(fs::makeDir("ROB"), "each work file tells its own failure");
    s.STACJA = claim.claim(stationLockFile("."), s.STACJA);

    // 5. The program-wide variables.
    initRunVariables(app);

    // 6.
    app.ui.standing("Start programu ST ...");
    s.M_ROK = clock::today().year4();

    // 7-8. The year tables; an Esc read meanwhile ends the program at once.
    if (lastKey(app) == key::Esc) return RunEnd::EscAtStart;
    openRegisterTable(app, area::ROK, "st_ROK", "rok");
    if (lastKey(app) == key::Esc) return RunEnd::EscAtStart;
    openRegisterTable(app, area::ROK_P, "st_ROK_p", "rok_p");

    // 9.
    s.PLIK = "rob\\wydruk" + STR2(s.STACJA) + ".prn";
    s.L_COLPOS = 1;
    s.departmentSwitch = false;

    // 10. The asset table last: opening it sets the relation to `rok`; on a
    //     station that has it alone the start-up recalculation follows.
    openRegisterTable(app, area::ST, "st", "st");

    // 11.
    if (Table* t = app.areas.at(area::ST)) s.DAC_KONTA = t->hasField("WN_000");

    // 12.
    if (app.screen) TB_ST(app, "st", "st", commands);
    if (s.endRun) {
        // The total deletion set the register aside: the run ends here.
        for (int a : {area::ST, area::ROK, area::ROK_P, area::GRUPY}) app.areas.close(a);
        return RunEnd::RegisterSetAside;
    }

    // 13.
    app.ui.timed("Koniec ST", 1);

    // 14. The company file stays open until the process ends.
    for (int a : {area::ST, area::ROK, area::ROK_P, area::GRUPY}) app.areas.close(a);
    app.areas.select(area::FIRMA);

    // 15.
    s.HH = s.L_HH;
    s.INDEKSOWAC = false;

    // 16.
    ignore(ZIP_ST(app.ui, "."), "ZIP_ST shows it");
    return RunEnd::Normal;
}

bool readCompanyRecord(App& app) {
    ProgramState& s = app.state;
    s.M_SMTP.clear();
    app.areas.select(area::FIRMA);
    if (!fs::FILE_X("FIRMA.DBF") || !NET_USE(app.areas, app.ui, "FIRMA", "firma", false, 1)) return false;
    Table* firma = app.areas.at(area::FIRMA);
    if (!firma->goTop().ok()) return false;

    s.HH = periodFromBmr(firma->str("BMR"));
    if (firma->hasField("SMTP")) {
        s.M_SMTP = trim(firma->str("SMTP"));
    }
    return true;
}

RunEnd MAIN_ST(App& app, const std::string& arg, StationClaim& claim, const BrowserCommands& commands) {
    ProgramState& s = app.state;
    s.WWW = arg;

    // 1-2.
    environment(app);
    if (app.screen) app.screen->clear();

    // 3.
    bindCalculator(app, commands);
    s.LX_KALK = 60;
    s.M_KALK.clear();

    // 4. The period from today's date, until the company record says better.
    s.HH = periodFromDate(clock::today());

    // 5. The company record.
    readCompanyRecord(app);

    // 6.
    s.INDEKSOWAC = true;
    s.STACJA = 1;
    s.M_DRUKARKA = "PACKARD   ";
    s.M_LPT = "    ";

    // 7.
    return SRODKI_TRWALE(app, arg, claim, commands);
}

}  // namespace st
