#include "assets/groups.h"

#include <array>
#include <string>
#include <utility>

#include "context/app.h"
#include "context/state.h"
#include "assets/form_support.h"
#include "base/ui.h"
#include "platform/fs.h"
#include "screen/grid.h"
#include "screen/keyboard.h"
#include "platform/keys.h"
#include "screen/screen.h"
#include "store/areas.h"
#include "store/layouts.h"
#include "store/netuse.h"
#include "store/table.h"

namespace st {

namespace {

constexpr const char* kTable = "st_grupy";
constexpr const char* kIndex = "st_grupy.ntx";

const std::array<std::pair<const char*, const char*>, 11> kDefaultGroups{{
    {"0", "Grunty"},
    {"1", "Budynki i lokale"},
    {"2", "Obiekty inzynierii ladowej i wodnej"},
    {"3", "Kotly i maszyny energetyczne"},
    {"4", "Maszyny, urzadzenia i aparaty ogolnego zastosowania"},
    {"5", "Specjalistyczne maszyny, urzadzenia i aparaty"},
    {"6", "Urzadzenia techniczne"},
    {"7", "Srodki transportu"},
    {"8", "Narzedzia, przyrzady, ruchomosci i wyposazenie"},
    {"9", "Inwentarz zywy"},
    {"X", "Wartosci niematerialne i prawne"},
}};

// Whether the dictionary holds group "X" (any record of it).  A look-up
// that could not be made says nothing; the dictionary is then kept.
bool hasGroupX(Table& t) {
    if (t.indexCount() > 0) {
        if (!t.setOrder(1).ok()) return true;
        return !t.seek("X       ").notFound();
    }
    Status s = t.goTop();
    for (; s.ok() && !t.eof(); s = t.skip(1))
        if (forms::rtrim(t.str("GRUPA")) == "X") return true;
    return !s.ok();
}

// On a station that has the dictionary to itself: the index rebuilt and,
// when the dictionary is empty or lacks group "X", the default groups in
// place of its contents.
void maintain(App& app) {
    WorkAreas& areas = app.areas;
    if (!NET_USE(areas, app.ui, kTable, kTable, true, 1)) return;
    Table* t = areas.at(area::GRUPY);
    // A step the files refuse ends the upkeep: the next opening tries again.
    ignore(fs::remove(kIndex), "replaced next");
    if (!t->createIndex(fs::resolve(kIndex), kKeyGroups).ok() || !t->goTop().ok()) {
        areas.close(area::GRUPY);
        return;
    }
    const bool emptyTable = t->eof();
    if (!emptyTable && hasGroupX(*t)) {
        areas.close(area::GRUPY);
        return;
    }
    // Emptied: a fresh table in place of the old one.
    areas.close(area::GRUPY);
    if (!TWORZ(areas, app.ui, groupsDescriptor())) return;
    if (!NET_USE(areas, app.ui, kTable, kTable, true, 1)) return;
    t = areas.at(area::GRUPY);
    ignore(fs::remove(kIndex), "replaced next");
    if (!t->createIndex(fs::resolve(kIndex), kKeyGroups).ok()) {
        areas.close(area::GRUPY);
        return;
    }
    for (const auto& [code, name] : kDefaultGroups) {
        if (!ADD_REC(*t, 1)) continue;
        Status w = t->put("GRUPA", code);
        if (w) w = t->put("NAZWA", name);
        Status u = t->unlock();
        if (!w.ok() || !u.ok()) break;  // the disk refuses: the next opening tries again
    }
    areas.close(area::GRUPY);
}

}  // namespace

bool openGroups(App& app) {
    WorkAreas& areas = app.areas;
    const int selected = areas.selected();
    areas.select(area::GRUPY);
    if (!fs::FILE_X("ST_GRUPY.DBF")) TWORZ(areas, app.ui, groupsDescriptor());
    if (!areas.at(area::GRUPY)) {
        maintain(app);
        areas.select(area::GRUPY);
        if (!NET_USE(areas, app.ui, kTable, kTable, false, 1)) {
            app.ui.brief(std::string("Baza ") + kTable + " zajeta");
            areas.select(selected);
            return false;
        }
        Table* t = areas.at(area::GRUPY);
        // Without its index the list still shows, in record order.
        if (fs::FILE_X(kIndex)) ignore(t->attachIndex(fs::resolve(kIndex)), "record order then");
        if (t->indexCount() > 0) ignore(t->setOrder(1), "nothing pending");
    }
    areas.select(selected);
    return true;
}

bool GRUPA_HELP(App& app) {
    if (!app.screen) return false;
    Screen& scr = *app.screen;
    WorkAreas& areas = app.areas;
    ColorGuard colors(scr);
    const Region saved = scr.saveAll();
    const int selected = areas.selected();
    if (!openGroups(app)) {
        scr.restore(saved);
        return false;
    }
    areas.select(area::GRUPY);
    Table* t = areas.at(area::GRUPY);

    // Start on the typed group, or on the first one.
    const std::string typed = forms::rtrim(app.state.asset.M_GRUPA);
    if (typed.empty() || !t->seek(typed).found()) ignore(t->goTop(), "positioning only");


    forms::TableRows rows(app.areas, area::GRUPY, {"GRUPA", "NAZWA"});
    scr.setColor("N/W,W+/N");
    scr.box(8, 13, 20, 74, BoxStyle::Single, true);
    Grid grid(scr, rows, 9, 14, 19, 73);
    grid.addColumn("Grupa", 8);
    grid.addColumn("Nazwa", 51);
    grid.setColSep("│");
    grid.setHeadSep("┬─");
    grid.setColors("N/W,W+/N");
    grid.setColPos(2);

    bool chosen = false;
    for (;;) {
        grid.stabilize();
        const int k = scr.keyboard().waitKey();
        if (k == key::Enter) {
            if (!rows.empty() && rows.isRow()) {
                app.state.asset.M_GRUPA = forms::fit(t->str("GRUPA"), app.state.asset.M_GRUPA.size());
                chosen = true;
            }
            break;
        }
        if (k == key::Esc) break;
        grid.applyKey(k);
    }
    areas.select(selected);
    scr.restore(saved);
    return chosen;
}

}  // namespace st
