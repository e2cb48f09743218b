/*
 * Runs a light-bar menu over a list of positioned items. item() converts UTF-8 text through the
 * code page, while itemData() stores bytes as given. run() loops on waitKey and redraws only the
 * old and new highlighted items after each move. cur is zero-based inside run and reported
 * one-based; 0 means Esc or an empty menu.
 */
#include "screen/menu.h"

#include "text/codepage.h"
#include "screen/keyboard.h"
#include "platform/keys.h"
#include "screen/screen.h"

namespace st {

Menu& Menu::item(int row, int col, std::string_view utf8) {
    items_.push_back({row, col, scr_.codePage().fromUtf8(utf8)});
    return *this;
}

Menu& Menu::itemData(int row, int col, std::string_view bytes) {
    items_.push_back({row, col, std::string(bytes)});
    return *this;
}

void Menu::drawItem(std::size_t i, bool hilite) {
    const ColorSet& c = scr_.colorSet();
    scr_.sayData(items_[i].row, items_[i].col, items_[i].text, hilite ? c.enhanced : c.standard);
}

void Menu::draw() {
    for (std::size_t i = 0; i < items_.size(); ++i) drawItem(i, false);
}

int Menu::run(int start) {
    Keyboard& kb = scr_.keyboard();
    // An empty menu returns 0 at once, without drawing or waiting: the same value as Esc.
    if (items_.empty()) return 0;
    int n = static_cast<int>(items_.size());
    // An out-of-range start falls back to the first item; with 3 items, start 0 and start 5 both
    // begin on item 1.
    int cur = (start >= 1 && start <= n) ? start - 1 : 0;
    const CodePage& cp = scr_.codePage();
    draw();
    for (;;) {
        drawItem(static_cast<std::size_t>(cur), true);
        scr_.setCursor(items_[cur].row, items_[cur].col);
        int k = kb.waitKey();
        int prev = cur;
        switch (k) {
            case key::Esc: drawItem(static_cast<std::size_t>(cur), false); return 0;
            case key::Enter: return cur + 1;
            case key::Up:
            // Adding n - 1 instead of subtracting 1 keeps the modulo non-negative: with 3 items,
            // cur 0 becomes (0+2)%3 = 2, the last item.
            case key::Left: cur = (cur + n - 1) % n; break;
            case key::Down:
            case key::Right: cur = (cur + 1) % n; break;
            case key::Home:
            case key::PgUp:
            case key::CtrlPgUp: cur = 0; break;
            case key::End:
            case key::PgDn:
            case key::CtrlPgDn: cur = n - 1; break;
            default:
                // Space is excluded because matching uses the first non-blank character. Both
                // sides go through the code page's upper, so case does not matter. The first item
                // that matches wins, and an item of only blanks never matches.
                if (key::isChar(k) && k != ' ') {
                    std::uint8_t up = cp.upper(static_cast<std::uint8_t>(k));
                    for (int i = 0; i < n; ++i) {
                        const std::string& t = items_[i].text;
                        std::size_t p = t.find_first_not_of(' ');
                        if (p != std::string::npos &&
                            cp.upper(static_cast<std::uint8_t>(t[p])) == up) {
                            drawItem(static_cast<std::size_t>(cur), false);
                            drawItem(static_cast<std::size_t>(i), true);
                            return i + 1;
                        }
                    }
                }
                break;
        }
        // Only the previous item is redrawn plain; the new one is highlighted at the top of the
        // next pass.
        if (prev != cur) drawItem(static_cast<std::size_t>(prev), false);
    }
}

int MENU_TO(Screen& scr, const std::vector<MenuItem>& items, int start) {
    Menu m(scr);
    // Texts go in through itemData, so they must already be data bytes.
    for (const auto& it : items) m.itemData(it.row, it.col, it.text);
    return m.run(start);
}

}  // namespace st
