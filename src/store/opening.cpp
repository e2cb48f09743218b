#include "store/opening.h"

#include <utility>
#include <vector>

#include "platform/fs.h"
#include "store/layouts.h"
#include "store/netuse.h"

namespace st {

namespace {

const char* const kNoName = "Należy podać nazwę bazy danych !!!;;Wywołanie programu:  RW330 <NazwaBazy>";
const char* const kBusy = "Baza zajeta";
const char* const kOldCopy = "st_old";     // safety copy before an upgrade that changes `st` much
const char* const kUpgradeSource = "xxx_"; // the table as it was before the last upgrade

constexpr int kSharedAttempts = 10;

struct IndexFile {
    std::string stem;  // file name without ".ntx"
    const char* key;
};

std::vector<IndexFile> indexFiles(const OpenContext& ctx, const std::string& name) {
    if (ctx.sss == area::ST)
        return {{name, kKeyStByDate}, {ctx.cbaza1, kKeyStByIndex}, {ctx.cbaza2, kKeyStByGroup}};
    return {{name, kKeyYear}};
}

int widthOf(const Table& t, const char* field) {
    const FieldDef* f = t.field(field);
    return f ? f->width : 0;
}

// A table that will not open for a reason other than another station's use.
void reportUnopenable(Ui& ui, const std::string& file, const Status& why) {
    if (why.code() == Code::Corrupt)
        ui.alert("Plik " + file + " jest uszkodzony i nie został otwarty.;;Dane w pliku nie zostały zmienione.");
    else
        ui.alert("Nie można otworzyć pliku " + file + ".;;" + why.message());
}

// Attaches the existing index files in order.  A missing or damaged one ends
// the list there (so that order numbers keep their meaning) and is reported.
void attachExisting(OpenContext& ctx, Table& t, const std::vector<IndexFile>& files) {
    t.closeIndexes();
    for (const IndexFile& ix : files) {
        std::string file = ix.stem + ".ntx";
        Status s = fs::FILE_X(file) ? t.attachIndex(fs::resolve(file)) : Status::NotFound(file);
        if (!s.ok()) {
            std::string what = s.code() == Code::Corrupt ? "Uszkodzony plik indeksu " : "Brak pliku indeksu ";
            ctx.ui.alert(what + fs::normalize(file) + ".;;Baza " + fs::normalize(t.path()) +
                         " otwarta bez tego indeksu;indeks zostanie odbudowany, gdy program;zostanie uruchomiony na jednym stanowisku.");
            break;
        }
    }
    if (t.indexCount() > 0) t.setOrder(1);
}

// Builds every index file anew from the table (open exclusively).
bool buildAll(OpenContext& ctx, Table& t, const std::vector<IndexFile>& files) {
    if (ctx.sss == area::ST) ctx.ui.standing("Indeksuje ST");
    t.closeIndexes();
    for (const IndexFile& ix : files) {
        std::string file = ix.stem + ".ntx";
        Status s = t.createIndex(fs::resolve(file), ix.key);
        if (!s.ok()) {
            ctx.ui.alert("Nie można utworzyć pliku indeksu " + fs::normalize(file) + ".;;Baza " +
                         fs::normalize(t.path()) + " otwarta bez tego indeksu.");
            break;
        }
    }
    if (t.indexCount() > 0) t.setOrder(1);
    return t.indexCount() == int(files.size());
}

// Live (not deleted) records of a table, counted in physical order.
long liveRecords(Table& t) {
    t.setOrder(0);
    long n = 0;
    for (t.goTop(); !t.eof(); t.skip(1)) ++n;
    return n;
}

// Copies every live record of `src` into a new table `stem`.dbf of the same
// layout, replacing an older one.
Status copyTable(Table& src, const std::string& stem) {
    std::string path = fs::resolve(stem + ".dbf");
    Status s = Table::create(path, src.fields());
    if (!s.ok()) return s;
    std::unique_ptr<Table> copy;
    s = Table::open(path, OpenMode::Exclusive, &copy);
    if (!s.ok()) return s;
    uint32_t keep = src.recno();
    s = copy->appendFrom(src);
    src.go(keep);
    copy->close();
    return s;
}

// Applies `fill` to every live record in the current order.  A write is
// committed when the record is left, so the status of each move counts too.
template <class Fill>
Status forEachRecord(Table& t, Fill fill) {
    Status s = t.goTop();
    while (s.ok() && !t.eof()) {
        s = fill(t);
        if (s.ok()) s = t.skip(1);
    }
    return s;
}

Status putIfBlank(Table& t, const char* field, const char* value) {
    return t.trimmed(field).empty() ? t.put(field, value) : Status::Ok();
}

// Steps that complete the records of an upgraded table (open exclusively).
Status completeRecords(Table& t, bool lacksPodstawa, bool lacksWn400p) {
    for (const char* method : {"METODA", "METODA_P"}) {
        if (!t.hasField(method)) continue;
        t.goTop();
        if (t.eof() || !t.trimmed(method).empty()) continue;
        if (Status s = forEachRecord(t, [&](Table& r) { return putIfBlank(r, method, "L"); }); !s.ok()) return s;
    }
    if (lacksPodstawa && t.hasField("PODSTAWA") && t.hasField("CENA")) {
        Status s = forEachRecord(t, [](Table& r) { return r.put("PODSTAWA", r.num("CENA")); });
        if (!s.ok()) return s;
    }
    if (lacksWn400p && t.hasField("WN_400") && t.hasField("WN_400_P") && t.hasField("WN_000")) {
        Status s = forEachRecord(t, [](Table& r) {
            Status w = r.put("WN_400_P", r.str("WN_400"));
            if (w.ok()) w = putIfBlank(r, "WN_400_P", "400/01");
            if (w.ok()) w = r.put("WN_400", "400/02");
            if (w.ok()) w = putIfBlank(r, "WN_000", "010");
            if (w.ok() && r.hasField("MA_000")) w = putIfBlank(r, "MA_000", "071");
            return w;
        });
        if (!s.ok()) return s;
    }
    return t.goTop();
}

bool upgradeNeeded(const OpenContext& ctx, const Table& t) {
    if (ctx.www == "3") return true;
    if (ctx.sss == area::ST) {
        for (const char* f : {"PODSTAWA_P", "MIE_UM", "DATA_OD", "DZIAL"})
            if (!t.hasField(f)) return true;
        if (widthOf(t, "WARTOSC_IN") < 12) return true;
        if (!t.hasField("WN_400_P") && fs::FILE_X(kMarkerAccounts)) return true;
    }
    if (ctx.sss == area::ROK && !t.hasField("WI_ZW2")) return true;
    return widthOf(t, "AMO") < 6;
}

// Puts the table as it was before the upgrade back in place and opens it
// exclusively again.  False when it could not be reopened (it is then on disk
// under its own name, or, if even the rename failed, in xxx_.dbf, as the
// message says).
bool restoreOriginal(OpenContext& ctx, const std::string& name, const std::string& alias, const std::string& why) {
    std::string file = name + ".dbf";
    ctx.areas.close(ctx.sss);
    Status s = fs::remove(file);
    if (s.ok()) s = fs::rename(std::string(kUpgradeSource) + ".dbf", file);
    if (!s.ok()) {
        ctx.ui.alert("Nie udało się zmienić struktury pliku " + fs::normalize(file) + " (" + why +
                     ");;Wszystkie dane tej bazy są w pliku xxx_.dbf.;Nie usuwaj go; skopiuj go jako " + fs::normalize(file) + ".");
        return false;
    }
    ctx.ui.alert("Nie udało się zmienić struktury pliku " + fs::normalize(file) + " (" + why +
                 ").;;Baza pozostała w dotychczasowej postaci, żadne dane nie zginęły.");
    return NET_USE(ctx.areas, ctx.ui, name, alias, true, 1);
}

// Upgrades the table open exclusively in area ctx.sss to the current layout.
// Returns true while the station still has the table (new or restored) open
// exclusively.
bool upgrade(OpenContext& ctx, const std::string& name, const std::string& alias) {
    Table* t = ctx.areas.at(ctx.sss);
    const bool isSt = ctx.sss == area::ST;
    const bool lacksPodstawa = isSt && !t->hasField("PODSTAWA");
    const bool lacksWn400p = isSt && !t->hasField("WN_400_P");
    if (lacksWn400p) ctx.amorPod = true;

    if (isSt && (!t->hasField("DZIAL") || widthOf(*t, "WARTOSC_IN") < 12 ||
                 (!t->hasField("WN_000") && fs::FILE_X(kMarkerAccounts)))) {
        if (!copyTable(*t, kOldCopy).ok()) {
            ctx.ui.alert("Nie udało się zapisać kopii st_old.dbf.;;Struktura pliku " + fs::normalize(name + ".dbf") +
                         " nie została zmieniona.");
            return true;
        }
    }

    const std::string file = name + ".dbf";
    const std::string source = std::string(kUpgradeSource) + ".dbf";
    ctx.areas.close(ctx.sss);
    fs::remove(source);
    if (Status s = fs::rename(file, source); !s.ok()) {
        ctx.ui.alert("Nie udało się zmienić struktury pliku " + fs::normalize(file) +
                     ".;;Baza pozostała w dotychczasowej postaci.");
        return NET_USE(ctx.areas, ctx.ui, name, alias, true, 1);
    }

    bool made = isSt ? TWORZ_ST(ctx.areas, ctx.ui, name) : TWORZ_ROK(ctx.areas, ctx.ui, name);
    if (!made || !fs::FILE_X(file)) return restoreOriginal(ctx, name, alias, "nowy plik nie powstał");
    ctx.areas.select(ctx.sss);
    if (!NET_USE(ctx.areas, ctx.ui, name, alias, true, 1))
        return restoreOriginal(ctx, name, alias, "nowego pliku nie można otworzyć");

    std::unique_ptr<Table> old;
    if (!Table::open(fs::resolve(source), OpenMode::Exclusive, &old).ok())
        return restoreOriginal(ctx, name, alias, "nie można odczytać starego pliku");
    Table* fresh = ctx.areas.at(ctx.sss);
    Status s = fresh->appendFrom(*old);
    long expected = liveRecords(*old);
    old->close();
    if (!s.ok()) return restoreOriginal(ctx, name, alias, "błąd przepisywania danych");
    if (liveRecords(*fresh) != expected) return restoreOriginal(ctx, name, alias, "nie przepisano wszystkich danych");

    if (Status c = completeRecords(*fresh, lacksPodstawa, lacksWn400p); !c.ok())
        ctx.ui.alert("Nie udało się uzupełnić wszystkich pól w pliku " + fs::normalize(file) +
                     ".;;Dane zostały przepisane; stara postać jest w pliku xxx_.dbf.");
    return true;
}

// Opens the table shared, with retries, and attaches its index files.
bool openShared(OpenContext& ctx, const std::string& name, const std::string& alias) {
    ctx.areas.select(ctx.sss);
    Status why;
    if (!NET_USE(ctx.areas, ctx.ui, name, alias, false, kSharedAttempts, &why)) {
        if (why.busy())
            ctx.ui.brief(kBusy);
        else
            reportUnopenable(ctx.ui, fs::normalize(name + ".dbf"), why);
        return false;
    }
    attachExisting(ctx, *ctx.areas.at(ctx.sss), indexFiles(ctx, name));
    return true;
}

}  // namespace

bool INDEKSOWANIE(OpenContext& ctx, const std::string& name) {
    if (ctx.cbaza1.empty()) ctx.cbaza1 = name + "1";
    if (ctx.cbaza2.empty()) ctx.cbaza2 = name + "2";
    Table* t = ctx.areas.at(ctx.sss);
    if (!t) return true;
    std::vector<IndexFile> files = indexFiles(ctx, name);
    bool build = ctx.indeksowac;
    for (const IndexFile& ix : files)
        if (!fs::FILE_X(ix.stem + ".ntx")) build = true;

    if (!build) {
        // Attach; a damaged file is rebuilt (with the others, so that all stay
        // in step) when this station has the table alone.
        t->closeIndexes();
        for (const IndexFile& ix : files) {
            Status s = t->attachIndex(fs::resolve(ix.stem + ".ntx"));
            if (s.ok()) continue;
            if (!t->exclusive()) {
                attachExisting(ctx, *t, files);
                return true;
            }
            ctx.ui.alert("Plik indeksu " + fs::normalize(ix.stem + ".ntx") + " jest uszkodzony;zostanie odbudowany.");
            build = true;
            break;
        }
        if (!build) {
            t->setOrder(1);
            return true;
        }
    }
    if (!t->exclusive()) {
        // Only a station that has the table alone may build index files.
        attachExisting(ctx, *t, files);
        return true;
    }
    buildAll(ctx, *t, files);
    return true;
}

void relateAssetTable(WorkAreas& areas) {
    if (!areas.at(area::ST)) return;
    areas.clearRelations(area::ST);
    areas.setRelation(area::ST, area::ROK, "INDEKS");
    areas.at(area::ST)->goTop();
}

OpenResult OTWARCIEBAZY(OpenContext& ctx, const std::string& name, const std::string& alias) {
    WorkAreas& areas = ctx.areas;
    areas.select(ctx.sss);
    ctx.cbaza1 = name + "1";
    ctx.cbaza2 = name + "2";
    const std::string file = name + ".DBF";

    if (!name.empty() && !fs::FILE_X(file)) {
        if (ctx.sss == area::ST)
            TWORZ_ST(areas, ctx.ui, name);
        else
            TWORZ_ROK(areas, ctx.ui, name);
        areas.select(ctx.sss);
    }
    if (name.empty() || !fs::FILE_X(file)) {
        ctx.ui.alert(kNoName);
        return {};
    }

    OpenResult result;
    bool& alone = result.alone;
    if (!areas.at(ctx.sss)) {
        Status why;
        if (NET_USE(areas, ctx.ui, name, alias, true, 1, &why)) {
            alone = true;
            if (upgradeNeeded(ctx, *areas.at(ctx.sss))) {
                result.oldLayout = true;
                alone = upgrade(ctx, name, alias);
            }
            if (alone) {
                fs::remove(name + ".ntx");
                INDEKSOWANIE(ctx, name);
                areas.close(ctx.sss);
            }
            if (!openShared(ctx, name, alias)) return {};
        } else if (!why.busy()) {
            reportUnopenable(ctx.ui, fs::normalize(name + ".dbf"), why);
            return {};
        } else if (!openShared(ctx, name, alias)) {
            return {};
        }
    }

    if (ctx.sss == area::ST) relateAssetTable(areas);
    result.opened = true;
    return result;
}

}  // namespace st
