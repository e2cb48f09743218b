/*
 * Shows and edits a statement's page settings before it runs. STRONY_ST opens the page-settings
 * record, reads the printer and lines per page in a bar over rows 22-24, writes back the printer's
 * first 8 characters, and stores the lines unless the form was left with Esc. It then restores the
 * saved region and the area that was selected on entry.
 */
#include "reports/ui/pages_bar.h"

#include "context/app.h"
#include "context/state.h"
#include "base/ui.h"
#include "reports/frame.h"
#include "reports/pages.h"
#include "screen/form.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "store/areas.h"
#include "store/table.h"

namespace st {

bool STRONY_ST(App& app, std::string_view title) {
    const int selected = app.areas.selected();
    if (!reports::openPagesRecord(app, title)) {
        app.ui.brief("Problem z strony.dbf");
        return true;
    }
    // Without a screen the record is opened but nothing is shown, and the result is still true.
    if (!app.screen) return true;
    Screen& scr = *app.screen;
    ColorGuard colors(scr);
    colors.alsoVisibility();
    const Region under = scr.save(22, 0, 24, 79);
    scr.keyboard().clear();
    scr.setColor("B+/W,W+/B");
    scr.box(22, 0, 24, 79, BoxStyle::Single, true);

    const Table* t = app.areas.at(area::STRONY);
    std::string printer = reports::fit(app.state.M_DRUKARKA, 8);
    Decimal lines = Decimal::fromInt(reports::pagesLines(app));
    Form f(scr);
    f.sayData(23, 1, t->str("PROCEDURA"));
    f.sayGet(23, 32, "Drukarka:", printer, "@!");
    f.sayGet(23, 51, "Ile wierszy na stronie ?", lines, "999").valid([](Field& fl) {
        return fl.number() >= Decimal();
    });
    scr.showCursor(true);
    const FormResult r = f.read();
    scr.showCursor(false);
    // Only the first 8 characters are replaced; whatever follows them in M_DRUKARKA is kept.
    app.state.M_DRUKARKA = printer + app.state.M_DRUKARKA.substr(std::min<std::size_t>(8, app.state.M_DRUKARKA.size()));
    if (!r.escaped) reports::storePagesLines(app, static_cast<int>(lines.wholePart()));

    scr.restore(under);
    app.areas.select(selected);
    return true;
}

}  // namespace st
