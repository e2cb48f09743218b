/*
 * Keeps a side table st_jpk.dbf, with its index st_jpk.ntx, in the data directory, holding one
 * record per asset keyed by INDEKS padded to eight characters. open creates the table and index
 * when they are missing, then opens the table shared with order 1. find, save, rename and remove
 * all position through seekFirst on the padded key, and every write happens under a record lock
 * that is checked again once taken. carryJpkIndexChange and carryJpkDeletion do nothing when the
 * table is absent; otherwise they open it and rename or remove the asset's records.
 */
#include "engine/jpk_side.h"

#include <filesystem>

#include "base/text.h"
#include "store/layouts.h"
#include "store/netuse.h"
#include "store/table.h"

namespace st {

namespace {

// Every key is padded to this width by fitText before a seek or a write, so a short index such as
// "A1" is looked up as "A1" followed by six spaces.
constexpr int kIndexWidth = 8;
// An asset has one record; a few more rounds allow for duplicates and for
// records another station changes while we look.
constexpr int kRounds = 100;

// An empty data directory means the current one: "" gives "./st_jpk.dbf".
std::string tablePath(const std::string& dir) { return (dir.empty() ? std::string(".") : dir) + "/st_jpk.dbf"; }
std::string indexPath(const std::string& dir) { return (dir.empty() ? std::string(".") : dir) + "/st_jpk.ntx"; }

// The error_code overload does not throw, so a path that cannot be examined counts as missing.
bool fileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The field list comes from the JPK descriptor text, and a parse failure is returned before any
// file is created.
Status createTable(const std::string& path) {
    Descriptor d;
    if (Status s = parseDescriptor(jpkDescriptor(), &d); !s.ok()) return s;
    return Table::create(path, d.fields);
}

// Trailing spaces are trimmed, and WNIP is true only for exactly "T", so a blank or any other
// letter reads as false.
JpkData readRecord(const Table& t) {
    JpkData d;
    d.kst = rtrim(t.str("KST"));
    d.nabycie = rtrim(t.str("NABYCIE"));
    d.dokPrz = rtrim(t.str("DOK_PRZ"));
    d.wnip = rtrim(t.str("WNIP")) == "T";
    d.wykresl = rtrim(t.str("WYKRESL"));
    d.dokWyk = rtrim(t.str("DOK_WYK"));
    return d;
}

// Stops at the first failing put, leaving the fields written so far in place. The caller must hold
// the record lock and still unlocks afterwards.
Status writeRecord(Table& t, const JpkData& d) {
    for (auto [field, value] : {std::pair<const char*, std::string_view>{"KST", d.kst},
                                {"NABYCIE", d.nabycie},
                                {"DOK_PRZ", d.dokPrz},
                                {"WNIP", d.wnip ? "T" : ""},
                                {"WYKRESL", d.wykresl},
                                {"DOK_WYK", d.dokWyk}}) {
        if (Status s = t.put(field, value); !s.ok()) return s;
    }
    return Status::Ok();
}

}  // namespace

JpkSide::JpkSide(std::unique_ptr<Table> t) : table_(std::move(t)) {}
JpkSide::~JpkSide() = default;

bool JpkSide::exists(const std::string& dataDir) { return fileExists(tablePath(dataDir)); }

Status JpkSide::open(const std::string& dataDir, std::unique_ptr<JpkSide>* out) {
    const std::string dbf = tablePath(dataDir), ntx = indexPath(dataDir);
    if (!fileExists(dbf)) {
        if (Status s = createTable(dbf); !s.ok()) return s;
    }
    if (!fileExists(ntx)) {
        std::unique_ptr<Table> t;
        // Building an index needs the table to itself. If another station has it open, Busy is
        // returned with a message instead of an index.
        Status s = Table::open(dbf, OpenMode::Exclusive, &t);
        if (s.code() == Code::Busy)
            return Status::Busy("st_jpk.ntx: brak indeksu, a tabela st_jpk jest otwarta na innym stanowisku");
        if (!s.ok()) return s;
        if (s = t->createIndex(ntx, kKeyStByIndex); !s.ok()) return s;
        t->close();
        // An error raised while closing the table is returned before the shared reopen.
        if (!t->lastError().ok()) return t->lastError();
    }

    std::unique_ptr<Table> t;
    if (Status s = Table::open(dbf, OpenMode::Shared, &t); !s.ok()) return s;
    if (Status s = t->attachIndex(ntx); !s.ok()) return s;
    if (Status s = t->setOrder(1); !s.ok()) return s;
    out->reset(new JpkSide(std::move(t)));
    return Status::Ok();
}

Status JpkSide::seekFirst(const std::string& key, bool* found) {
    Seek sk = table_->seek(key);
    // Only a failed seek is an error; a key that is not found is Ok, with *found set to false.
    if (sk.failed()) return sk.status();
    *found = sk.found();
    return Status::Ok();
}

Status JpkSide::find(std::string_view indeks, std::optional<JpkData>* out) {
    // Cleared first, so a key that is not found leaves the result empty.
    out->reset();
    bool found = false;
    if (Status s = seekFirst(fitText(indeks, kIndexWidth), &found); !s.ok()) return s;
    if (found) *out = readRecord(*table_);
    return Status::Ok();
}

// Walks the table in key order and skips records whose INDEKS is blank. For duplicate indexes,
// emplace keeps the first record met.
Status JpkSide::loadAll(std::map<std::string, JpkData>* out) {
    out->clear();
    if (Status s = table_->goTop(); !s.ok()) return s;
    while (!table_->eof()) {
        const std::string idx = rtrim(table_->str("INDEKS"));
        if (!idx.empty()) out->emplace(idx, readRecord(*table_));
        if (Status s = table_->skip(1); !s.ok()) return s;
    }
    return Status::Ok();
}

Status JpkSide::save(std::string_view indeks, const JpkData& data, int seconds) {
    const std::string key = fitText(indeks, kIndexWidth);
    bool found = false;
    if (Status s = seekFirst(key, &found); !s.ok()) return s;
    if (found) {
        if (Status s = lockWithin(*table_, seconds); !s.ok()) return s;
        // The lock re-reads the record: another station may have moved it
        // to another asset or deleted it meanwhile.
        if (table_->deleted() || table_->str("INDEKS") != key) {
            ignore(table_->unlock(), "nothing written");
            return Status::Busy("st_jpk: rekord zmieniony na innym stanowisku, sprobuj ponownie");
        }
    } else {
        // A new record is appended already locked. If its INDEKS cannot be set, it is deleted so
        // that no record without a key stays behind.
        if (Status s = appendWithin(*table_, seconds); !s.ok()) return s;
        if (Status s = table_->put("INDEKS", key); !s.ok()) {
            ignore(table_->deleteRecord(), "already failing");
            ignore(table_->unlock(), "already failing");
            return s;
        }
    }
    Status written = writeRecord(*table_, data);
    // The unlock is always attempted, and a write error is reported in preference to an unlock
    // error.
    Status unlocked = table_->unlock();
    return written.ok() ? unlocked : written;
}

Status JpkSide::rename(std::string_view oldIdx, std::string_view newIdx, int seconds) {
    const std::string from = fitText(oldIdx, kIndexWidth), to = fitText(newIdx, kIndexWidth);
    // Moving a record changes its place in the index: seek afresh after each.
    for (int round = 0; round < kRounds; ++round) {
        bool found = false;
        if (Status s = seekFirst(from, &found); !s.ok()) return s;
        if (!found || table_->str("INDEKS") != from) return Status::Ok();
        if (Status s = lockWithin(*table_, seconds); !s.ok()) return s;
        if (table_->deleted() || table_->str("INDEKS") != from) {  // changed meanwhile: look again
            ignore(table_->unlock(), "nothing written");
            continue;
        }
        Status put = table_->put("INDEKS", to);
        // The unlock runs even when the put failed; the put's error is the one returned.
        Status unlocked = table_->unlock();
        if (!put.ok()) return put;
        if (!unlocked.ok()) return unlocked;
    }
    return Status::Busy("st_jpk: rekordy zmieniane na innym stanowisku, sprobuj ponownie");
}

Status JpkSide::remove(std::string_view indeks, int seconds) {
    const std::string key = fitText(indeks, kIndexWidth);
    // Uses the same retry scheme as rename but deletes each record. Rounds spent on records that
    // changed meanwhile also count toward kRounds.
    for (int round = 0; round < kRounds; ++round) {
        bool found = false;
        if (Status s = seekFirst(key, &found); !s.ok()) return s;
        if (!found || table_->str("INDEKS") != key) return Status::Ok();
        if (Status s = lockWithin(*table_, seconds); !s.ok()) return s;
        if (table_->deleted() || table_->str("INDEKS") != key) {  // changed meanwhile: look again
            ignore(table_->unlock(), "nothing written");

            continue;
        }
        Status del = table_->deleteRecord();
        Status unlocked = table_->unlock();
        if (!del.ok()) return del;
        if (!unlocked.ok()) return unlocked;
    }
    return Status::Busy("st_jpk: rekordy zmieniane na innym stanowisku, sprobuj ponownie");
}

Status carryJpkIndexChange(const std::string& dataDir, std::string_view oldIdx, std::string_view newIdx) {
    // A missing side table is not created here, because there is nothing in it to carry.
    if (!JpkSide::exists(dataDir)) return Status::Ok();
    std::unique_ptr<JpkSide> side;
    if (Status s = JpkSide::open(dataDir, &side); !s.ok()) return s;
    return side->rename(oldIdx, newIdx);
}

Status carryJpkDeletion(const std::string& dataDir, std::string_view indeks) {
    if (!JpkSide::exists(dataDir)) return Status::Ok();
    std::unique_ptr<JpkSide> side;
    if (Status s = JpkSide::open(dataDir, &side); !s.ok()) return s;
    return side->remove(indeks);
}

}  // namespace st
