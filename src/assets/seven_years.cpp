/*
 * Draws a read-only grid of one asset's monthly depreciation for the current calendar year and the
 * six years before it. Each year's record is found by the asset's INDEKS followed by the
 * four-digit year. Its twelve months go into an 11-character-wide column, with their sum on row
 * 14. A year without a record leaves its column blank. The guards restore the colours and the
 * selected area on every return.
 */
#include "assets/seven_years.h"

#include <string>

#include "context/app.h"
#include "context/state.h"
#include "assets/form_support.h"
#include "platform/clock.h"
#include "text/picture.h"
#include "screen/screen.h"
#include "store/areas.h"
#include "store/records.h"
#include "store/table.h"

namespace st {

namespace {
constexpr const char* kPicture = "@Z 999 999.99";
}  // namespace

bool UMORZ_LATA(App& app, int area) {
    if (!app.screen) return true;
    Screen& scr = *app.screen;
    ColorGuard colors(scr);
    AreaGuard guard(app.areas);

    scr.clear(0, 0, 14, 79);
    scr.say(0, 0, forms::viewTitle(app), forms::kTitle);
    for (int m = 1; m <= 12; ++m) {
        // Two-digit month label: m=7 gives "07" and m=12 gives "12".
        const std::string label{char('0' + m / 10), char('0' + m % 10)};
        scr.say(1 + m, 0, label, forms::kLabel);
    }
    scr.say(14, 0, "B:", forms::kLabel);

    Table* st = app.areas.at(area::ST);
    Table* rok = app.areas.at(area);
    if (!st || st->eof() || !rok) return true;
    // The seek by index plus year needs an active order, so the first index is chosen when none
    // is. A failure is ignored because the view only reads.
    if (rok->indexCount() > 0 && rok->order() == 0) ignore(rok->setOrder(1), "view only");
    const std::string index = AssetRecord::load(*st).INDEKS;
    const Picture pic = Picture::parse(kPicture);
    const int thisYear = clock::today().y;
    const bool lockField = rok->hasField("BLOKADA");
    const YearRecord::Layout lay = YearRecord::layout(*rok);

    for (int k = 0; k < 7; ++k) {
        // If today falls in 2024, k=0 gives 2018 and k=6 gives 2024.
        const int year = thisYear - 6 + k;
        const std::string y4 = std::to_string(year);
        if (!rok->seek(index + y4).found()) continue;
        // Columns start at 4, 15, … 70, each 11 characters wide.
        const int col = 4 + 11 * k;
        scr.say(1, col, y4, forms::kLabel);  // the label starts its column, as the amounts do
        const YearRecord y = YearRecord::load(*rok, lay);
        Decimal sum;
        for (int m = 1; m <= 12; ++m) {
            sum += y.month(m);
            scr.sayData(1 + m, col, pic.format(y.month(m)), forms::kLabel);
        }
        scr.sayData(14, col, pic.format(sum), forms::kLabel);
        // The lock flag takes the column just left of the year's sum, and only when the table has
        // a BLOKADA field.
        if (lockField) scr.sayData(14, col - 1, y.BLOKADA, forms::kLockFlag);
    }
    return true;
}

}  // namespace st
