/*
 * Runs the asset browser. TB_ST builds a Browser, and open() saves the caller's screen, cursor,
 * area and record into Saved, relates the table and builds the AssetRows and Grid. STERUJPRZEGL
 * then alternates STABILIZACJA (redraw, then wait for a key) with dispatch until F10 or endRun,
 * and close() puts the saved state back. Views and commands may select other work areas and move
 * records, so several methods select area::ST again before using the grid. Settings shared with
 * other code live in app_.state: M_III picks the upper view and L_COLPOS the column to come back
 * to.
 */
#include "browser/browser.h"

#include "context/app.h"
#include "text/polish.h"
#include "context/state.h"
#include "assets/form_support.h"
#include "assets/stolpl.h"
#include "assets/asset_card.h"
#include "assets/book_tax.h"
#include "engine/depreciation.h"
#include "assets/seven_years.h"
#include "assets/year_card.h"
#include "base/ui.h"
#include "platform/fs.h"
#include "screen/keyboard.h"
#include "platform/keys.h"
#include "screen/menu.h"
#include "screen/screen.h"
#include "store/areas.h"
#include "store/opening.h"
#include "store/table.h"

namespace st {

namespace {

constexpr Attr kBrownOnBlack = makeAttr(6, 0);
constexpr Attr kYellowOnBlack = makeAttr(14, 0);
constexpr Attr kWhiteOnBlack = makeAttr(7, 0);

constexpr int kGridTop = 15, kGridBottom = 23, kKeyRow = 24;
constexpr int kOrderCol = 12;

}  // namespace

// ---------------------------------------------------------------------------
// AssetRows

AssetRows::AssetRows(App& app, int area) : TableRows(app.areas, area) {}

// Out-of-range columns and a closed table give empty text, so a redraw after a command closed the
// table shows blanks.
std::string AssetRows::cell(int col) {
    Table* t = table();
    if (!t || col < 0 || col >= static_cast<int>(cols_.size())) return {};
    return cellText(*t, cols_[col]);
}

// Gives -1 for a column outside the list.
int AssetRows::columnWidth(int col) {
    if (col < 0 || col >= static_cast<int>(cols_.size())) return -1;
    return cols_[col].width;
}

// ---------------------------------------------------------------------------
// Browser

struct Browser::Saved {
    Region screen;
    int cursorRow = 0, cursorCol = 0;
    // Stays 0 when no area was current, and close() then selects nothing.
    int area = 0;
    uint32_t recno = 0;
};

Browser::Browser(App& app, std::string table, std::string alias, BrowserCommands commands)
    : app_(app), table_(std::move(table)), alias_(std::move(alias)), commands_(std::move(commands)) {}

Browser::~Browser() = default;

Table* Browser::st() const { return app_.areas.at(area::ST); }

bool Browser::open() {
    Screen& scr = *app_.screen;
    ProgramState& s = app_.state;

    // 1. Screen, cursor, and the caller's area and record.
    saved_ = std::make_unique<Saved>();
    // Saved is filled before anything can fail, so close() can put it back even when open() gives
    // up.
    saved_->screen = scr.saveAll();
    saved_->cursorRow = scr.row();
    saved_->cursorCol = scr.col();
    if (Table* t = app_.areas.cur()) {
        saved_->area = app_.areas.selected();
        saved_->recno = t->recno();
    }
    // 2. Forms start in insert mode.
    scr.setInsertMode(true);

    // 3. The start-up has opened the table: the relation to `rok` again and
    //    the first record.
    app_.areas.select(area::ST);
    if (!st()) {
        // opened_ is still false here, so close() restores without clearing the screen.
        close();
        return false;
    }
    relateAssetTable(app_.areas);

    // 4. The department switch follows the company name.
    s.departmentSwitch = false;
    if (Table* firma = app_.areas.at(area::FIRMA)) {
        if (firma->hasField("NODB")) {
            std::string name = scr.codePage().upper(firma->str("NODB"));
            // The switch is on when the upper-cased company name contains "KLON"; without a NODB
            // field it stays off.
            s.departmentSwitch = name.find("KLON") != std::string::npos;
        }
    }

    // 5. Order 1 (by date), first record.
    app_.areas.select(area::ST);
    Table* t = st();
    Status first = t->setOrder(1);
    // goTop runs only after setOrder succeeded; a failure is shown, but open() goes on.
    if (first) first = t->goTop();
    report(first);

    // 6. The grid over rows 15-23, one column per field.
    rows_ = std::make_unique<AssetRows>(app_, area::ST);
    rows_->setColumns(assetColumns(*t));
    grid_ = std::make_unique<Grid>(scr, *rows_, kGridTop, 0, kGridBottom, 79);
    for (const GridColumn& c : rows_->columns())
        grid_->addColumn(c.heading, c.width, c.field.type == 'N');

    // 7. Separators, colour pairs, the column to come back to.
    grid_->setHeadSep("┬─");
    grid_->setColSep("│");
    grid_->setFootSep("┴─");
    grid_->setColors("GR/N,N/GR,W/N,N/W");
    // An L_COLPOS of 0 means the first column; dispatch stores the current column back each round.
    grid_->setColPos(s.L_COLPOS == 0 ? 1 : s.L_COLPOS);

    // 8. Row 24.
    writeKeyLine();
    opened_ = true;
    return true;
}

void Browser::writeKeyLine() {
    app_.screen->say(kKeyRow, 0, keyHelpLine(), kBrownOnBlack);
}

void Browser::close() {
    if (!saved_) return;
    Screen& scr = *app_.screen;
    // The screen is cleared only when open() finished. A second close() returns at once because
    // saved_ is gone.
    if (opened_) scr.clear();
    if (saved_->area != 0) {
        app_.areas.select(saved_->area);
        if (Table* t = app_.areas.at(saved_->area)) ignore(t->go(saved_->recno), "restoring");
    }
    scr.showCursor(false);
    scr.setCursor(saved_->cursorRow, saved_->cursorCol);
    scr.setColor("");
    scr.restore(saved_->screen);
    saved_.reset();
    opened_ = false;
}

void Browser::PODSWLIN(bool on) {
    Table* t = st();
    bool finished = t && isFinishedAsset(*t, app_.state.M_ROK);
    // Finished assets use pairs 4 and 3 for on and off, other assets pairs 2 and 1.
    if (finished)
        grid_->colorRow(on ? 4 : 3);
    else
        grid_->colorRow(on ? 2 : 1);
}

void Browser::SAY_KLUCZ(bool on) {
    if (app_.areas.selected() == area::ST) {
        if (Table* t = st()) app_.screen->say(kKeyRow, kOrderCol, orderLabel(t->order()), kYellowOnBlack);
    }
    PODSWLIN(on);
}

int Browser::yearArea() const {
    Table* t = st();
    // Gives ROK_P only in the tax view ("P"), on a real record, with ROK_P open and a separate tax
    // schedule; otherwise ROK.
    if (app_.state.AMOR_KP == "P" && t && !t->eof() && app_.areas.at(area::ROK_P) &&
        hasSeparateTaxSchedule(*t, app_.dataDir))
        return area::ROK_P;
    return area::ROK;
}

void Browser::drawUpperView() {
    Table* t = st();
    if (!t) return;
    // The views read the current asset; whatever they move, the grid's record
    // and the selected area stay.
    const uint32_t rec = t->recno();
    app_.areas.select(area::ST);
    switch (app_.state.M_III) {
        case 1: KARTOTEKAROK(app_, 1, yearArea()); break;
        case 2: UMORZ_LATA(app_, yearArea()); break;
        default: KARTOTEKAST(app_, 1); break;
    }
    app_.areas.select(area::ST);
    // The views may move the record. Only a changed record number leads to a move back, and a
    // failure of that move is reported.
    if (Table* again = st(); again && again->recno() != rec) report(again->go(rec));
}

void Browser::report(const Status& s) {
    // Only the message is compared, and success does not reset it, so a failure repeated after
    // successes stays silent until a different failure has been shown.
    if (s.ok() || s.message() == lastFailure_) return;
    lastFailure_ = s.message();
    app_.ui.alert(s.message());
}

void Browser::redraw() {
    app_.areas.select(area::ST);
    // Rows are re-read first so that takeFailure reports this round's read; SAY_KLUCZ recolours
    // the row after the view is drawn.
    grid_->stabilize();
    report(rows_->takeFailure());
    PODSWLIN(true);
    drawUpperView();
    SAY_KLUCZ(true);
}

int Browser::STABILIZACJA() {
    redraw();
    int key = app_.screen->keyboard().waitKey();
    // The highlight comes off before the key's command runs.
    PODSWLIN(false);
    return key;
}

void Browser::FRESHORDER() {
    Table* t = st();
    if (!t) return;
    app_.areas.select(area::ST);
    // The table's record after the command is the target the cursor row walks to.
    const long rec = static_cast<long>(t->recno());
    grid_->stabilize();
    if (st()->eof()) return;
    // The grid keeps its cursor row; walk it up until it stands on the asset
    // it stood on before the command (or the top of the table is reached).
    while (rows_->rowId() != rec) {
        // up() returning false means the top was reached, and the loop stops there.
        if (!grid_->up()) break;
        grid_->stabilize();
    }
}

void Browser::STERUJPRZEGL() {
    Screen& scr = *app_.screen;
    // Cursor visibility and the colour set are put back when the loop ends.
    const bool cursorWas = scr.cursorShown();
    const ColorSet colorsWere = scr.colorSet();
    scr.showCursor(false);
    grid_->stabilize();
    for (;;) {
        int key = STABILIZACJA();
        if (!dispatch(key)) break;
    }
    scr.showCursor(cursorWas);
    scr.setColorSet(colorsWere);
}

bool Browser::dispatch(int key) {
    if (key == key::F10) return false;
    // Alt combinations never search. Other keys search when IncrementalSearch accepts them under
    // ZNAKI, and Backspace always edits the search.
    const bool searchChar = !key::isAlt(key) && search_.isSearchChar(key, app_.state.ZNAKI);
    if (key == key::Backspace || searchChar) {
        searchKey(key);
    } else {
        commandKey(key);
        if (app_.state.endRun) return false;  // the register is gone
        FRESHORDER();
    }
    app_.state.L_COLPOS = grid_->colPos();
    return true;
}

void Browser::searchKey(int key) {
    Screen& scr = *app_.screen;
    Table* t = st();
    if (!t) return;
    app_.areas.select(area::ST);
    // Row 24's search columns are blanked before the first character.
    if (search_.text().empty()) scr.say(kKeyRow, 0, std::string(IncrementalSearch::kShownWidth, ' '), kWhiteOnBlack);
    bool found = key == key::Backspace ? search_.backspace(*t) : search_.type(*t, static_cast<char>(key));
    // The text is shown only when the search found a record.
    if (found) scr.sayData(kKeyRow, 0, search_.shown(), kWhiteOnBlack);
}

void Browser::nextOrder() {
    Table* t = st();
    if (!t) return;
    // Cycles orders 1, 2, 3 and back to 1, falling back to 1 when the table has fewer indexes:
    // order 2 with two indexes gives 3, which becomes 1.
    int next = t->order() % 3 + 1;
    if (next > t->indexCount()) next = 1;
    report(t->setOrder(next));
    search_.clear();
    app_.screen->say(kKeyRow, 0, std::string(IncrementalSearch::kShownWidth, ' '), kWhiteOnBlack);
}

// Keys that start another routine first highlight the row so it stays marked while that routine
// runs. F4 needs a current record, Alt+U needs the WN_000 field, and Esc cycles M_III through 0,
// 1, 2.
void Browser::commandKey(int key) {
    ProgramState& s = app_.state;
    app_.areas.select(area::ST);
    switch (key) {
        case key::F1:
            WYBOR_KP(app_);
            return;
        case key::Tab:
            nextOrder();
            return;
        case key::F9:
            PODSWLIN(true);
            if (commands_.reportMenu) commands_.reportMenu(app_, *grid_);
            return;
        case key::AltK:
            if (commands_.calculator) commands_.calculator(app_);
            return;
        case key::AltJ:
            PODSWLIN(true);
            if (commands_.jpkExport) commands_.jpkExport(app_);
            return;
        case key::F8:
            PODSWLIN(true);
            if (commands_.liquidationMenu) commands_.liquidationMenu(app_, *grid_);
            return;
        case key::F4:
            if (st() && !st()->eof()) {
                PODSWLIN(true);
                editCurrentView();
            }
            return;
        case key::F5:
            PODSWLIN(true);
            KARTOTEKAST(app_, 0);
            return;
        case key::AltP:
            PODSWLIN(true);
            convertNames();
            return;
        case key::AltU:
            if (st() && st()->hasField("WN_000")) {
                PODSWLIN(true);
                toggleAccounts();
            }
            return;
        case key::Esc:
            s.M_III = (s.M_III + 1) % 3;
            return;
        default:
            grid_->applyKey(key);  // movement keys; anything else does nothing
            return;
    }
}

void Browser::editCurrentView() {
    // Calls the same views as drawUpperView, passing 2 where drawUpperView passes 1.
    switch (app_.state.M_III) {
        case 1: KARTOTEKAROK(app_, 2, yearArea()); break;
        case 2: UMORZ_LATA(app_, yearArea()); break;
        default: KARTOTEKAST(app_, 2); break;
    }
    app_.areas.select(area::ST);
}

void Browser::convertNames() {
    Screen& scr = *app_.screen;
    if (!app_.ui.ask("Konwertowac polskie znaki w nazwach ?", 'N')) return;
    int item = 0;
    {
        // The block ends with the box's area restored and the colour guard gone before STOLPL
        // runs; item 0 means no choice was made.
        Region under = scr.save(15, 15, 21, 63);
        ColorGuard colors(scr);
        scr.box(15, 15, 21, 63, BoxStyle::Single, true);
        scr.hline(18, 17, 61, scr.standard());
        std::array<std::string, 4> lines = stolplMenuLines();
        Menu m(scr);
        m.itemData(16, 17, lines[0]);
        m.itemData(17, 17, lines[1]);
        m.itemData(19, 17, lines[2]);
        m.itemData(20, 17, lines[3]);
        item = m.run(1);
        scr.restore(under);
    }
    if (item == 0) return;
    app_.areas.select(area::ST);
    forms::refused(app_, STOLPL(app_.areas, app_.ui, item));
    app_.areas.select(area::ST);

}

void Browser::toggleAccounts() {
    std::string chart = app_.state.HH + "\\PK.DBF";
    // Toggles only when PK.DBF exists under HH; otherwise the path looked for is shown briefly.
    if (fs::FILE_X(chart))
        app_.state.DAC_KONTA = !app_.state.DAC_KONTA;
    else
        app_.ui.brief(chart);
}

void TB_ST(App& app, const std::string& table, const std::string& alias, const BrowserCommands& commands) {
    Browser b(app, table, alias, commands);
    // A failed open() has already closed, so there is no close() here.
    if (!b.open()) return;
    b.STERUJPRZEGL();
    b.close();
}

}  // namespace st
