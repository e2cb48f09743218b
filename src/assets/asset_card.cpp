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
#include "store/areas.h"
#include "store/netuse.h"
#include "store/records.h"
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
    bool dzial = false, dataOd = false, accounts = false;
    static StLayout of(const Table* t) {
        StLayout l;
        if (!t) return l;
        l.dzial = t->hasField("DZIAL");
        l.dataOd = t->hasField("DATA_OD");
        l.accounts = t->hasField("WN_000");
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
    const AssetRecord asset = AssetRecord::load(*st);
    if (!rok->seek(asset.INDEKS).found()) {
        ZER_ROK(app);
        return;
    }
    const YearRecord year = YearRecord::load(*rok);
    CZYT_ROK(app, year, *rok);
    // The card's rate field is the book rate: a year without its own rate
    // shows (and saves) the asset's book rate in either view.
    if (year.AMO.isZero()) app.state.asset.M_AMO = asset.AMO;
    // The card edits the asset it stands on.
    app.state.asset.M_INDEKS = forms::fit(asset.INDEKS, app.state.asset.M_INDEKS.size());
}

// The asset buffers and the fields of `st` they stand for, one pair each:
// f(buffer, field).  The card edits all but the totals.
template <class Buffers, class Record, class F>
void bufferPairs(Buffers& a, Record& r, bool withTotals, F&& f) {
    f(a.M_INDEKS, r.INDEKS);
    f(a.M_GRUPA, r.GRUPA);
    f(a.M_DZIAL, r.DZIAL);
    f(a.M_DATA, r.DATA);
    f(a.M_DATA_PZ, r.DATA_PZ);
    f(a.M_DATA_OD, r.DATA_OD);
    f(a.M_RD_NRD, r.RD_NRD);
    f(a.M_NAZWA, r.NAZWA);
    f(a.M_CENA, r.CENA);
    f(a.M_METODA, r.METODA);
    f(a.M_AMO, r.AMO);
    f(a.M_PODSTAWA, r.PODSTAWA);
    f(a.M_METODA_P, r.METODA_P);
    f(a.M_AMO_P, r.AMO_P);
    f(a.M_PODSTA_P, r.PODSTAWA_P);
    f(a.M_UWAGI1, r.UWAGI1);
    f(a.M_UWAGI2, r.UWAGI2);
    f(a.M_UWAGI3, r.UWAGI3);
    f(a.M_WN_000, r.WN_000);
    f(a.M_MA_000, r.MA_000);
    f(a.M_WN_400P, r.WN_400_P);
    f(a.M_WN_400, r.WN_400);
    f(a.M_WN_5_1, r.WN_5_1);
    f(a.M_WN_5_2, r.WN_5_2);
    f(a.M_WN_5_3, r.WN_5_3);
    f(a.M_WN_1PP, r.WN_1PP);
    f(a.M_WN_2PP, r.WN_2PP);
    f(a.M_WN_3PP, r.WN_3PP);
    if (!withTotals) return;
    f(a.M_WART_IN, r.WARTOSC_IN);
    f(a.M_WART_KS, r.WARTOSC_KS);
    f(a.M_WART_UM, r.WARTOSC_UM);
}

// The fields the card edits, from the asset buffers into a record.
void cardInto(const AssetBuffers& a, AssetRecord& r) {
    bufferPairs(a, r, false, [](const auto& buffer, auto& field) { field = buffer; });
}

// The fields the card edits: what the lost-update check compares.
const std::vector<const char*> kCardFields = {
    "INDEKS", "GRUPA",  "DZIAL",  "DATA",   "DATA_PZ", "DATA_OD", "RD_NRD", "NAZWA",  "CENA",
    "METODA", "AMO",    "PODSTAWA", "METODA_P", "AMO_P", "PODSTAWA_P", "UWAGI1", "UWAGI2", "UWAGI3",
    "WN_000", "MA_000", "WN_400_P", "WN_400", "WN_5_1", "WN_5_2", "WN_5_3", "WN_1PP", "WN_2PP", "WN_3PP"};

// The card's fields that differ between two states of the asset record.
std::vector<const char*> changedCardFields(const AssetRecord& was, const AssetRecord& now) {
    std::vector<const char*> out;
    for (const char* name : AssetRecord::changedFields(was, now))
        for (const char* card : kCardFields)
            if (std::string_view(name) == card) out.push_back(name);
    return out;
}

