#include "assets/year_card.h"
#include "base/text.h"

#include <charconv>
#include <string>
#include <type_traits>

#include "context/app.h"
#include "context/state.h"
#include "assets/engine_adapter.h"
#include "assets/form_support.h"
#include "base/ui.h"
#include "platform/clock.h"
#include "screen/form.h"
#include "screen/keyboard.h"
#include "platform/keys.h"
#include "text/picture.h"
#include "screen/screen.h"
#include "store/areas.h"
#include "store/netuse.h"
#include "store/records.h"
#include "store/table.h"

namespace st {

namespace {

using forms::blank;

constexpr const char* kAmount = "@Z 999 999 999.99";
constexpr const char* kMonthFields[12] = {"UM_01", "UM_02", "UM_03", "UM_04", "UM_05", "UM_06",
                                          "UM_07", "UM_08", "UM_09", "UM_10", "UM_11", "UM_12"};

bool hasSecondIncrease(const Table& t) {
    return t.hasField("WI_ZW2") && t.hasField("WI_ZW2_DAT") && t.hasField("WI_ZW2_NRD");
}

int yearOf(std::string_view text) {
    const std::string t = trim(text);
    if (t.empty()) return 0;
    int y = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), y);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return 0;
    return y;
}

// Shows the live totals of the year buffers on the form.
void showTotals(Screen& scr, const YearBuffers& y) {
    const YearTotals t = yearTotals(y);
    scr.sayData(7, 19, TRANSFORM(t.wiBz, kAmount), forms::kLabel);
    scr.sayData(12, 19, TRANSFORM(t.umRo, kAmount), forms::kLabel);
    scr.sayData(13, 19, TRANSFORM(t.umBz, kAmount), forms::kLabel);
    scr.sayData(13, 47, TRANSFORM(t.net, "999 999 999.99"), forms::kLabel);
}

// "Umorzono  w   " + ROK_UM and "Zlikwidowano  " + DATA_LT of the asset,
// when set, at (row, col).
void assetNotes(App& app, int row1, int col1, int row2, int col2) {
    Table* st = app.areas.at(area::ST);
    if (!st || st->eof()) return;
    const AssetRecord a = AssetRecord::load(*st);
    if (!blank(a.ROK_UM)) app.screen->sayData(row1, col1, "Umorzono  w   " + a.ROK_UM, forms::kLabel);
    if (!a.DATA_LT.empty()) app.screen->say(row2, col2, "Zlikwidowano  " + a.DATA_LT.dmy(), forms::kLabel);
}

// The year record of the current asset for `year` in `rok`: true when found
// (the table then stands on it).  A look-up that failed is told; the card
// then shows no record and saves nothing.
bool seekYear(App& app, Table& rok, const std::string& year) {
    Table* st = app.areas.at(area::ST);
    if (!st || st->eof()) return false;
    if (rok.indexCount() > 0 && rok.order() == 0) ignore(rok.setOrder(1), "the seek tells");
    Seek f = rok.seek(AssetRecord::load(*st).INDEKS + year);
    if (f.failed()) app.ui.alert(std::string(forms::kNotSaved) + f.status().message());
    return f.found();
}

// Liquidated before 1 January of `year`.
bool liquidatedBefore(App& app, int year) {
    Table* st = app.areas.at(area::ST);
    if (!st || st->eof()) return false;
    const Date lt = AssetRecord::load(*st).DATA_LT;
    return !lt.empty() && lt < Date::of(year, 1, 1);
}

