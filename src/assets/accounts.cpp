#include "assets/accounts.h"
#include "base/text.h"

#include <algorithm>
#include <string>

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
#include "store/netuse.h"
#include "store/table.h"

namespace st {

namespace {

constexpr int kSearchMax = 8;

// Accounts that can be posted to: CZLON 0 and a real name.
bool postable(const Table& t) { return t.num("CZLON").isZero() && forms::rtrim(t.str("NAZWA")) != "***"; }

// A character of the list's incremental search.
bool searchChar(int k) {
    if (!key::isChar(k)) return false;
    const char c = static_cast<char>(k);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("@#*+-^").find(c) != std::string_view::npos;
}


// The first postable account beginning with `text`; true when found (pk then
// stands on it), otherwise pk is left where it was.
bool seekPostable(Table& pk, const std::string& text) {
    const uint32_t at = pk.recno();
    if (pk.seek(text).found()) {
        for (Status s; s.ok() && !pk.eof(); s = pk.skip(1)) {
            if (pk.str("NRKON").compare(0, text.size(), text) != 0) break;
            if (postable(pk)) return true;
        }
    }
    ignore(pk.go(at), "positioning only");
    return false;
}

// Opens the chart of the period in area 2 (building its missing index).
// 0: opened, 1: there is no chart, -1: it could not be opened.
int openChart(App& app) {
    WorkAreas& areas = app.areas;
    if (areas.at(area::PK)) return 0;
    const std::string path = chartPath(app);
    if (!fs::FILE_X(path + ".dbf")) return 1;
    const int selected = areas.selected();
    areas.select(area::PK);
    const std::string ntx = path + ".ntx";
    if (!fs::FILE_X(ntx)) {
        if (NET_USE(areas, app.ui, path, "pk", true, 1)) {
            ignore(areas.at(area::PK)->createIndex(fs::resolve(ntx), "nrkon"), "attached below");
            areas.close(area::PK);
        }
    }
    auto unavailable = [&] {
        app.ui.brief("Plik " + app.state.HH + "\\pk niedostepny");
        areas.select(selected);
        return -1;
    };
    if (!NET_USE(areas, app.ui, path, "pk", false, 5)) return unavailable();
    // Every look-up in the chart goes through its index: without it the
    // chart cannot be used.
    Table* pk = areas.at(area::PK);
    Status ix = fs::FILE_X(ntx) ? pk->attachIndex(fs::resolve(ntx)) : Status::NotFound(ntx);
    if (ix.ok()) ix = pk->setOrder(1);
    if (!ix.ok()) {
        areas.close(area::PK);
        return unavailable();
    }
    areas.select(selected);
    return 0;
}

}  // namespace

std::string chartPath(const App& app) { return fs::normalize(app.state.HH + "\\pk"); }

bool FUNPK_F(App& app, std::string_view kind) {
    Table* pk = app.areas.at(area::PK);
    if (!pk || !app.screen) return false;
    Screen& scr = *app.screen;
    ColorGuard colors(scr);
    const Region saved = scr.saveAll();

    forms::TableRows rows(app.areas, area::PK, {"NRKON", "NAZWA"}, postable);
    rows.settle();
    scr.setColor("N/W,W+/N");
    scr.box(0, 16, 9, 64, BoxStyle::Single, true);
    Grid grid(scr, rows, 1, 17, 8, 63);
    // The account column as wide as the account numbers; the name gets the
    // rest of the window, so both are seen at once.
    const FieldDef* nr = pk->field("NRKON");
    const FieldDef* name = pk->field("NAZWA");
    const int nrWidth = std::max(5, nr ? nr->width : 16);
    const int inner = 63 - 17 + 1;
    const int nameWidth = std::max(11, std::min(name ? name->width : 40, inner - nrWidth - 1));
    grid.addColumn("KONTO", nrWidth);
    grid.addColumn("NAZWA KONTA", nameWidth);
    grid.setColSep("│");
    grid.setHeadSep("┬─");
    grid.setColors("N/W,W+/N");
    grid.setFreeze(1);

    std::string search;
    auto showSearch = [&] { scr.sayData(24, 0, forms::fit(search, kSearchMax), makeAttr(0, 7)); };
    bool chosen = false;
    for (;;) {
        grid.stabilize();
        const int k = scr.keyboard().waitKey();
        if (k == key::Enter) {
            chosen = rows.isRow();
            break;
        }
        if (k == key::Esc) break;
        if (k == key::CtrlHome) {
            grid.goTop();
        } else if (k == key::CtrlEnd) {
            grid.goBottom();
        } else if (k == key::CtrlRight) {
            grid.panHome();
        } else if (k == key::CtrlLeft) {
            // not a key of this list
        } else if (k == key::Backspace) {
            if (!search.empty()) search.pop_back();
            if (search.empty())
                grid.goTop();
            else
                seekPostable(*pk, search);
            showSearch();
        } else if (searchChar(k)) {
            if (static_cast<int>(search.size()) < kSearchMax) {
                const std::string longer = search + upperAscii(static_cast<char>(k));
                if (seekPostable(*pk, longer)) search = longer;
            }
            showSearch();
        } else {
            grid.applyKey(k);
        }
    }
    scr.restore(saved);
    (void)kind;
    return chosen;
}

bool FUNKONTO1(App& app, int row, int col, std::string& account, std::string_view prefix) {
    (void)row;
    (void)col;
    (void)prefix;  // the list opens at the typed text or at its start
    const int open = openChart(app);
    if (open == 1) return true;  // no chart: any text
    if (open < 0) return false;
    if (forms::blank(account)) return true;

    Table* pk = app.areas.at(area::PK);
    const FieldDef* f = pk->field("NRKON");
    const size_t width = f ? static_cast<size_t>(f->width) : 16;
    std::string typed = forms::rtrim(account);
    if (pk->seek(forms::fit(typed, width)).found() && pk->num("CZLON").isZero()) return true;

    // The longest leading part of the typed text that begins an account.
    bool found = false;
    while (!typed.empty()) {
        if (pk->seek(typed).found()) {
            found = true;
            break;
        }
        typed.pop_back();
    }
    if (!found) ignore(pk->goTop(), "positioning only");


    const size_t varWidth = account.size() ? account.size() : 16;
    if (FUNPK_F(app, "Konto1"))
        account = forms::fit(pk->str("NRKON"), varWidth);
    else
        account = std::string(varWidth, ' ');
    return true;
}

}  // namespace st
