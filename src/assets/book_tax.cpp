/*
 * Shows a two-entry menu in a box over rows 13-16, puts back what was under it, and records the
 * choice in AMOR_KP. Without a screen nothing is asked.
 */
#include "assets/book_tax.h"

#include "context/app.h"
#include "context/state.h"
#include "screen/menu.h"
#include "screen/screen.h"

namespace st {

bool WYBOR_KP(App& app) {
    if (!app.screen) return true;
    Screen& scr = *app.screen;
    ColorGuard colors(scr);
    const Region under = scr.save(13, 28, 16, 53);
    scr.setColor("");
    scr.box(13, 28, 16, 53, BoxStyle::Single, true);
    Menu menu(scr);
    menu.item(14, 29, "1. Amortyzacja ksiegowa ");
    menu.item(15, 29, "2. Amortyzacja podatkowa");
    // The highlight starts on the view now in force.
    const int choice = menu.run(app.state.AMOR_KP == "P" ? 2 : 1);
    if (choice == 1) app.state.AMOR_KP = "K";
    if (choice == 2) app.state.AMOR_KP = "P";
    scr.restore(under);
    return true;
}

}  // namespace st