// The year buffers and the fields of the year record they stand for, one
// pair each: f(buffer, field).  The second increase only where the table has
// all three of its fields; the closing values, which the card recomputes,
// only with `withClosing`.
template <class Buffers, class Record, class F>
void yearPairs(Buffers& y, Record& r, bool second, bool withClosing, F&& f) {
    f(y.M_WI_BO, r.WI_BO);
    f(y.M_WI_ZW, r.WI_ZW);
    f(y.M_WI_ZW_DATA, r.WI_ZW_DATA);
    f(y.M_WI_ZW_NRD, r.WI_ZW_NRD);
    if (second) {
        f(y.M_WI_ZW2, r.WI_ZW2);
        f(y.M_WI_ZW2_DAT, r.WI_ZW2_DAT);
        f(y.M_WI_ZW2_NRD, r.WI_ZW2_NRD);
    }
    f(y.M_WI_ZM, r.WI_ZM);
    f(y.M_WI_ZM_DATA, r.WI_ZM_DATA);
    f(y.M_WI_ZM_NRD, r.WI_ZM_NRD);
    f(y.M_UM_BO, r.UM_BO);
    f(y.M_UM_ZW, r.UM_ZW);
    f(y.M_UM_ZW_DATA, r.UM_ZW_DATA);
    f(y.M_UM_ZW_NRD, r.UM_ZW_NRD);
    f(y.M_UM_ZM, r.UM_ZM);
    f(y.M_UM_ZM_DATA, r.UM_ZM_DATA);
    f(y.M_UM_ZM_NRD, r.UM_ZM_NRD);
    f(y.M_UM, r.months);
    if (!withClosing) return;
    f(y.M_WI_BZ, r.WI_BZ);
    f(y.M_UM_RO, r.UM_RO);
    f(y.M_UM_BZ, r.UM_BZ);
}

// The year buffers over the record as it stands: what the card saves.  The
// closing values are the live totals; the lock is stored for the view it was
// set in.
void cardInto(const ProgramState& s, const Table& rok, YearRecord& r) {
    yearPairs(s.year, r, hasSecondIncrease(rok), false, [](const auto& buffer, auto& field) { field = buffer; });
    const YearTotals t = yearTotals(s.year);
    r.INDEKS = s.asset.M_INDEKS;
    r.ROK = s.M_ROK;
    r.AMO = s.asset.M_AMO;
    r.WI_BZ = t.wiBz;
    r.UM_RO = t.umRo;
    r.UM_BZ = t.umBz;
    r.BLOKADA = storedLock(s.year.M_BLOKADA, s.AMOR_KP);
}

// The year field's check: 1980 up to the current calendar year.
bool validYear(std::string_view text) {
    int y = yearOf(text);
    return y >= 1980 && y <= clock::today().y;
}

// The lock field while the year form is read.  Its value only counts when
// the user typed it: a "BK"/"BP" loaded from a locked year shows as "B" but,
// left untyped, clears the lock.  The letters that lock are caught while the
// field is active, so a retyped "B" is told apart from the loaded one.
class LockField {
public:
    explicit LockField(App& app) : app_(app) {}
    ~LockField() { release(); }

    // Entering the field.
    bool enter() {
        typed_ = false;
        release();
        Keyboard& kb = *app_.keyboard;
        for (char c : {'B', 'b', 'T', 't'}) {
            const int k = key::ch(c);
            saved_.push_back({k, kb.hotKey(k)});
            const char up = static_cast<char>(c & ~0x20);
            kb.setHotKey(k, [this, up] {
                typed_ = true;
                if (Form* f = Form::active())
                    if (Field* fld = f->activeField()) fld->setText(std::string(1, up));
            });
        }
        bound_ = true;
        return true;
    }

    // Leaving it (any way but Esc): the check.
    bool leave(Field& fld) {
        release();
        std::string value = typed_ ? fld.text() : app_.state.year.M_BLOKADA;
        app_.state.year.M_BLOKADA = FUN_BLOKADA(value, app_.state.AMOR_KP);
        fld.setText(app_.state.year.M_BLOKADA.substr(0, 1));
        return true;
    }