// The buffers as a record: the card's fields and the totals it shows.
AssetRecord recordOf(const AssetBuffers& a) {
    AssetRecord r;
    bufferPairs(a, r, true, [](const auto& buffer, auto& field) { field = buffer; });
    return r;
}

void toBuffers(const AssetRecord& r, AssetBuffers& a) {
    bufferPairs(a, r, true, [](auto& buffer, const auto& field) { buffer = field; });
}

// The depreciation start date the card stores, said when it gives way to
// the acceptance date (the buffer takes the stored date).
void settleStartDate(App& app, const Table& st) {
    AssetBuffers& a = app.state.asset;
    if (!st.hasField("DATA_OD")) return;
    bool replaced = false;
    Date od = dataOdToStore(a.M_DATA_OD, a.M_DATA, &replaced);
    if (replaced) {
        app.ui.brief("Data przyjecia > data liczenia umorzen");
        app.ui.brief("Data przyjecia > data liczenia umorzen");
        app.ui.brief("Zmieniam date liczenia umorzen");
        a.M_DATA_OD = od;
    }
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

enum class SaveResult { Done, ReopenNew, ReopenEdit, KeepEditing };

SaveResult save(App& app, int mode, AssetRecord* seen) {
    AssetBuffers& a = app.state.asset;
    app.areas.select(area::ST);
    Table* st = app.areas.at(area::ST);
    if (!st) return SaveResult::Done;
    const AssetRecord::Layout lay = AssetRecord::layout(*st);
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
        // What cannot be stored is said before a record is added for it.
        AssetRecord typed;
        cardInto(a, typed);
        if (forms::refused(app, typed.check(*st, lay))) return SaveResult::KeepEditing;
        // A new record, or nothing: without it the write would land on the
        // asset the grid stands on.
        if (forms::refused(app, appendWithin(*st, 10))) return SaveResult::KeepEditing;
    } else {
        if (st->eof()) return SaveResult::Done;
        const std::string oldIndex = AssetRecord::load(*st, lay).INDEKS;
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
            if (seen) *seen = AssetRecord::load(*st, lay);
        }
    }

    if (blank(a.M_METODA)) a.M_METODA = "L";
    if (mode != 0) {
        // Not had: the edits stay in the form, the user may try again.
        if (forms::refused(app, lockWithin(*st, 10))) return SaveResult::KeepEditing;
        // Another station saved this asset since the card read it: show what
        // it changed and ask before writing over it.
        const AssetRecord now = AssetRecord::load(*st, lay);
        const std::vector<const char*> changed = seen ? changedCardFields(*seen, now) : std::vector<const char*>{};
        if (!changed.empty()) {
            *seen = now;
            app.ui.alert(std::string(forms::kChangedElsewhere) + forms::fieldValues(*st, changed));
            if (!app.ui.ask(forms::kOverwriteQuestion, 'N')) {
                // Not overwritten: the card opens again on the record as the
                // other station saved it.
                ignore(st->unlock(), "nothing written");
                return SaveResult::ReopenEdit;

            }
        }
    }
    // The record as it stands, with the card's fields over it.
    settleStartDate(app, *st);
    AssetRecord record = AssetRecord::load(*st, lay);
    cardInto(a, record);
    if (Status written = record.store(*st, lay); !written) {
        // Nothing was written; the edits stay in the form.  A record added
        // for them is not left behind blank.
        if (mode == 0) ignore(st->deleteRecord(), "the refusal is told");
        ignore(st->unlock(), "nothing written");
        forms::refused(app, written);
        return SaveResult::KeepEditing;
    }
    if (forms::refused(app, st->unlock())) return SaveResult::KeepEditing;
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
    // A field the table lacks leaves its buffer as it was; the start date
    // is then empty.
    AssetRecord r = recordOf(a);
    r.read(*st, AssetRecord::layout(*st));
    if (!st->hasField("DATA_OD")) r.DATA_OD = Date{};
    toBuffers(r, a);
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
    AssetRecord seen;   // the record as read, for the lost-update check
    for (;;) {
        if (keep) {
            keep = false;
        } else if (current == 0) {
            ZER_ST(app);
            ZER_ROK(app);
        } else {
            CZYT_ST(app);
            loadEarliestYear(app);
            if (const Table* t = app.areas.at(area::ST)) seen = AssetRecord::load(*t);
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
