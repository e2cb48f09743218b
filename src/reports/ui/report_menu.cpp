/*
 * Runs the report menu. DRUK_MENU lets the user pick a statement, clears and asks for the account
 * filter, builds the parameters and reads the parameter form. It then calls produce(), which shows
 * the page-settings bar, runs the choice and closes the page settings. The filter copies are taken
 * before the forms and restored after them whatever the outcome; the colours, the work areas and
 * the whole screen are restored on the way out.
 */
#include "reports/ui/report_menu.h"

#include <string>

#include "context/app.h"
#include "context/state.h"
#include "base/ui.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "reports/frame.h"
#include "reports/pages.h"
#include "reports/ui/pages_bar.h"
#include "screen/form.h"
#include "screen/keyboard.h"
#include "screen/menu.h"
#include "screen/screen.h"
#include "store/areas.h"
#include "store/layouts.h"
#include "store/table.h"

namespace st {

namespace {

using reports::fit;
using reports::isBlank;

constexpr const char* kItems[7] = {
    " 1. Tabela amortyzacyjna srodkow trwalych za rok   [ROK] ",
    " 2. Nota ksiegowa miesiecznej amortyzacji  [miesiac.ROK] ",
    " 3. Stan umorzen na koniec                 [miesiac.ROK] ",
    " 4. Historia amortyzacji wybranego srodka trwalego       ",
    " 5. Wartosc srodkow trwalych na koniec (1) [miesiac.ROK] ",
    " 6. --||--   --||--   --||--   --||--  (2) [miesiac.ROK] ",
    " 7. Ksiega inwentarzowa srodkow trwalych   [miesiac.ROK] ",
};
constexpr const char* kAuthor = "ST-SOFT Rejestry, 00-001 Warszawa";

int chooseStatement(Screen& scr, bool accounts) {
    // With account fields the box covers rows 1-9 and the items start at row 2. Otherwise it
    // covers rows 6-16 with items on rows 8-14, leaving row 15 for the kAuthor line.
    const int top = accounts ? 1 : 6, bottom = accounts ? 9 : 16, first = accounts ? 2 : 8;
    scr.setColor("");
    scr.box(top, 11, bottom, 69, BoxStyle::Double, true);
    // Centred within the 57 columns inside the box, starting at column 12.
    if (!accounts) scr.say(15, 12 + (57 - static_cast<int>(std::string_view(kAuthor).size())) / 2, kAuthor);
    Menu menu(scr);
    for (int i = 0; i < 7; ++i) menu.item(first + i, 12, kItems[i]);
    // Any result outside 1..7 makes statementInfo return null, and the menu ends with nothing run.
    return menu.run(1);
}

// The account filter: seven fields over rows 9-14.  Esc keeps what stands.
void filterForm(Screen& scr, AssetBuffers& b) {
    scr.setColor("");
    scr.box(9, 0, 14, 79, BoxStyle::Single, true);
    scr.say(9, 0, "FILTR:");
    Form f(scr);
    f.sayGet(10, 1, "Srodki Trw.:", b.M_WN_000, "@!");
    f.sayGet(11, 1, "Umorzenie  :", b.M_MA_000, "@!");
    f.sayGet(12, 1, "Amortyz.pod:", b.M_WN_400P, "@!");
    f.sayGet(13, 1, "Amortyz.ks.:", b.M_WN_400, "@!");
    f.sayGet(10, 46, "Amort.5_1:", b.M_WN_5_1, "@!");
    f.sayGet(11, 46, "Amort.5_2:", b.M_WN_5_2, "@!");
    f.sayGet(12, 46, "Amort.5_3:", b.M_WN_5_3, "@!");
    scr.showCursor(true);
    f.read();
    scr.showCursor(false);
}

// The parameter form of choice `n`; false when left with Esc.
bool parameterForm(App& app, int n, ReportParams& p) {
    Screen& scr = *app.screen;
    ProgramState& s = app.state;
    const Table* st = app.areas.at(area::ST);
    // The extra field applies only to statement 7, and only when `st` is open and has MIE_UM.
    const bool onlyField = n == 7 && st && st->hasField("MIE_UM");
    scr.setColor("");
    // Statement 7's box runs to row 25, below the screen: its lower edge is
    // not seen, and row 24 holds the extra field between the side bars.
    scr.box(13, 47, n == 7 ? 25 : 23, 79, BoxStyle::Single, true);
    if (onlyField) {
        scr.clear(24, 48, 24, 78);
        scr.say(24, 47, "│");
        scr.say(24, 79, "│");
    }
    Form f(scr);
    if (n == 1) {
        f.sayGet(14, 48, "ROK     :", p.MM_ROK, "9999");
    } else {
        f.sayGet(14, 48, "mm.rr   :", p.MM_MM, "99").valid([&p](Field&) {
            // MM_MM is compared as text, so only zero-padded months "01".."12" pass.
            return p.MM_MM >= "01" && p.MM_MM <= "12";
        });
        f.say(14, 60, ".");
        f.get(14, 61, p.MM_ROK, "9999");
    }
    Field& index = f.sayGet(16, 48, "Indeks  :", p.MM_INDEKS, "@!");
    // The history statement needs an index; the blank check rejects an empty value.
    if (n == 4) index.valid([&p](Field&) { return !isBlank(p.MM_INDEKS); });
    if (n != 4) {
        f.sayGet(18, 48, "Grupa   :", p.MM_GRUPA, "@!");
        // The department field appears when DZIAL.TXT exists or the department switch is on.
        if (fs::FILE_X("DZIAL.TXT") || s.departmentSwitch) f.sayGet(18, 67, "Dz:", p.MM_DZIAL, "@!");
    }
    f.sayGet(20, 48, "Drukarka:", s.M_DRUKARKA, "@!");
    f.sayGet(22, 48, "Data wydruku   :", p.MM_DATA);
    if (onlyField)
        f.sayGet(24, 48, "Tylko A-aktywne,U-umorzone:", s.TYLKO_AU, "!").valid([&s](Field&) {
            return s.TYLKO_AU == " " || s.TYLKO_AU == "A" || s.TYLKO_AU == "U";
        });
    scr.showCursor(true);
    const FormResult r = f.read();
    scr.showCursor(false);
    return !r.escaped;
}

void produce(App& app, const ReportMenuDeps& deps, const StatementInfo& info, ReportParams& p) {
    // The page-settings bar always comes first; its result is ignored because it is always true.
    STRONY_ST(app, info.pagesTitle);
    // For the history statement, an asset that cannot be positioned gives the message and nothing
    // is run.
    if (info.number == 4 && !positionHistoryAsset(app, p)) {
        app.ui.brief("Nie ma " + p.MM_INDEKS);
    } else if (Status s = runChoice(app, info, p, deps.preview); !s.ok()) {
        app.ui.brief(s.message());
    } else if (info.number == 7 && p.ZROB_DBF && app.screen) {
        app.screen->clear();
        app.ui.standing("Powstal dla EXCELA plik ksiega.dbf");
        app.ui.pause(3000);
    }
    // Reached by every branch, so the page settings are closed even after an error.
    reports::closePages(app);
}

}  // namespace

void DRUK_MENU(App& app, const ReportMenuDeps& deps) {
    if (!app.screen) return;
    Screen& scr = *app.screen;
    ProgramState& s = app.state;
    ColorGuard colors(scr);
    const Region screen = scr.saveAll();
    {
        AreaGuard areas(app.areas);
        const Table* st = app.areas.at(area::ST);
        const bool accounts = st && st->hasField("WN_000");
        const int n = chooseStatement(scr, accounts);
        const StatementInfo* info = statementInfo(n);
        if (info) {
            AssetBuffers& b = s.asset;
            // All seven filter buffers start as 16 blanks on each run; they stay blank when the
            // filter form is not shown.
            for (std::string* v : {&b.M_WN_000, &b.M_MA_000, &b.M_WN_400P, &b.M_WN_400, &b.M_WN_5_1, &b.M_WN_5_2,
                                   &b.M_WN_5_3})
                *v = std::string(16, ' ');
            {
                if (accounts && n != 4) filterForm(scr, b);
                // Copies are taken after the filter form and before the parameters are built;
                // restoreFilterFromCopies runs whether or not the parameter form is left with Esc.
                reports::takeFilterCopies(s);
                ReportParams p = initialParams(s, n, clock::today());
                // The history statement starts from the current record of `st`, unless the table
                // is at its end.
                if (n == 4 && st && !st->eof()) {
                    p.MM_INDEKS = st->str("INDEKS");
                    p.MM_NAZWA = st->str("NAZWA");
                }
                // Reset to a blank so statement 7 starts without the active or depreciated
                // restriction.
                if (n == 7) s.TYLKO_AU.assign(1, ' ');
                if (parameterForm(app, n, p)) produce(app, deps, *info, p);
                reports::restoreFilterFromCopies(s);
            }
        }
    }
    scr.restore(screen);
    scr.showCursor(false);
}

}  // namespace st
