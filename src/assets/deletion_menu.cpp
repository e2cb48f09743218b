/*
 * Runs the browser's deletion menu and its four entries: liquidating the highlighted asset with a
 * date, restoring a liquidated one, deleting one under a password, or setting the whole register
 * aside under another password. Each entry asks first, and a refusal, Esc or a failed check leaves
 * the data untouched. KASUJ_MENU saves the screen, the selected area, the order and the record,
 * and puts them back afterwards unless the total deletion ended the run.
 */
#include "assets/deletion_menu.h"

#include <string>

#include "context/app.h"
#include "context/state.h"
#include "engine/deletion.h"
#include "assets/engine_adapter.h"
#include "base/ui.h"
#include "platform/clock.h"
#include "screen/form.h"
#include "screen/menu.h"
#include "screen/password_prompt.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "store/areas.h"
#include "store/netuse.h"
#include "store/records.h"
#include "store/table.h"
#include "util/password.h"

namespace st {

namespace {

constexpr int kTop = 8, kLeft = 11, kBottom = 16, kRight = 69;
constexpr const char* kAuthorLine = "     ST - ewidencja srodkow trwalych, wersja dla Linuksa";

Table* assetTable(App& app) { return app.areas.at(area::ST); }

// The highlighted asset, or nullptr when the grid stands on no record.
Table* currentAsset(App& app) {
    Table* st = assetTable(app);
    return st && !st->eof() ? st : nullptr;
}

// The asset index as stored (8 characters, as the questions show it).
std::string indexOf(const Table& st) { return st.str("INDEKS"); }

// U and DATA_LT of the current asset under its lock (the record read, set
// and stored whole); false when the lock was not had in time (nothing
// written).
bool setStatus(App& app, Table& st, const char* u, Date dataLt) {
    if (!REC_LOCK(st, 10)) {
        app.ui.timed("Kartoteka zajeta przez inne stanowisko", 2);
        return false;
    }
    AssetRecord asset = AssetRecord::load(st);
    asset.U = u;
    asset.DATA_LT = dataLt;  // not stored by a table without the field
    Status s = asset.store(st);
    if (s) s = st.flush();
    // The unlock always runs. Its status replaces s only when every step before it succeeded, so
    // the first failure is the one reported.
    if (Status u = st.unlock(); s) s = u;
    if (!s) {
        app.ui.alert("Nie zapisano kartoteki:;" + s.message());
        return false;
    }
    return true;
}

std::string busyText(const BusyRecord& b) {
    // Names the busy record by table: the asset file, the book year table, and any other area as
    // the tax year table, each with its year and index.
    std::string what = b.area == area::ST    ? "kartoteka " + b.indeks
                       : b.area == area::ROK ? "rok " + b.rok + " (ksiegowy) " + b.indeks
                                             : "rok " + b.rok + " (podatkowy) " + b.indeks;
    return "Rekord zajety przez inne stanowisko:;" + what + ";;Nic nie skasowano - sprobuj ponownie";
}

}  // namespace

void likwidujST(App& app) {
    Table* st = currentAsset(app);
    if (!st) return;
    Screen& scr = *app.screen;
    if (!app.ui.ask("Zlikwidowac " + indexOf(*st) + " ?", ' ')) return;
    Date dataLt = clock::today();
    bool escaped = false;
    {
        ColorGuard colors(scr);
        Region under = scr.save(okno::kTop, okno::kLeft, okno::kSaveBottom, okno::kRight);
        OKNO_(scr, "", "");  // the empty message frame
        Form f(scr);
        // Only a non-empty date is accepted, so the form ends either with a date or by Esc.
        f.sayGet(17, 35, "Data likwidacji:", dataLt).valid([](Field& fld) { return !fld.date().empty(); });
        escaped = f.read().escaped;
        scr.restore(under);
    }
    if (escaped) return;
    app.areas.select(area::ST);
    if (!setStatus(app, *st, "L", dataLt)) return;
    EngineContext engine = engineContext(app);
    ST_LIKWIDACJA(engine);
}

void przywrocST(App& app) {
    Table* st = currentAsset(app);
    // Only an asset marked L is offered; any other status returns without a question.
    if (!st || st->str("U") != "L") return;
    if (!app.ui.ask("Przywrocic " + indexOf(*st) + " ?", ' ')) return;
    // Undoing sets the status to a blank and the liquidation date to an empty date.
    setStatus(app, *st, " ", Date{});
}

bool KASUJ_ST(App& app) {
    Table* st = currentAsset(app);
    if (!st) return false;
    Screen& scr = *app.screen;
    if (!app.ui.ask("Skasowac ?", ' ')) return false;
    // The password comes after the question; a refusal at either step returns false with nothing
    // deleted.
    if (!HASLO(scr, deletePassword())) return false;
    AssetDeletion d = deleteAsset(app.areas, 10);
    if (d.busy) {
        app.ui.alert(busyText(*d.busy));
    } else if (!d.error.ok()) {
        app.ui.alert("Nie skasowano kartoteki:;" + d.error.message());
    } else if (!d.jpkSide.ok()) {
        app.ui.alert("Kartoteka skasowana, ale jej dane JPK zostaly:;" + d.jpkSide.message());
    }
    // True even when the JPK data could not be removed, since the asset itself is gone.
    return d.deleted;
}

void kasujWszystko(App& app, const RegisterReopener& reopen) {
    Screen& scr = *app.screen;
    if (!HASLO(scr, wipePassword())) return;
    // All four areas are closed before the register is set aside; if that fails, the reopener is
    // called when one was given.
    for (int a : {area::ST, area::ROK, area::ROK_P, area::GRUPY}) app.areas.close(a);
    Status s = setRegisterAside(app.dataDir);
    if (!s.ok()) {
        if (reopen) reopen();
        if (s.busy())
            app.ui.alert("Rejestr jest otwarty na innym stanowisku.;;Nic nie skasowano.");
        else
            app.ui.alert("Nie udalo sie skasowac rejestru:;" + s.message() + ";;Dane zostaly na miejscu.");
        return;
    }
    scr.clear();
    app.ui.timed("Skasowane wszystko", 1);
    app.ui.timed("Skasowane wszystko", 1);
    app.ui.timed("Uruchom program ponownie", 1);
    app.state.endRun = true;
}

void KASUJ_MENU(App& app, const RegisterReopener& reopen) {
    Screen& scr = *app.screen;
    ColorGuard colors(scr);
    // Saved before anything is drawn. With no asset table, the order and record stay 0 and are
    // never used.
    const Region screen = scr.saveAll();
    const int selected = app.areas.selected();
    Table* st = assetTable(app);
    const int order = st ? st->order() : 0;
    const uint32_t rec = st ? st->recno() : 0;

    scr.clear(kTop, kLeft, kBottom, kRight);
    scr.box(kTop, kLeft, kBottom, kRight, BoxStyle::Single);
    scr.hline(11, 12, 68, scr.standard());
    scr.say(15, 12, kAuthorLine);
    Menu m(scr);
    m.item(9, 12, " 1. Likwidacja srodka trwalego (kartoteka nie znika)     ");
    m.item(10, 12, " 2. Przywrocenie zlikwidowanego srodka trwalego          ");
    m.item(12, 12, " 3. Skasowanie kartoteki       (kartoteka znika)         ");
    m.item(13, 12, " 4. Skasowanie całości (wszystkich kartotek, zerowanie)  ");
    // Esc, or any value other than 1-4, falls through the switch to the restore with no action.
    const int choice = m.run(1);
    // The menu is removed before the entry runs, so its questions appear over the browser; the
    // second restore clears what they drew.
    scr.restore(screen);

    bool deleted = false;
    switch (choice) {
        case 1: likwidujST(app); break;
        case 2: przywrocST(app); break;
        case 3: deleted = KASUJ_ST(app); break;
        case 4: kasujWszystko(app, reopen); break;
        default: break;
    }
    if (app.state.endRun) return;  // the register is gone: the run ends
    scr.restore(screen);
    app.areas.select(selected);
    if (Table* t = assetTable(app)) {
        if (t->order() != order) ignore(t->setOrder(order), "restoring");
        // After a deletion the table stands on the following asset already.
        if (!deleted && t->recno() != rec) ignore(t->go(rec), "restoring");

    }
}

}  // namespace st
