/*
 * Writes the note's posting lines into the station's work table nk and sums them by side, account
 * and the "490" flag into nk_zb. It also copies nk out under a month's export name. NOWE_NK must
 * run before NK, because NK writes nothing when nk is not open. SCAL_NK reads nk as it stands, so
 * it runs after the lines are written and before nk is emptied again. A failed NK write closes nk,
 * and exportPostings then returns NotFound instead of exporting a short table.
 */
#include "reports/posting.h"

#include <memory>

#include "context/app.h"
#include "context/state.h"
#include "platform/fs.h"
#include "reports/frame.h"
#include "store/areas.h"
#include "store/field_writer.h"
#include "store/layouts.h"
#include "store/netuse.h"
#include "store/table.h"
#include "text/strfun.h"

namespace st::reports {

namespace {

// Creates a station work table from its descriptor and opens it exclusively
// in `areaNo` with a fresh index on `key`.
bool workTable(App& app, int areaNo, const std::string& name, const char* alias, const std::string& descriptor,
               const char* key) {
    WorkAreas& areas = app.areas;
    // The caller's selected area is selected again at the end, whatever the outcome.
    const int selected = areas.selected();
    areas.close(areaNo);
    // The old table and its index are removed first, so the table always starts empty.
    ignore(fs::remove(name + ".dbf"), "TWORZ replaces it");
    ignore(fs::remove(name + ".ntx"), "createIndex replaces it");
    ignore(fs::makeDir("ROB"), "TWORZ tells");
    areas.select(areaNo);
    bool ok = TWORZ(areas, app.ui, descriptor, true, app.state.STACJA);
    areas.select(areaNo);
    ok = ok && NET_USE(areas, app.ui, name, alias, true, 5);
    Table* t = ok ? areas.at(areaNo) : nullptr;
    // A table that was created but could not be indexed is closed again, so only a fully set-up
    // table stays open.
    if (t && !(t->createIndex(fs::resolve(name + ".ntx"), key).ok() && t->setOrder(1).ok())) {
        areas.close(areaNo);
        t = nullptr;
    }
    areas.select(selected);
    if (!t) app.ui.brief("Plik " + name + " niedostepny");
    return t != nullptr;
}

// A work table that could not take a line is closed and said so: a note with
// a line missing is never exported (the export needs the table open).
void lost(App& app, int areaNo, const std::string& name) {
    app.areas.close(areaNo);
    app.ui.brief("Plik " + fs::normalize(name) + " niedostepny");
}

Status addTo(Table& zb, const std::string& key, std::string_view side, std::string_view account,
             std::string_view flag, Decimal amount) {
    // A seek error is returned before anything is written. When the key is not found, a blank row
    // with the key fields is appended.
    const Seek at = zb.seek(key);
    if (at.failed()) return at.status();
    FieldWriter w(zb);
    if (at.notFound()) {
        if (Status s = zb.appendBlank(); !s) return s;
        w.put("WN_MA", side);
        w.put("NRKON", account);
        w.put("MA_490", flag);
    }
    // The amount is added to the row's current KWOTA, so lines that share a key build up one row.
    w.put("KWOTA", zb.num("KWOTA") + amount);
    return w.flush();
}

}  // namespace

// Example: year "2023" and month "11" give "NK\R2023_11" and "NK\R2023Z11".
std::string detailName(const ReportParams& p) { return "NK\\R" + p.MM_ROK + "_" + p.MM_MM; }
std::string collectiveName(const ReportParams& p) { return "NK\\R" + p.MM_ROK + "Z" + p.MM_MM; }

bool NOWE_NK(App& app) {
    const int station = app.state.STACJA;
    // The layout depends on whether the marker file kMarkerP5 exists.
    return workTable(app, area::NK, fs::normalize(noteTableName(station)), "nk",
                     noteDescriptor(station, fs::FILE_X(kMarkerP5)), kKeyNote);
}

void NK(App& app, const ReportParams& p, std::string_view wn, std::string_view ma, Decimal amount,
        std::string_view text, std::string_view text1) {
    Table* nk = app.areas.at(area::NK);
    // Lines with a zero or negative amount, or with both accounts blank, are dropped. Every line
    // is dropped when nk is not open.
    if (!nk || amount <= Decimal() || (isBlank(wn) && isBlank(ma))) return;
    Status s = nk->appendBlank();
    if (s) {
        FieldWriter w(*nk);
        w.put("RD", "NK");
        w.put("NRD", p.MM_MM + p.MM_ROK);
        // LP is the new record's number in three characters.
        w.put("LP", STR(static_cast<long>(nk->recno()), 3));
        w.put("DATA", p.MM_DATA);
        w.put("TRESC", text);
        w.put("TRESC1", text1);
        w.put("WN", wn);
        w.put("KWOTA", amount);
        w.put("MA", ma);
        s = w.unlock();
    }
    // Both a failed append and a failed write close nk.
    if (!s) lost(app, area::NK, noteTableName(app.state.STACJA));
}

bool SCAL_NK(App& app) {
    const int station = app.state.STACJA;
    if (!workTable(app, area::NK_ZB, fs::normalize(noteTotalsTableName(station)), "nk_zb",
                   noteTotalsDescriptor(station), kKeyNoteTotals))
        return false;
    Table* nk = app.areas.at(area::NK);
    Table* zb = app.areas.at(area::NK_ZB);
    // Without nk the sums table stays empty, but the result is still true.
    if (!nk) return true;
    Status s = nk->goTop();
    // The loop stops at the first failed add or move, and s carries that failure out to the check
    // below.
    for (; s.ok() && !nk->eof(); s = s.ok() ? nk->skip(1) : s) {
        const std::string wn = nk->str("WN"), ma = nk->str("MA");
        const Decimal amount = nk->num("KWOTA");
        // Example: WN "402" against MA "490" adds only to the row "W" + "402" + "T"; the 490
        // credit is not summed. The compare needs the blank after "490", so an account such as
        // "4901" is summed like any other.
        if (!isBlank(wn) && ma.compare(0, 4, "490 ") == 0) {
            s = addTo(*zb, "W" + wn + "T", "W", wn, "T", amount);
            continue;
        }
        if (!isBlank(wn)) s = addTo(*zb, "W" + wn + " ", "W", wn, " ", amount);
        // Other lines add their debit to a "W" row and their credit to an "M" row, both with a
        // blank flag.
        if (s && !isBlank(ma)) s = addTo(*zb, "M" + ma + " ", "M", ma, " ", amount);
    }
    if (!s) {
        lost(app, area::NK_ZB, noteTotalsTableName(station));
        return false;
    }
    return true;
}

Status exportPostings(App& app, const std::string& name) {
    Table* nk = app.areas.at(area::NK);
    if (!nk) return Status::NotFound("nk nie jest otwarta");
    ignore(fs::makeDir("NK"), "the create below tells");
    const std::string target = fs::resolve(name + ".dbf");
    // The work name comes from the station's own table name, so no two stations share a work file.
    const std::string work = fs::resolve(fs::normalize(noteTableName(app.state.STACJA)) + "_eksport.dbf");
    std::unique_ptr<Table> copy;
    // Each step runs only if the one before succeeded. Closing the copy also reports a late write
    // error through lastError.
    Status s = Table::create(work, nk->fields());
    if (s.ok()) s = Table::open(work, OpenMode::Exclusive, &copy);
    if (s.ok()) s = copy->appendFrom(*nk);
    if (copy) {
        copy->close();
        if (s.ok()) s = copy->lastError();
    }
    // The target is put in place only when the copy is complete. On any failure the work file is
    // removed.
    if (s.ok()) s = fs::rename(work, target);
    if (!s.ok()) ignore(fs::remove(work), "a work file");
    return s;

}

}  // namespace st::reports
