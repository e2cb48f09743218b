#include "assets/asset_card.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "context/app.h"
#include "context/state.h"
#include "assets/accounts.h"
#include "assets/engine_adapter.h"
#include "assets/form_support.h"
#include "assets/groups.h"
#include "assets/jpk_card.h"
#include "engine/index_change.h"
#include "assets/shares.h"
#include "assets/year_card.h"
#include "base/ui.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "screen/form.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "store/field_writer.h"
#include "store/areas.h"
#include "store/netuse.h"
#include "store/table.h"

namespace st {

namespace {

using forms::blank;
using forms::rtrim;

// The shares shown again after their check, black on brown.
class ScreenShares : public ShareDisplay {
public:
    explicit ScreenShares(Screen& scr) : scr_(scr) {}
    void showShare(int row, int col, const std::string& text) override {
        scr_.sayData(row, col, text, forms::kShownAgain);
    }

private:
    Screen& scr_;
};

// What the asset table holds besides the fields every layout has.
struct StLayout {
    bool dzial = false, dataOd = false, taxFields = false, accounts = false, wn400p = false;
    static StLayout of(const Table* t) {
        StLayout l;
        if (!t) return l;
        l.dzial = t->hasField("DZIAL");
        l.dataOd = t->hasField("DATA_OD");
        l.taxFields = t->hasField("METODA_P") && t->hasField("AMO_P") && t->hasField("PODSTAWA_P");
        l.accounts = t->hasField("WN_000");
        l.wn400p = t->hasField("WN_400_P");
        return l;
    }
};

bool validMethod(const std::string& m) { return m == "L" || m == "D" || m == " " || m.empty(); }

bool rateInRange(Decimal r) { return r >= Decimal() && r <= Decimal::fromInt(100); }

// Draws the card and, unless `display`, reads it.  Returns the form's result
// (escaped for display mode: nothing to save).
FormResult drawAndRead(App& app, int mode) {
    Screen& scr = *app.screen;
    ProgramState& s = app.state;
    AssetBuffers& a = s.asset;
    Table* st = app.areas.at(area::ST);
    const StLayout lay = StLayout::of(st);
    const bool department =
        lay.dzial && (forms::marker(app, "DZIAL.TXT") || s.departmentSwitch);
    const bool accounts = s.DAC_KONTA && lay.accounts;
    const bool display = mode == 1;
    const bool headerAsText = display && !blank(a.M_INDEKS);

    scr.clear(0, 0, 14, 79);
    scr.say(0, 0, forms::viewTitle(app), forms::kTitle);
    scr.setColor(forms::kCardColors);

    Form f(scr);
    int startField = 0;

    // Header: index and dates.
    if (headerAsText) {
        scr.sayData(1, 1, "Indeks     : " + a.M_INDEKS, forms::kLabel);
        scr.say(1, 46, "Data przyjecia   : " + a.M_DATA.dmy(), forms::kLabel);
    } else {
        f.sayGet(1, 1, "Indeks     :", a.M_INDEKS, "@!").valid([&a](Field&) {
            return !blank(a.M_INDEKS);
        });
        f.sayGet(1, 46, "Data przyjecia   :", a.M_DATA).valid([&a](Field&) { return !a.M_DATA.empty(); });
    }
    scr.hline(2, 1, lay.dataOd ? 43 : 78, forms::kLabel);
    if (lay.dataOd) {
        if (headerAsText)
            scr.say(2, 46, "Liczyc umorz. od : " + a.M_DATA_OD.dmy(), forms::kLabel);
        else
            f.sayGet(2, 46, "Liczyc umorz. od :", a.M_DATA_OD);
    }
    // Edit mode without the account block starts past the index and the
    // dates; with it, past the index.
    if (mode == 2) startField = accounts ? 1 : static_cast<int>(f.size());

    f.sayGet(3, 1, "Data zakupu:", a.M_DATA_PZ);
    f.sayGet(3, 25, "Nr FV:", a.M_RD_NRD, "@!");
    f.sayGet(3, 46, "Cena zakupu      :", a.M_CENA, "@Z 999 999 999.99").valid([&app](Field&) {
        return V_CENA_PZ(app);
    });
    f.sayGet(5, 1, "Nazwa ST   :", a.M_NAZWA, "@!");
    f.sayGet(5, 46, department ? "Grupa:" : "Grupa            :", a.M_GRUPA, "@!").valid([&app](Field&) {
        return GRUPA_HELP(app);
    });
    if (department) f.sayGet(5, 65, "Dz:", a.M_DZIAL, "@!");

    f.say(7, 1, "A.Ksiegowa :");
    f.sayGet(7, 14, "Metoda [L/D]:", a.M_METODA, "!").valid([&a](Field&) { return validMethod(a.M_METODA); });
    f.sayGet(7, 30, "Stawka:", a.M_AMO, "999.99").valid([&a](Field&) { return rateInRange(a.M_AMO); });
    f.sayGet(7, 46, "Podstawa amort.  :", a.M_PODSTAWA, "@Z 999 999 999.99");
    f.say(8, 1, "A.Podatkowa:");
    f.sayGet(8, 14, "Metoda [L/D]:", a.M_METODA_P, "!").valid([&a](Field&) {
        return validMethod(a.M_METODA_P);
    });
    f.sayGet(8, 30, "Stawka:", a.M_AMO_P, "999.99").valid([&a](Field&) { return rateInRange(a.M_AMO_P); });
    f.sayGet(8, 46, "Podstawa amort.  :", a.M_PODSTA_P, "@Z 999 999 999.99");

    ScreenShares shares(scr);
    if (accounts) {
        auto account = [&app, &f](int row, int col, const char* label, std::string& var, const char* prefix) {
            f.sayGet(row, col, label, var, "@!").valid([&app, &var, prefix](Field& fld) {
                return FUNKONTO1(app, fld.row(), fld.col(), var, prefix);
            });
        };
        account(10, 1, "Srodki Trw.:", a.M_WN_000, "01");
        account(11, 1, "Umorzenie  :", a.M_MA_000, "07");
        account(12, 1, "Amortyz.pod:", a.M_WN_400P, "4");
        account(13, 1, "Amortyz.ks.:", a.M_WN_400, "4");
        account(10, 46, "Amort.5_1:", a.M_WN_5_1, "5");
        f.get(10, 74, a.M_WN_1PP, "@Z 999");
        account(11, 46, "Amort.5_2:", a.M_WN_5_2, "5");
        f.get(11, 74, a.M_WN_2PP, "@Z 999");
        account(12, 46, "Amort.5_3:", a.M_WN_5_3, "5");
        f.get(12, 74, a.M_WN_3PP, "@Z 999").valid([&a, &shares](Field& fld) {
            const std::array<Decimal, 3> before{a.M_WN_1PP, a.M_WN_2PP, a.M_WN_3PP};
            SPR_123PP(a, shares);
            if (before != std::array<Decimal, 3>{a.M_WN_1PP, a.M_WN_2PP, a.M_WN_3PP}) {
                // The share fields take the new values too, then the three
                // are shown again in the check's colours.
                fld.form().redisplay();
                for (int r = 10; r <= 12; ++r)
                    shares.showShare(r, 74, shareText(r == 10 ? a.M_WN_1PP : r == 11 ? a.M_WN_2PP : a.M_WN_3PP));
            }
            return true;
        });
        f.sayGet(14, 1, "Uwagi (1)  :", a.M_UWAGI1);
    } else {
        f.sayGet(11, 1, "Uwagi (1)  :", a.M_UWAGI1);
        f.sayGet(12, 1, "      (2)  :", a.M_UWAGI2);
        f.sayGet(13, 1, "      (3)  :", a.M_UWAGI3);
    }

    if (!display) scr.say(9, 62, "Alt+J - dane JPK", forms::kLabel);
    if (display) {
        FormResult r;
        r.escaped = true;
        return r;
    }
    FormOptions opt;
    opt.start = startField;
    return f.read(opt);
}

// The year variables of the card: the asset's earliest book year record.
void loadEarliestYear(App& app) {
    Table* st = app.areas.at(area::ST);
    Table* rok = app.areas.at(area::ROK);
    if (!st || !rok || st->eof()) {
        ZER_ROK(app);
        return;
    }
    AreaGuard guard(app.areas);
    if (rok->indexCount() > 0) ignore(rok->setOrder(1), "shown as none then");

    std::string index = st->str("INDEKS");
    if (!rok->seek(index).found()) {
        ZER_ROK(app);
        return;
    }
    CZYT_ROK(app, area::ROK);
    // The card's rate field is the book rate: a year without its own rate
    // shows (and saves) the asset's book rate in either view.
    if (rok->num("AMO").isZero()) app.state.asset.M_AMO = st->num("AMO");
    // The card edits the asset it stands on.
    app.state.asset.M_INDEKS = forms::fit(index, app.state.asset.M_INDEKS.size());
}

// Writes the asset buffers into the current (locked) record of `table`; the
// first field the table refused.
Status writeAsset(App& app, Table& table, const StLayout& lay) {
    AssetBuffers& a = app.state.asset;
    FieldWriter st(table);
    st.put("INDEKS", a.M_INDEKS);
    st.put("GRUPA", a.M_GRUPA);
    if (lay.dzial) st.put("DZIAL", a.M_DZIAL);
    st.put("DATA", a.M_DATA);
    st.put("DATA_PZ", a.M_DATA_PZ);
    if (lay.dataOd) {
        bool replaced = false;
        Date od = dataOdToStore(a.M_DATA_OD, a.M_DATA, &replaced);
        if (replaced) {
            app.ui.brief("Data przyjecia > data liczenia umorzen");
            app.ui.brief("Data przyjecia > data liczenia umorzen");
            app.ui.brief("Zmieniam date liczenia umorzen");
            a.M_DATA_OD = od;
        }
        st.put("DATA_OD", od);
    }
    st.put("RD_NRD", a.M_RD_NRD);
    st.put("NAZWA", a.M_NAZWA);
    st.put("CENA", a.M_CENA);
    st.put("METODA", a.M_METODA);
    st.put("AMO", a.M_AMO);
    st.put("PODSTAWA", a.M_PODSTAWA);
    if (lay.taxFields) {
        st.put("METODA_P", a.M_METODA_P);
        st.put("AMO_P", a.M_AMO_P);
        st.put("PODSTAWA_P", a.M_PODSTA_P);
    }
    st.put("UWAGI1", a.M_UWAGI1);
    st.put("UWAGI2", a.M_UWAGI2);
    st.put("UWAGI3", a.M_UWAGI3);
    if (lay.accounts) {
        st.put("WN_000", a.M_WN_000);
        st.put("MA_000", a.M_MA_000);
        if (lay.wn400p) st.put("WN_400_P", a.M_WN_400P);
        st.put("WN_400", a.M_WN_400);
        st.put("WN_5_1", a.M_WN_5_1);
        st.put("WN_5_2", a.M_WN_5_2);
        st.put("WN_5_3", a.M_WN_5_3);
        st.put("WN_1PP", a.M_WN_1PP);
        st.put("WN_2PP", a.M_WN_2PP);
        st.put("WN_3PP", a.M_WN_3PP);
    }
    return st.status();
}

// Whether `index` is already the index of some asset (exact, in the index
// order): Found, NotFound, or Failed when the index could not be read.  The
// table's order and record are put back.
Seek indexInUse(Table& st, const std::string& index) {
    int order = st.order();
    uint32_t rec = st.recno();
    Seek found = Seek::NotFound();
    if (st.indexCount() >= 2) {
        Status s = st.setOrder(2);
        found = s.ok() ? st.seek(index) : Seek::Failed(s);
    } else {
        // Without the index order: a scan in record order.
        Status s = st.setOrder(0);
        for (s = s.ok() ? st.goTop() : s; s.ok() && !st.eof(); s = st.skip(1))
            if (st.str("INDEKS") == index) {
                found = Seek::Found();
                break;
            }
        if (!s.ok()) found = Seek::Failed(s);
    }
    // The save writes into the record it stands on: not back on it is a failure.
    Status back = st.setOrder(order);
    if (back) back = st.go(rec);
    if (!back.ok() && !found.failed()) found = Seek::Failed(back);
    return found;
}

// The fields the card writes: what the lost-update check compares.
const std::vector<const char*> kCardFields = {
    "INDEKS", "GRUPA",  "DZIAL",  "DATA",   "DATA_PZ", "DATA_OD", "RD_NRD", "NAZWA",  "CENA",
    "METODA", "AMO",    "PODSTAWA", "METODA_P", "AMO_P", "PODSTAWA_P", "UWAGI1", "UWAGI2", "UWAGI3",
    "WN_000", "MA_000", "WN_400_P", "WN_400", "WN_5_1", "WN_5_2", "WN_5_3", "WN_1PP", "WN_2PP", "WN_3PP"};

enum class SaveResult { Done, ReopenNew, ReopenEdit, KeepEditing };

SaveResult save(App& app, int mode, std::string* seen) {
    AssetBuffers& a = app.state.asset;
    app.areas.select(area::ST);
    Table* st = app.areas.at(area::ST);
    if (!st) return SaveResult::Done;
    const StLayout lay = StLayout::of(st);
    const int order = st->order();
    const uint32_t rec = st->recno();
    a.M_INDEKS = forms::fit(a.M_INDEKS, st->field("INDEKS") ? st->field("INDEKS")->width : 8);

    if (mode == 0) {
        Seek used = indexInUse(*st, a.M_INDEKS);
        if (forms::refused(app, used.status())) return SaveResult::KeepEditing;
        if (used.found()) {
            app.ui.brief("Masz juz taki indeks");
            return SaveResult::ReopenNew;
        }
        // A new record, or nothing: without it the write would land on the
        // asset the grid stands on.
        if (forms::refused(app, appendWithin(*st, 10))) return SaveResult::KeepEditing;
    } else {
        if (st->eof()) return SaveResult::Done;
        const std::string oldIndex = st->str("INDEKS");
        if (oldIndex != a.M_INDEKS) {
            app.ui.brief(rtrim(oldIndex) + " - " + rtrim(a.M_INDEKS));
            Seek used = indexInUse(*st, a.M_INDEKS);
            if (forms::refused(app, used.status())) return SaveResult::KeepEditing;
            if (used.found()) {
                app.ui.brief("Masz juz taki indeks");
                return SaveResult::ReopenEdit;
            }
            const std::string text = "Zmieniam indeks " + rtrim(oldIndex) + " -> " + rtrim(a.M_INDEKS);
            app.ui.brief(text);
            app.ui.brief(text);
            EngineContext engine = engineContext(app);
            ZMIEN_INDEKS(engine, oldIndex, a.M_INDEKS);
            reportEngineFailure(app, engine);
            app.areas.select(area::ST);
            Status back = st->setOrder(order);
            if (back) back = st->go(rec);
            if (forms::refused(app, back)) return SaveResult::KeepEditing;
            // The record as this station itself left it.

            if (seen) *seen = forms::fieldsImage(*st, kCardFields);
        }
    }

    if (blank(a.M_METODA)) a.M_METODA = "L";
    if (mode != 0) {
        // Not had: the edits stay in the form, the user may try again.
        if (forms::refused(app, lockWithin(*st, 10))) return SaveResult::KeepEditing;
        // Another station saved this asset since the card read it: show what
        // it changed and ask before writing over it.
        if (seen && forms::fieldsImage(*st, kCardFields) != *seen) {
            const std::string changed = forms::changedFields(*st, kCardFields, *seen);
            *seen = forms::fieldsImage(*st, kCardFields);
            app.ui.alert(std::string(forms::kChangedElsewhere) + changed);
            if (!app.ui.ask(forms::kOverwriteQuestion, 'N')) {
                // Not overwritten: the card opens again on the record as the
                // other station saved it.
                ignore(st->unlock(), "nothing written");
                return SaveResult::ReopenEdit;

            }
        }
    }
    const Status written = writeAsset(app, *st, lay);
    const Status unlocked = st->unlock();
    if (forms::refused(app, written.ok() ? unlocked : written)) return SaveResult::KeepEditing;
    EngineContext engine = engineContext(app);
    JEDEN_ST(engine);
    JEDEN_ST_P(engine);
    reportEngineFailure(app, engine);
    app.areas.select(area::ST);
    return SaveResult::Done;
}

}  // namespace

Date dataOdToStore(Date dataOd, Date data, bool* replaced) {
    if (replaced) *replaced = false;
    if (dataOd.empty() || data.empty()) return dataOd;
    const Date firstOfMonth = Date::of(data.y, data.m, 1);
    if (dataOd < data && dataOd < firstOfMonth) {
        if (replaced) *replaced = true;
        return data;
    }
    return dataOd;
}

bool ZER_ST(App& app) {
    AssetBuffers& a = app.state.asset;
    a = AssetBuffers{};
    a.M_DATA = clock::today();
    a.M_DATA_PZ = a.M_DATA;
    return true;
}

bool CZYT_ST(App& app) {
    app.areas.select(area::ST);
    Table* st = app.areas.at(area::ST);
    if (!st) return true;
    AssetBuffers& a = app.state.asset;
    auto text = [&](std::string& var, const char* field) {
        if (st->hasField(field)) var = st->str(field);
    };
    auto number = [&](Decimal& var, const char* field) {
        if (st->hasField(field)) var = st->num(field);
    };
    auto date = [&](Date& var, const char* field) {
        if (st->hasField(field)) var = st->date(field);
    };
    text(a.M_INDEKS, "INDEKS");
    text(a.M_GRUPA, "GRUPA");
    text(a.M_DZIAL, "DZIAL");
    date(a.M_DATA, "DATA");
    date(a.M_DATA_PZ, "DATA_PZ");
    a.M_DATA_OD = st->hasField("DATA_OD") ? st->date("DATA_OD") : Date{};
    text(a.M_RD_NRD, "RD_NRD");
    text(a.M_NAZWA, "NAZWA");
    number(a.M_CENA, "CENA");
    text(a.M_METODA, "METODA");
    number(a.M_AMO, "AMO");
    number(a.M_PODSTAWA, "PODSTAWA");
    text(a.M_METODA_P, "METODA_P");
    number(a.M_AMO_P, "AMO_P");
    number(a.M_PODSTA_P, "PODSTAWA_P");
    number(a.M_WART_IN, "WARTOSC_IN");
    number(a.M_WART_KS, "WARTOSC_KS");
    number(a.M_WART_UM, "WARTOSC_UM");
    text(a.M_UWAGI1, "UWAGI1");
    text(a.M_UWAGI2, "UWAGI2");
    text(a.M_UWAGI3, "UWAGI3");
    text(a.M_WN_000, "WN_000");
    text(a.M_MA_000, "MA_000");
    text(a.M_WN_400, "WN_400");
    text(a.M_WN_400P, "WN_400_P");
    text(a.M_WN_5_1, "WN_5_1");
    text(a.M_WN_5_2, "WN_5_2");
    text(a.M_WN_5_3, "WN_5_3");
    number(a.M_WN_1PP, "WN_1PP");
    number(a.M_WN_2PP, "WN_2PP");
    number(a.M_WN_3PP, "WN_3PP");
    return true;
}

bool V_CENA_PZ(App& app) {
    AssetBuffers& a = app.state.asset;
    if (a.M_PODSTAWA.isZero()) {
        a.M_PODSTAWA = a.M_CENA;
        if (Form* f = Form::active()) f->redisplay();
    }
    return true;
}

bool KARTOTEKAST(App& app, int mode) {
    if (!app.screen) return true;
    Screen& scr = *app.screen;
    ColorGuard colors(scr);
    int current = mode;
    bool keep = false;  // the form opens again with the user's edits
    std::string seen;   // the card's fields as read, for the lost-update check
    for (;;) {
        if (keep) {
            keep = false;
        } else if (current == 0) {
            ZER_ST(app);
            ZER_ROK(app);
        } else {
            CZYT_ST(app);
            loadEarliestYear(app);
            if (const Table* t = app.areas.at(area::ST)) seen = forms::fieldsImage(*t, kCardFields);
        }
        // Alt+J: the asset's JPK data, for an asset already in the register.
        FormResult r;
        {
            const bool stored = current == 2;
            std::optional<HotKeyScope> jpkKey;
            if (app.keyboard && current != 1)
                jpkKey.emplace(*app.keyboard, key::AltJ, [&app, stored] {
                    HotKeyOff off(*app.keyboard, key::AltJ);
                    const Table* t = app.areas.at(area::ST);
                    KARTOTEKAJPK(app, stored && t && !t->eof() ? t->str("INDEKS") : std::string());
                });
            r = drawAndRead(app, current);
        }
        if (current == 1) return true;
        Table* st = app.areas.at(area::ST);
        if (current == 2 && (!st || st->eof())) return true;
        const AssetBuffers& a = app.state.asset;
        if (r.escaped || blank(a.M_INDEKS) || a.M_DATA.empty()) return true;
        switch (save(app, current, current == 0 ? nullptr : &seen)) {
            case SaveResult::Done: return true;
            case SaveResult::ReopenNew: current = 0; break;
            case SaveResult::ReopenEdit: current = 2; break;
            case SaveResult::KeepEditing: keep = true; break;
        }
    }
}

}  // namespace st