    // The one-character variable the field edits.
    std::string shown;

private:
    void release() {
        if (!bound_) return;
        Keyboard& kb = *app_.keyboard;
        for (auto& [k, action] : saved_) {
            if (action)
                kb.setHotKey(k, action);
            else
                kb.removeHotKey(k);
        }
        saved_.clear();
        bound_ = false;
    }

    App& app_;
    bool typed_ = false;
    bool bound_ = false;
    std::vector<std::pair<int, Keyboard::Action>> saved_;
};

}  // namespace

// "B" when the lock was set in the view that is active; blank otherwise.
std::string storedLock(std::string_view mBlokada, std::string_view amorKp) {
    if (blank(mBlokada)) return " ";
    const bool book = amorKp == "K";
    if (book && mBlokada.find('K') != std::string_view::npos) return "B";
    if (!book && mBlokada.find('P') != std::string_view::npos) return "B";
    return " ";
}

YearTotals yearTotals(const YearBuffers& y) {
    YearTotals t;
    t.wiBz = y.M_WI_BO + y.M_WI_ZW + y.M_WI_ZW2 - y.M_WI_ZM;
    for (const Decimal& m : y.M_UM) t.umRo += m;
    t.umBz = y.M_UM_BO + y.M_UM_ZW - y.M_UM_ZM + t.umRo;
    t.net = t.wiBz - t.umBz;
    return t;
}

std::string FUN_BLOKADA(std::string_view value, std::string_view amorKp) {
    const std::string v = forms::rtrim(value);
    if (v == "B" || v == "b" || v == "T" || v == "t") return amorKp == "K" ? "BK" : "BP";
    return " ";
}

bool SPR_DATA(Date date, std::string_view year) {
    if (date.empty()) return true;
    return date.year4() == year;
}

bool decemberEndsForm(const YearBuffers& y, bool wrzosMarker) {
    if (wrzosMarker) return false;
    for (const Decimal& m : y.M_UM)
        if (!m.isZero()) return true;
    return false;
}

bool ZER_ROK(App& app) {
    YearBuffers& y = app.state.year;
    y = YearBuffers{};
    return true;
}

bool CZYT_ROK(App& app, int area) {
    Table* rok = app.areas.at(area);
    if (!rok || rok->eof()) return ZER_ROK(app);
    return CZYT_ROK(app, YearRecord::load(*rok), *rok);
}

bool CZYT_ROK(App& app, const YearRecord& r, const Table& rok) {
    ProgramState& s = app.state;
    YearBuffers& y = s.year;
    s.asset.M_INDEKS = forms::fit(r.INDEKS, s.asset.M_INDEKS.size());
    s.asset.M_AMO = r.AMO;
    if (s.asset.M_AMO.isZero()) {
        Table* st = app.areas.at(area::ST);
        if (st && !st->eof()) {
            const AssetRecord asset = AssetRecord::load(*st);
            s.asset.M_AMO = s.AMOR_KP == "K" ? asset.AMO : asset.AMO_P;
        }
    }
    // The document numbers fill the buffers' 12 characters.
    yearPairs(y, r, hasSecondIncrease(rok), true, [](auto& buffer, const auto& field) {
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::string>)
            buffer = forms::fit(field, 12);
        else
            buffer = field;
    });
    y.M_BLOKADA = r.locked() ? (s.AMOR_KP == "K" ? "BK" : "BP") : " ";
    return true;
}

bool UM_ROK(App& app, std::string_view month) {
    YearBuffers& y = app.state.year;
    const YearTotals t = yearTotals(y);
    y.M_WI_BZ = t.wiBz;
    y.M_UM_RO = t.umRo;
    y.M_UM_BZ = t.umBz;
    if (app.screen) showTotals(*app.screen, y);
    if (month == "12" && app.keyboard) {
        // Leaving December forwards ends the form: the queued Enter passes
        // over the lock field.  Going back up leaves the key alone.
        const int k = app.keyboard->lastKey();
        const bool back = k == key::Up || k == key::ShiftTab;
        if (!back && decemberEndsForm(y, forms::marker(app, "WRZOS.TXT"))) app.keyboard->feed(key::Enter);
    }
    return true;
}

