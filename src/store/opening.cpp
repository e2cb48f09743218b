#include "store/opening.h"

#include <utility>
#include <vector>

#include "base/text.h"
#include "platform/fs.h"
#include "platform/lock.h"
#include "store/layouts.h"
#include "store/netuse.h"

namespace st {

namespace {

// Takes the maintenance lock of the table file `path` on a descriptor of its
// own; false when another station holds it (or it cannot be taken).
bool takeMaintenance(const std::string& path, std::unique_ptr<LockedFile>* out);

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
    if (t.indexCount() > 0) ignore(t.setOrder(1), "nothing pending");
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
    if (t.indexCount() > 0) ignore(t.setOrder(1), "nothing pending");
    return t.indexCount() == int(files.size());
}

// Live (not deleted) records of a table, counted in physical order; -1 when
// the table could not be read to its end.
long liveRecords(Table& t) {
    long n = 0;
    Status s = t.setOrder(0);
    for (s = s.ok() ? t.goTop() : s; s.ok() && !t.eof(); s = t.skip(1)) ++n;
    return s.ok() ? n : -1;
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
    if (Status back = src.go(keep); s.ok()) s = back;
    if (s) s = copy->sync();
    copy->close();
    return s.ok() ? copy->lastError() : s;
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
        if (Status s = t.goTop(); !s.ok()) return s;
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

// The fields a register table of this program may have: those of the
// current layout with every optional field.  An older layout has a subset of
// them (narrower widths aside).
std::vector<FieldDef> knownFields(const OpenContext& ctx, const std::string& name) {
    Descriptor d;
    const std::string text = ctx.sss == area::ST ? stDescriptor(name, true, true) : yearDescriptor(name, true);
    if (!parseDescriptor(text, &d).ok()) return {};
    return d.fields;
}

// A table with a field this program does not know while a field it knows is
// missing is not an older layout but a damaged one (a damaged byte in a field
// name looks just like that): an upgrade would drop the unknown column's
// values.  Returns the message naming the file and the fields, "" when sound.
std::string damagedLayout(const OpenContext& ctx, const Table& t, const std::string& name) {
    const std::vector<FieldDef> known = knownFields(ctx, name);
    std::string unknown, missing;
    for (const FieldDef& f : t.fields()) {
        bool k = false;
        for (const FieldDef& g : known) k = k || g.name == f.name;
        if (!k) unknown += (unknown.empty() ? "" : ", ") + f.name;
    }
    if (unknown.empty()) return {};
    // Fields every layout this program ever wrote has: their absence with an
    // unknown field beside them is damage.
    const std::vector<const char*> core =
        ctx.sss == area::ST ? std::vector<const char*>{"INDEKS", "DATA", "NAZWA", "WARTOSC_IN", "WARTOSC_KS", "U",
                                                       "WARTOSC_UM", "DATA_PZ", "RD_NRD", "CENA", "GRUPA", "METODA",
                                                       "AMO", "PODSTAWA", "PODSTAWA_P", "AMO_P", "METODA_P", "MIE_UM",
                                                       "DATA_OD", "DZIAL", "UWAGI1", "UWAGI2", "UWAGI3", "ROK_UM"}
                            : std::vector<const char*>{"INDEKS", "ROK", "AMO", "WI_BO", "WI_ZW", "WI_ZM", "WI_BZ",
                                                       "UM_BO", "UM_RO", "UM_BZ", "UM_01", "UM_12"};
    for (const char* f : core)
        if (!t.hasField(f)) missing += (missing.empty() ? "" : ", ") + std::string(f);
    if (missing.empty()) return {};
    return "Plik " + fs::normalize(name + ".dbf") + " jest uszkodzony: nieznane pole " + unknown + ", brak pola " +
           missing + ".;;Plik nie został zmieniony.";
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

// The new layout of a table being upgraded is filled under this name; it
// replaces the table in one rename only once complete and synced.  Finding it
// at a start means an upgrade was interrupted before that rename: the table
// is still the original.
std::string stagedName(const std::string& name) { return name + ".upg"; }

// A start that finds what an interrupted upgrade left removes it and says so.
void dropInterruptedUpgrade(OpenContext& ctx, const std::string& name) {
    if (!fs::FILE_X(stagedName(name))) return;
    ignore(fs::remove(stagedName(name)), "retried next start");
    ctx.ui.alert("Przerwana zmiana struktury pliku " + fs::normalize(name + ".dbf") +
                 " została wycofana.;;Dane są w dotychczasowej postaci, nic nie zginęło.");
}

// An asset table that is missing while xxx_.dbf holds an asset table: what
// an upgrade of an earlier version of the program left when it was stopped
// after moving the table aside.  Its records are put back under the table's
// name (xxx_.dbf stays) and the user is told; an empty table is never made
// over them.  Not after the command that deletes every card, which leaves
// the table as name.db_.  Only for `st`: the two year tables share the one
// name xxx_.dbf and cannot be told apart.
bool restoreUpgradeSource(OpenContext& ctx, const std::string& name) {
    const std::string source = std::string(kUpgradeSource) + ".dbf";
    if (ctx.sss != area::ST || !fs::FILE_X(source) || fs::FILE_X(name + ".db_")) return false;
    {
        std::unique_ptr<Table> t;
        if (!Table::open(fs::resolve(source), OpenMode::Shared, &t).ok()) return false;
        if (!t->hasField("INDEKS") || !t->hasField("NAZWA") || t->hasField("ROK")) return false;
    }
    if (Status s = fs::copy(source, name + ".dbf"); !s) {
        ctx.ui.alert("Brak pliku " + fs::normalize(name + ".dbf") + "; jego dane są w pliku xxx_.dbf,;ale nie udało się ich przywrócić (" +
                     s.message() + ").;;Nie usuwaj pliku xxx_.dbf.");
        return true;  // nothing is created over them: the opening fails
    }
    ctx.ui.alert("Brak pliku " + fs::normalize(name + ".dbf") +
                 " po przerwanej zmianie struktury.;;Dane przywrócono z pliku xxx_.dbf.");
    return true;
}

// Upgrades the table open exclusively in area ctx.sss to the current layout:
//   1. the table as it is is copied to xxx_.dbf (and st.dbf's live records,
//      when the change is big, to st_old.dbf);
//   2. the new layout is created as name.upg, filled from the table,
//      completed and synced;
//   3. the first index file is removed (it names the old record numbers) and
//      name.upg is renamed over name.dbf, the directory synced.
// Until 3 the table on disk is the original, untouched; a kill anywhere
// leaves either it or the complete new one.  Returns true while the station
// still has the table (new or original) open exclusively.
bool upgrade(OpenContext& ctx, const std::string& name, const std::string& alias) {
    Table* t = ctx.areas.at(ctx.sss);
    const bool isSt = ctx.sss == area::ST;
    const bool lacksPodstawa = isSt && !t->hasField("PODSTAWA");
    const bool lacksWn400p = isSt && !t->hasField("WN_400_P");
    const std::string file = name + ".dbf";
    auto refuse = [&](const std::string& why) {
        ignore(fs::remove(stagedName(name)), "next start drops it");
        ctx.ui.alert("Nie udało się zmienić struktury pliku " + fs::normalize(file) + " (" + why +
                     ").;;Baza pozostała w dotychczasowej postaci, żadne dane nie zginęły.");
        return true;
    };

    if (isSt && (!t->hasField("DZIAL") || widthOf(*t, "WARTOSC_IN") < 12 ||
                 (!t->hasField("WN_000") && fs::FILE_X(kMarkerAccounts)))) {
        if (!copyTable(*t, kOldCopy).ok()) {
            ctx.ui.alert("Nie udało się zapisać kopii st_old.dbf.;;Struktura pliku " + fs::normalize(name + ".dbf") +
                         " nie została zmieniona.");
            return true;
        }
    }
    if (ctx.upgradeProgress) ctx.upgradeProgress(file);
    if (Status s = t->sync(); !s) return refuse(s.message());
    if (Status s = fs::copy(file, std::string(kUpgradeSource) + ".dbf"); !s) return refuse(s.message());

    Descriptor d;
    const std::string text = isSt ? stDescriptor(name, fs::FILE_X(kMarkerAccounts), fs::FILE_X(kMarkerTrace))
                                  : yearDescriptor(name, fs::FILE_X(kMarkerTrace));
    if (Status s = parseDescriptor(text, &d); !s) return refuse(s.message());
    const std::string staged = fs::resolve(stagedName(name));
    if (Status s = Table::create(staged, d.fields); !s) return refuse("nowy plik nie powstał: " + s.message());
    {
        std::unique_ptr<Table> fresh;
        Status s = Table::open(staged, OpenMode::Exclusive, &fresh);
        if (!s) return refuse("nowego pliku nie można otworzyć: " + s.message());
        s = fresh->appendFrom(*t);
        if (!s) return refuse("błąd przepisywania danych: " + s.message());
        const long copied = liveRecords(*fresh);
        if (copied < 0 || copied != liveRecords(*t)) return refuse("nie przepisano wszystkich danych");

        if (Status c = completeRecords(*fresh, lacksPodstawa, lacksWn400p); !c)
            return refuse("błąd uzupełniania pól: " + c.message());
        if (s = fresh->sync(); !s) return refuse(s.message());
        fresh->close();
        if (!fresh->lastError().ok()) return refuse(fresh->lastError().message());
    }
    if (Status s = fs::remove(name + ".ntx"); !s) return refuse(s.message());
    if (Status s = fs::rename(stagedName(name), file); !s) return refuse(s.message());
    if (lacksWn400p) ctx.amorPod = true;
    ctx.areas.close(ctx.sss);
    ctx.areas.select(ctx.sss);
    return NET_USE(ctx.areas, ctx.ui, name, alias, true, 1);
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

namespace {

// INDEKSOWANIE; `verify`: every existing index file is checked against the
// records (INDEKSOWAC, and every lone opening, which once deleted the first
// index file to have them all built anew).  True when every index file is
// attached, checked (when verifying) or built anew.
bool indexTable(OpenContext& ctx, const std::string& name, bool verify) {
    if (ctx.cbaza1.empty()) ctx.cbaza1 = name + "1";
    if (ctx.cbaza2.empty()) ctx.cbaza2 = name + "2";
    Table* t = ctx.areas.at(ctx.sss);
    if (!t) return false;
    std::vector<IndexFile> files = indexFiles(ctx, name);
    if (!t->exclusive()) {
        // Only a station that has the table alone may build index files.
        attachExisting(ctx, *t, files);
        return false;
    }
    bool build = false;
    for (const IndexFile& ix : files)
        if (!fs::FILE_X(ix.stem + ".ntx")) build = true;
    if (!build) {
        // Attach.  A damaged file is rebuilt, with the others, so that all
        // stay in step.  When verifying, each is also checked against every
        // record (the expression, one entry per record, each with its
        // record's key) and kept only when it is exactly what a rebuild would
        // give: intact files are not built again.  The person at a lone
        // station sees the indexing note either way.
        if (verify && ctx.sss == area::ST) ctx.ui.standing("Indeksuje ST");
        t->closeIndexes();
        for (const IndexFile& ix : files) {
            Status s = t->attachIndex(fs::resolve(ix.stem + ".ntx"));
            if (s.ok() && verify) {
                const int n = t->indexCount();
                s = equalsIgnoreCase(t->indexExpr(n), ix.key)
                        ? t->checkIndexKeys(n)
                        : Status::Corrupt(ix.stem + ".ntx: made for another key");
            }
            if (s.ok()) continue;
            if (!verify)
                ctx.ui.alert("Plik indeksu " + fs::normalize(ix.stem + ".ntx") + " jest uszkodzony;zostanie odbudowany.");
            build = true;
            break;
        }
        if (!build) {
            ignore(t->setOrder(1), "nothing pending");
            return verify;
        }
    }
    return buildAll(ctx, *t, files);
}

}  // namespace

bool INDEKSOWANIE(OpenContext& ctx, const std::string& name) {
    indexTable(ctx, name, ctx.indeksowac);
    return true;
}

void relateAssetTable(WorkAreas& areas) {
    if (!areas.at(area::ST)) return;
    areas.clearRelations(area::ST);
    areas.setRelation(area::ST, area::ROK, "INDEKS");
    ignore(areas.at(area::ST)->goTop(), "positioning only");
}

OpenResult OTWARCIEBAZY(OpenContext& ctx, const std::string& name, const std::string& alias) {
    WorkAreas& areas = ctx.areas;
    areas.select(ctx.sss);
    ctx.cbaza1 = name + "1";
    ctx.cbaza2 = name + "2";
    const std::string file = name + ".DBF";

    if (!name.empty() && !fs::FILE_X(file) && !restoreUpgradeSource(ctx, name)) {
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
    // Held from the decision "alone" across the close and shared reopen to
    // the end of the start-up pass (see the lock protocol in platform/lock.h).
    std::unique_ptr<LockedFile> maintenance;
    if (!areas.at(ctx.sss)) {
        Status why;
        if (NET_USE(areas, ctx.ui, name, alias, true, 1, &why)) {
            Table* t = areas.at(ctx.sss);
            alone = takeMaintenance(t->path(), &maintenance);
            if (alone) {
                if (uint32_t n = t->recoveredRecords(); n > 0)
                    ctx.ui.alert("Plik " + fs::normalize(name + ".dbf") + ": licznik rekordów był za mały.;;Odzyskano " +
                                 std::to_string(n) + " rek. zapisanych za ostatnim liczonym.");
                dropInterruptedUpgrade(ctx, name);
                if (std::string damage = damagedLayout(ctx, *t, name); !damage.empty()) {
                    areas.close(ctx.sss);
                    ctx.ui.alert(damage);
                    return {};
                }
                if (upgradeNeeded(ctx, *t)) {
                    result.oldLayout = true;
                    alone = upgrade(ctx, name, alias);
                }
            }
            if (alone) result.indexesChecked = indexTable(ctx, name, true);
            areas.close(ctx.sss);
            if (!openShared(ctx, name, alias)) return {};
            // The maintenance lock of `st` goes with the result, to be held
            // through the start-up pass; a year table's ends here.
            if (alone && ctx.sss == area::ST) result.maintenance = std::move(maintenance);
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

namespace {

bool takeMaintenance(const std::string& path, std::unique_ptr<LockedFile>* out) {
    auto lf = std::make_unique<LockedFile>();
    if (!lf->open(path, false).ok()) return false;
    if (!lf->tryLock(lockoff::kMaintenance, 1, LockKind::Exclusive).ok()) return false;
    *out = std::move(lf);
    return true;
}

}  // namespace

}  // namespace st
