#include "screen/screen_ui.h"

#include "screen/keyboard.h"
#include "screen/window.h"

namespace st {

void ScreenUi::brief(std::string_view text) { OKNO_(scr_, text); }
void ScreenUi::timed(std::string_view text, int seconds) { OKNO_(scr_, text, seconds); }
// A standing note is left on screen while the program works on without
// reading a key, so it is shown on the terminal at once.
void ScreenUi::standing(std::string_view text) {
    OKNO_(scr_, text, "...");
    scr_.flush();
}
void ScreenUi::alert(std::string_view text) { ALERT(scr_, text, {"Ok"}); }

bool ScreenUi::ask(std::string_view question, char def) {
    return OKNO(scr_, question, std::string(1, def));
}

int ScreenUi::saveBlock(int top, int left, int bottom, int right) {
    int h = nextHandle_++;
    blocks_[h] = scr_.save(top, left, bottom, right);
    return h;
}

void ScreenUi::restoreBlock(int handle) {
    auto it = blocks_.find(handle);
    if (it == blocks_.end()) return;
    scr_.restore(it->second);
    blocks_.erase(it);
}

bool ScreenUi::pause(int ms) {
    Keyboard& kb = scr_.keyboard();
    if (ms <= 0) return kb.inkey(0) != 0;
    return kb.pause(ms);
}

int ScreenUi::lastKey() const { return scr_.keyboard().lastKey(); }

void ScreenUi::progressLine(std::string_view text) {
    scr_.qout(text);
    scr_.flush();
}

}  // namespace st
