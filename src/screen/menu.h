// Light-bar menus: items at given positions, one highlighted.
//
//   Menu m(scr);
//   m.item(14, 29, "1. Amortyzacja ksiegowa ");
//   m.item(15, 29, "2. Amortyzacja podatkowa");
//   int choice = m.run(current);   // 1-based; 0 = Esc
//
// Items are drawn in the standard colour of the current colour set, the
// highlighted one in the enhanced colour.  Keys: Up/Left previous and
// Down/Right next item, wrapping from the last to the first and back; Home
// and PgUp first item, End and PgDn last item; Enter chooses the highlighted
// item; a key equal to the first non-blank character of an item (letters in
// either case) highlights and chooses that item; Esc returns 0 (no choice).
// Hot keys (keyboard.h) run while the menu waits.  lastKey() afterwards is
// the key that ended the menu.  The menu leaves its items on the screen;
// callers restore what they saved.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace st {

class Screen;

struct MenuItem {
    int row = 0, col = 0;
    std::string text;  // data bytes (converted from UTF-8 by item())
};

class Menu {
public:
    explicit Menu(Screen& scr) : scr_(scr) {}
    // Adds an item; the text is UTF-8 (itemData: data bytes).
    Menu& item(int row, int col, std::string_view utf8);
    Menu& itemData(int row, int col, std::string_view bytes);
    // Runs the menu starting on item `start` (1-based; out of range = 1).
    // Returns the chosen item (1-based) or 0 for Esc.
    int run(int start = 1);
    // Draws all items without waiting (none highlighted).
    void draw();
    std::size_t size() const { return items_.size(); }

private:
    void drawItem(std::size_t i, bool hilite);
    Screen& scr_;
    std::vector<MenuItem> items_;
};

// One-call form: items placed and chosen in one call.
int MENU_TO(Screen& scr, const std::vector<MenuItem>& items, int start = 1);

}  // namespace st
