// The asset browser: the program's main screen.
//
//   rows 0-14   the view of the highlighted asset: year card (M_III 1),
//               seven-year view (2) or asset card (0), drawn without input
//   rows 15-23  the grid over `st` (area 11): headings, separator, six rows
//               of assets, closing separator; one column per field
//   row 24      search text (columns 0-10), order name (12-31), key help
//
// Every round of the key loop re-reads the visible rows and redraws the upper
// view, so changes made by other stations and by the commands show at once.
// Nothing is cached between rounds.
//
// The colours of the grid are four pairs: 1 brown on black (ordinary rows),
// 2 black on brown (the highlighted row), 3 grey on black (a finished asset's
// row while a command runs on it), 4 black on white (the highlighted row of a
// finished asset).  See isFinishedAsset() in columns.h.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/columns.h"
#include "browser/search.h"
#include "screen/grid.h"
#include "screen/table_rows.h"

namespace st {

struct App;
class Table;

// The grid's rows: the records of the asset table in its current order, as
// the table layer shows them (deleted records hidden), paged as every table
// grid is (TableRows); cells are formatted by cellText().  The table is looked
// up in its work area at every call, so a command that closes and reopens it
// does not leave the grid on a dead table.
class AssetRows : public TableRows {
public:
    AssetRows(App& app, int area);
    void setColumns(std::vector<GridColumn> cols) { cols_ = std::move(cols); }
    const std::vector<GridColumn>& columns() const { return cols_; }

    std::string cell(int col) override;
    int columnWidth(int col) override;

private:
    std::vector<GridColumn> cols_;
};

// The commands of the key loop that live in the features above the browser.
// The start-up fills them in and passes them to the browser.  An empty slot
// makes its key do nothing (the grid is only resynchronised).
struct BrowserCommands {
    std::function<void(App&, Grid&)> liquidationMenu;  // F8: KASUJ_MENU
    std::function<void(App&, Grid&)> reportMenu;       // F9: DRUK_MENU
    std::function<void(App&)> calculator;              // Alt+K: KALK
    std::function<void(App&)> jpkExport;               // Alt+J: the JPK file of a year
};

class Browser {
public:
    Browser(App& app, std::string table, std::string alias, BrowserCommands commands = {});
    ~Browser();

    // TB_ST steps 1-8: relates the asset table (opened by the start-up) to
    // `rok` on its first record, builds the grid and writes row 24.  False
    // when the asset table is not open (nothing is left changed).
    bool open();
    // The key loop (STERUJPRZEGL) until F10.
    void STERUJPRZEGL();
    // Ends the run: TB_ST step 10 (screen, area and record put back).
    void close();

    // Redraw and wait: re-reads the rows, highlights, draws the upper view,
    // writes the order name, waits for a key, removes the highlight and
    // returns the key.
    int STABILIZACJA();
    // One round without the wait: the redraw part of STABILIZACJA (used by
    // the benchmark and by tests that look at the screen between keys).
    void redraw();
    // Carries out one key as the loop does (search, movement, command) and
    // resynchronises; false for F10.
    bool dispatch(int key);

    // Colours the current row: pair 2 (on) or 1 (off); 4 or 3 for a
    // finished asset.
    void PODSWLIN(bool on);
    // Writes the order name on row 24 (when area 11 is selected), then
    // colours the row as PODSWLIN does.
    void SAY_KLUCZ(bool on);
    // Keeps the highlighted row on the same asset after a command.
    void FRESHORDER();
    // The upper view of the highlighted asset, without input.
    void drawUpperView();

    Grid& grid() { return *grid_; }
    AssetRows& rows() { return *rows_; }
    const IncrementalSearch& search() const { return search_; }
    // The year table area the views use for the current asset: 22 in the
    // tax view for an asset with a separate tax schedule, else 12.
    int yearArea() const;

private:
    void searchKey(int key);
    void commandKey(int key);
    void writeKeyLine();
    void nextOrder();
    void convertNames();   // Alt+P
    void toggleAccounts(); // Alt+U
    void editCurrentView();  // F4
    Table* st() const;
    // A failed read or move of the register: shown once (the same failure
    // met again on every round is not shown again).
    void report(const Status& s);

    App& app_;
    std::string table_, alias_;
    BrowserCommands commands_;
    std::unique_ptr<AssetRows> rows_;
    std::unique_ptr<Grid> grid_;
    IncrementalSearch search_;
    bool opened_ = false;
    std::string lastFailure_;

    // What TB_ST puts back at the end.
    struct Saved;
    std::unique_ptr<Saved> saved_;
};

// TB_ST: runs the browser on the table until F10.
void TB_ST(App& app, const std::string& table, const std::string& alias, const BrowserCommands& commands = {});

}  // namespace st