void UMORZ_ROK(App& app, Form& f, int area) {
    Screen& scr = *app.screen;
    ProgramState& s = app.state;
    YearBuffers& y = s.year;
    Table* rok = app.areas.at(area);
    const bool second = rok && hasSecondIncrease(*rok);
    auto inYear = [&s](Date d) { return SPR_DATA(d, s.M_ROK); };

    assetNotes(app, 0, 55, 0, 55);
    f.say(1, 56, "Umorzenie miesieczne:");
    f.say(2, 0, "Wartosc inwentarzowa");
    f.sayGet(3, 0, "     BO          :", y.M_WI_BO, kAmount);
    f.say(3, 36, "Data:");
    f.say(3, 49, "Nr faktury:");
    auto movement = [&](int row, const char* label, Decimal& amount, Date& date, std::string& doc) {
        f.sayGet(row, 0, label, amount, kAmount);
        f.get(row, 36, date).valid([inYear, &date](Field&) { return inYear(date); });
        f.get(row, 49, doc, "@!");
    };
    movement(4, "     Zwiekszenia :", y.M_WI_ZW, y.M_WI_ZW_DATA, y.M_WI_ZW_NRD);
    if (second) movement(5, "     Zwiekszenia2:", y.M_WI_ZW2, y.M_WI_ZW2_DAT, y.M_WI_ZW2_NRD);
    movement(6, "     Zmniejszenia:", y.M_WI_ZM, y.M_WI_ZM_DATA, y.M_WI_ZM_NRD);
    f.say(7, 0, "     BZ          : ");
    f.say(8, 0, "Umorzenia");
    f.sayGet(8, 36, "Stawka amortyzacji", s.asset.M_AMO, "999.99").valid([&s](Field&) {
        return s.asset.M_AMO >= Decimal() && s.asset.M_AMO <= Decimal::fromInt(100);
    });
    f.sayGet(9, 0, "     BO          :", y.M_UM_BO, kAmount);
    movement(10, "     Zwiekszenia :", y.M_UM_ZW, y.M_UM_ZW_DATA, y.M_UM_ZW_NRD);
    movement(11, "     Zmniejszenia:", y.M_UM_ZM, y.M_UM_ZM_DATA, y.M_UM_ZM_NRD);
    f.say(12, 0, "     Roczne      : ");
    f.say(13, 0, "     BZ          : ");
    f.say(13, 36, "Wartosc ks.");
    for (int m = 0; m < 12; ++m) {
        const std::string label = std::string(1, char('0' + (m + 1) / 10)) + char('0' + (m + 1) % 10);
        f.say(2 + m, 63, label);
        f.get(2 + m, 66, y.M_UM[m], kAmount).name(kMonthFields[m]);
    }
    scr.clear(14, 0, 14, 79);
    showTotals(scr, y);
}

