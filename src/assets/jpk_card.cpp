/*
 * Edits one asset's JPK data in a boxed form. The store is opened in the data directory, any
 * stored record for the index is looked up, and the form is filled from it or from empty JpkData.
 * Codes are checked on entry, and a record is written only when the entered values differ from the
 * stored ones. The result is true only after a successful save.
 */
#include "assets/jpk_card.h"

#include <memory>
#include <optional>
#include <string>

#include "assets/form_support.h"
#include "base/text.h"
#include "base/ui.h"
#include "context/app.h"
#include "engine/jpk_side.h"
#include "screen/form.h"
#include "screen/screen.h"
#include "screen/window.h"

namespace st {

namespace {

constexpr int kTop = 5, kLeft = 1, kBottom = 19, kRight = 78;

// Accepts an empty value or exactly one character found in codes: "S " trims to "S".
bool oneOf(const std::string& v, std::string_view codes) {
    const std::string t = rtrim(v);
    return t.empty() || (t.size() == 1 && codes.find(t[0]) != std::string_view::npos);
}

}  // namespace

bool KARTOTEKAJPK(App& app, std::string_view indeks) {
    if (!app.screen) return false;
    Screen& scr = *app.screen;
    const std::string idx = rtrim(indeks);
    // Without an index there is no key to store the JPK data under.
    if (idx.empty()) {
        app.ui.brief("Najpierw zapisz kartoteke srodka");
        return false;
    }
    std::unique_ptr<JpkSide> side;
    std::optional<JpkData> stored;
    Status s = JpkSide::open(app.dataDir.empty() ? "." : app.dataDir, &side);
    // find runs only when open succeeded, and a failure of either step ends the card with its
    // message.
    if (s.ok()) s = side->find(idx, &stored);
    if (!s.ok()) {
        app.ui.alert("Dane JPK niedostepne;" + s.message());
        return false;
    }
    const JpkData d = stored.value_or(JpkData{});
    // Values are padded to their edit widths; the rtrim on save removes that padding again.
    std::string kst = forms::fit(d.kst, 12), nabycie = forms::fit(d.nabycie, 1), dokPrz = forms::fit(d.dokPrz, 40);
    // The boolean is edited as T or N and read back as wnip == "T".
    std::string wnip = d.wnip ? "T" : "N", wykresl = forms::fit(d.wykresl, 1), dokWyk = forms::fit(d.dokWyk, 40);

    ColorGuard colors(scr);
    Region under = scr.save(kTop, kLeft, kBottom, kRight);
    scr.setColor(forms::kCardColors);
    scr.box(kTop, kLeft, kBottom, kRight, BoxStyle::Double, true);
    scr.say(kTop, kLeft + 3, " Dane JPK srodka ");
    scr.sayData(kTop, kLeft + 21, idx + " ");
    Form f(scr);
    const int c = kLeft + 2;
    f.sayGet(kTop + 2, c, "Symbol KST                 :", kst, "@!");
    f.sayGet(kTop + 3, c, "Sposob nabycia             :", nabycie, "!").valid([&nabycie](Field&) {
        return oneOf(nabycie, kJpkAcquisitionCodes);
    });
    f.say(kTop + 3, c + 33, "S-sprzedaz D-darowizna N-aport");
    f.say(kTop + 4, c + 33, "W-wytworzenie F-faktura I-inne");
    f.sayGet(kTop + 5, c, "Dokument przyjecia (OT)    :", dokPrz);
    f.sayGet(kTop + 6, c, "Wartosc niemat. i prawna   :", wnip, "!").valid([&wnip](Field&) {
        return wnip == "T" || wnip == "N";
    });
    f.say(kTop + 6, c + 33, "T/N");
    f.sayGet(kTop + 8, c, "Przyczyna wykreslenia      :", wykresl, "!").valid([&wykresl](Field&) {
        return oneOf(wykresl, kJpkDisposalCodes);
    });
    f.say(kTop + 8, c + 33, "S-sprzedaz X-niedobor K-kradziez");
    f.say(kTop + 9, c + 33, "D-darowizna N-aport I-inne A-inna grupa");
    f.sayGet(kTop + 10, c, "Dokument wykreslenia       :", dokWyk);
    f.say(kTop + 12, c, "Puste pola: wartosci domyslne eksportu (z ostrzezeniem).  Esc - bez zmian");
    const FormResult r = f.read();
    // The screen under the card is restored before the save, on Esc as well.
    scr.restore(under);
    if (r.escaped) return false;

    JpkData out{rtrim(kst), rtrim(nabycie), rtrim(dokPrz), wnip == "T", rtrim(wykresl), rtrim(dokWyk)};
    // Identical values make no write and return false; with nothing stored, any accepted form is
    // saved.
    if (stored && *stored == out) return false;
    if (Status w = side->save(idx, out); !w.ok()) {
        app.ui.alert(std::string(forms::kNotSaved) + w.message());
        return false;
    }
    return true;
}

}  // namespace st
