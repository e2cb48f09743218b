#include "assets/seven_years.h"

#include <string>

#include "context/app.h"
#include "context/state.h"
#include "assets/form_support.h"
#include "platform/clock.h"
#include "text/picture.h"
#include "screen/screen.h"
#include "store/areas.h"
#include "store/table.h"

namespace st {

namespace {
constexpr const char* kMonthFields[12] = {"UM_01", "UM_02", "UM_03", "UM_04", "UM_05", "UM_06",
                                          "UM_07", "UM_08", "UM_09", "UM_10", "UM_11", "UM_12"};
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
        const std::string label{char('0' + m / 10), char('0' + m % 10)};
        scr.say(1 + m, 0, label, forms::kLabel);
    }
    scr.say(14, 0, "B:", forms::kLabel);

    Table* st = app.areas.at(area::ST);
    Table* rok = app.areas.at(area);
    if (!st || st->eof() || !rok) return true;
    if (rok->indexCount() > 0 && rok->order() == 0) ignore(rok->setOrder(1), "view only");

    const std::string index = st->str("INDEKS");
    const Picture pic = Picture::parse(kPicture);
    const int thisYear = clock::today().y;
    const bool lockField = rok->hasField("BLOKADA");

    for (int k = 0; k < 7; ++k) {
        const int year = thisYear - 6 + k;
        const std::string y4 = std::to_string(year);
        if (!rok->seek(index + y4).found()) continue;
        const int col = 4 + 11 * k;
        scr.say(1, col, y4, forms::kLabel);  // the label starts its column, as the amounts do
        Decimal sum;
        for (int m = 0; m < 12; ++m) {
            const Decimal v = rok->num(kMonthFields[m]);
            sum += v;
            scr.sayData(2 + m, col, pic.format(v), forms::kLabel);
        }
        scr.sayData(14, col, pic.format(sum), forms::kLabel);
        if (lockField) scr.sayData(14, col - 1, rok->str("BLOKADA"), forms::kLockFlag);
    }
    return true;
}

}  // namespace st
