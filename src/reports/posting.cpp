#include "reports/posting.h"

#include <memory>

#include "context/app.h"
#include "context/state.h"
#include "platform/fs.h"
#include "reports/frame.h"
#include "store/areas.h"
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
    const int selected = areas.selected();
    areas.close(areaNo);
    fs::remove(name + ".dbf");
    fs::remove(name + ".ntx");
    fs::makeDir("ROB");
    areas.select(areaNo);
    bool ok = TWORZ(areas, app.ui, descriptor, true, app.state.STACJA);
    areas.select(areaNo);
    ok = ok && NET_USE(areas, app.ui, name, alias, true, 5);
    Table* t = ok ? areas.at(areaNo) : nullptr;
    if (t && !(t->createIndex(fs::resolve(name + ".ntx"), key).ok() && t->setOrder(1).ok())) {
        areas.close(areaNo);
        t = nullptr;
    }
    areas.select(selected);
    if (!t) app.ui.brief("Plik " + name + " niedostepny");
    return t != nullptr;
}

void addTo(Table& zb, const std::string& key, std::string_view side, std::string_view account, std::string_view flag,
           Decimal amount) {
    if (!zb.seek(key).found()) {
        if (!zb.appendBlank()) return;
        zb.put("WN_MA", side);
        zb.put("NRKON", account);
        zb.put("MA_490", flag);
    }
    zb.put("KWOTA", zb.num("KWOTA") + amount);
    zb.flush();
}

}  // namespace

std::string detailName(const ReportParams& p) { return "NK\\R" + p.MM_ROK + "_" + p.MM_MM; }
std::string collectiveName(const ReportParams& p) { return "NK\\R" + p.MM_ROK + "Z" + p.MM_MM; }

bool NOWE_NK(App& app) {
    const int station = app.state.STACJA;
    return workTable(app, area::NK, fs::normalize(noteTableName(station)), "nk",
                     noteDescriptor(station, fs::FILE_X(kMarkerP5)), kKeyNote);
}

void NK(App& app, const ReportParams& p, std::string_view wn, std::string_view ma, Decimal amount,
        std::string_view text, std::string_view text1) {
    Table* nk = app.areas.at(area::NK);
    if (!nk || amount <= Decimal() || (isBlank(wn) && isBlank(ma))) return;
    if (!nk->appendBlank()) return;
    nk->put("RD", "NK");
    nk->put("NRD", p.MM_MM + p.MM_ROK);
    nk->put("LP", STR(static_cast<long>(nk->recno()), 3));
    nk->put("DATA", p.MM_DATA);
    nk->put("TRESC", text);
    nk->put("TRESC1", text1);
    nk->put("WN", wn);
    nk->put("KWOTA", amount);
    nk->put("MA", ma);
    nk->unlock();
}

bool SCAL_NK(App& app) {
    const int station = app.state.STACJA;
    if (!workTable(app, area::NK_ZB, fs::normalize(noteTotalsTableName(station)), "nk_zb",
                   noteTotalsDescriptor(station), kKeyNoteTotals))
        return false;
    Table* nk = app.areas.at(area::NK);
    Table* zb = app.areas.at(area::NK_ZB);
    if (!nk) return true;
    for (nk->goTop(); !nk->eof(); nk->skip(1)) {
        const std::string wn = nk->str("WN"), ma = nk->str("MA");
        const Decimal amount = nk->num("KWOTA");
        if (!isBlank(wn) && ma.compare(0, 4, "490 ") == 0) {
            addTo(*zb, "W" + wn + "T", "W", wn, "T", amount);
            continue;
        }
        if (!isBlank(wn)) addTo(*zb, "W" + wn + " ", "W", wn, " ", amount);
        if (!isBlank(ma)) addTo(*zb, "M" + ma + " ", "M", ma, " ", amount);
    }
    return true;
}

Status exportPostings(App& app, const std::string& name) {
    Table* nk = app.areas.at(area::NK);
    if (!nk) return Status::NotFound("nk nie jest otwarta");
    fs::makeDir("NK");
    const std::string target = fs::resolve(name + ".dbf");
    const std::string work = fs::resolve(fs::normalize(noteTableName(app.state.STACJA)) + "_eksport.dbf");
    std::unique_ptr<Table> copy;
    Status s = Table::create(work, nk->fields());
    if (s.ok()) s = Table::open(work, OpenMode::Exclusive, &copy);
    if (s.ok()) s = copy->appendFrom(*nk);
    if (copy) copy->close();
    if (s.ok()) s = fs::rename(work, target);
    if (!s.ok()) fs::remove(work);
    return s;
}

}  // namespace st::reports