bool KARTOTEKAROK(App& app, int mode, int area) {
    if (!app.screen) return true;
    Screen& scr = *app.screen;
    ProgramState& s = app.state;
    ColorGuard colors(scr);
    AreaGuard guard(app.areas);
    Table* rok = app.areas.at(area);
    Table* st = app.areas.at(area::ST);
    if (s.M_ROK.size() != 4) s.M_ROK = forms::fit(s.M_ROK, 4);

    // The record of the working year, or empty buffers.
    YearRecord seen;  // the record as read, for the lost-update check
    auto load = [&]() -> bool {
        if (rok && seekYear(app, *rok, s.M_ROK)) {
            seen = YearRecord::load(*rok);
            CZYT_ROK(app, seen, *rok);
            return true;
        }
        ZER_ROK(app);
        return false;
    };
    auto yearLine = [&](Form& yf) {
        scr.say(1, 0, "SRODKI TRWALE ROK:", forms::kLabel);
        yf.get(1, 19, s.M_ROK, "9999").valid([](Field& fld) { return validYear(fld.text()); });
    };

    load();
    scr.clear(0, 0, 13, 79);
    scr.say(0, 0, forms::viewTitle(app), forms::kTitle);
    scr.setColor(forms::kCardColors);

    auto main = std::make_unique<Form>(scr);
    LockField lock(app);
    auto buildMain = [&]() {
        main->clearFields();
        UMORZ_ROK(app, *main, area);
        lock.shown = s.year.M_BLOKADA.substr(0, 1);
        main->sayGet(14, 56, "Blokada:", lock.shown, "!")
            .when([&lock] { return lock.enter(); })
            .valid([&lock](Field& fld) { return lock.leave(fld); });
    };
    buildMain();

    Form yearForm(scr);
    yearLine(yearForm);
    const std::string yearBefore = s.M_ROK;
    bool input = mode == 2;
    if (input) {
        FormResult yr = yearForm.read();
        if (yr.escaped) {
            // Esc keeps the year the card was opened with, also after a
            // year the field refused.
            s.M_ROK = yearBefore;
            input = false;
        } else if (s.M_ROK != yearBefore) {
            input = false;
        }
    }

    const int year = yearOf(s.M_ROK);
    const bool found = load();
    if (!found || liquidatedBefore(app, year)) {
        ZER_ROK(app);
        scr.clear(1, 0, 14, 79);
        scr.say(1, 0, "SRODKI TRWALE ROK:", forms::kLabel);
        scr.sayData(1, 19, s.M_ROK, forms::kLabel);
        assetNotes(app, 7, 25, 9, 25);
        return true;
    }
    if (s.M_ROK != yearBefore) {
        // Another year chosen: shown, not edited.
        scr.clear(0, 0, 14, 79);
        scr.say(0, 0, forms::viewTitle(app), forms::kTitle);
        main = std::make_unique<Form>(scr);
        buildMain();
        Form again(scr);
        yearLine(again);
        return true;
    }
    if (!input) return true;

    FormOptions opt;
    opt.afterField = [&app](Form&, Field& fld) { UM_ROK(app, fld.name() == "UM_12" ? "12" : ""); };
    for (;;) {
        FormResult r = main->read(opt);
        if (r.escaped) return true;
        if (!st || st->eof()) return true;
        if (const AssetRecord asset = AssetRecord::load(*st); blank(asset.INDEKS) || asset.DATA.empty()) return true;
        if (!rok) break;
        // What cannot be written is said, and the card stays open with the
        // edits so that the user can try again (or leave with Esc).
        if (forms::refused(app, lockWithin(*rok, 10))) continue;
        const YearRecord::Layout lay = YearRecord::layout(*rok);
        YearRecord record = YearRecord::load(*rok, lay);
        if (const std::vector<const char*> changed = YearRecord::changedFields(seen, record); !changed.empty()) {
            // Saved on another station since the card read it.
            seen = record;
            app.ui.alert(std::string(forms::kChangedElsewhere) + forms::fieldValues(*rok, changed));
            if (!app.ui.ask(forms::kOverwriteQuestion, 'N')) {
                // Not overwritten: the card shows the record as the other
                // station saved it.
                ignore(rok->unlock(), "nothing written");
                load();
                continue;
            }
        }
        UM_ROK(app, "");
        cardInto(s, *rok, record);
        if (Status written = record.store(*rok, lay); !written) {
            ignore(rok->unlock(), "nothing written");
            forms::refused(app, written);
            continue;
        }
        if (forms::refused(app, rok->unlock())) continue;
        break;
    }
    app.areas.select(area::ST);
    EngineContext engine = engineContext(app);
    JEDEN_ST(engine);
    JEDEN_ST_P(engine);
    reportEngineFailure(app, engine);
    return true;
}

}  // namespace st
