#include "engine/deletion.h"
#include "base/text.h"

#include <filesystem>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/jpk_side.h"
#include "platform/fs.h"
#include "store/areas.h"
#include "store/netuse.h"
#include "store/table.h"

namespace st {

namespace {

// The records of one table the deletion takes.
struct Marked {
    Table* table;
    int area;
    std::vector<uint32_t> recs;
};

// Record numbers of the asset's year records, in key order.
Status yearRecords(Table& rok, const std::string& indeks, std::vector<uint32_t>* out) {
    if (rok.indexCount() > 0) {
        if (Status s = rok.setOrder(1); !s) return s;
        Seek found = rok.seek(indeks);
        if (found.failed()) return found.status();
        if (found.notFound()) return Status::Ok();
        Status s;
        for (; s.ok() && !rok.eof() && rok.str("INDEKS") == indeks; s = rok.skip(1)) out->push_back(rok.recno());
        return s;
    }
    // A year table without its index: every record in file order.
    Status s = rok.setOrder(0);
    for (s = s.ok() ? rok.goTop() : s; s.ok() && !rok.eof(); s = rok.skip(1))
        if (rok.str("INDEKS") == indeks) out->push_back(rok.recno());
    return s;
}

// Every deletion mark was flushed before this, or the deletion is already
// failing: the locks go whatever the outcome.
void releaseAll(std::vector<Marked>& marked) {
    for (Marked& m : marked) ignore(m.table->unlock(), "flushed or failing");
}

// Takes back the deletion marks already made (the locks are still held).
void undo(std::vector<Marked>& marked) {
    for (Marked& m : marked)
        for (uint32_t r : m.recs)
            if (m.table->go(r) && m.table->deleted()) ignore(m.table->recall(), "already failing");
}

std::string staged(const std::string& name) { return name + "~"; }

}  // namespace

AssetDeletion deleteAsset(WorkAreas& areas, int seconds) {
    AssetDeletion res;
    Table* st = areas.at(area::ST);
    if (!st || st->eof()) return res;
    const uint32_t assetRec = st->recno();
    const std::string indeks = st->str("INDEKS");
    {
        AreaGuard guard(areas);
        std::vector<Marked> marked;
        for (int a : {area::ROK, area::ROK_P}) {
            Table* rok = areas.at(a);
            if (!rok) continue;
            Marked m{rok, a, {}};
            if (Status s = yearRecords(*rok, indeks, &m.recs); !s) {
                res.error = s;
                return res;
            }
            marked.push_back(std::move(m));
        }
        marked.push_back(Marked{st, area::ST, {assetRec}});

        // 1. Every record locked, all held together.
        for (Marked& m : marked) {
            std::vector<uint32_t> still;
            for (uint32_t r : m.recs) {
                Status s = m.table->go(r);
                if (s) s = lockKeepingWithin(*m.table, seconds);
                if (s) {
                    // Locked: it is read afresh, and another station may
                    // have given it another index or deleted it meanwhile.
                    if (m.area == area::ST || (!m.table->deleted() && m.table->str("INDEKS") == indeks))
                        still.push_back(r);
                    continue;
                }
                if (s.busy()) {
                    res.busy = BusyRecord{m.area, rtrim(indeks),
                                          m.area == area::ST ? std::string() : m.table->str("ROK")};
                } else {
                    res.error = s;
                }
                releaseAll(marked);
                return res;
            }
            m.recs = std::move(still);
        }

        // 2. The year records, then the asset, marked deleted.
        for (Marked& m : marked) {
            for (uint32_t r : m.recs) {
                Status s = m.table->go(r);
                if (s) s = m.table->deleteRecord();
                if (s) s = m.table->flush();
                if (!s) {
                    res.error = s;
                    undo(marked);
                    releaseAll(marked);
                    return res;
                }
            }
        }
        releaseAll(marked);
        res.deleted = true;
        // The asset's JPK data goes with it, so that a later asset under the
        // same index does not inherit it.
        res.jpkSide = carryJpkDeletion(std::filesystem::path(st->path()).parent_path().string(), indeks);
    }
    // The guard put `st` back on the deleted record: on to the next one.
    if (st->go(assetRec)) ignore(st->skip(1), "positioning only");
    return res;
}

Status setRegisterAside(const std::string& dir) {
    std::vector<AsideFile> files(std::begin(kRegisterFiles), std::end(kRegisterFiles));
    files.insert(files.end(), std::begin(kJpkSideFiles), std::end(kJpkSideFiles));
    // 1. No one else may have the register open: exclusive opens, held
    //    until the files have moved.
    std::vector<std::unique_ptr<Table>> held;
    for (const AsideFile& f : files) {
        const std::string name(f.from);
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".dbf") != 0) continue;
        const std::string path = fs::findIn(dir, name);
        if (path.empty()) continue;
        std::unique_ptr<Table> t;
        Status s = Table::open(path, OpenMode::Exclusive, &t);
        if (!s) return s.busy() ? Status::Busy(name + " is open on another station") : s;
        held.push_back(std::move(t));
    }

    // 2. Every file to a name of its own; on a failure all of them back.
    struct Move {
        std::string from, stage, to;
    };
    std::vector<Move> moved;
    for (const AsideFile& f : files) {
        const std::string from = fs::findIn(dir, f.from);
        if (from.empty()) continue;
        const std::string to = fs::resolveIn(dir, f.to);
        Move m{from, staged(to), to};
        if (Status s = fs::rename(m.from, m.stage); !s) {
            for (auto it = moved.rbegin(); it != moved.rend(); ++it)
                ignore(fs::rename(it->stage, it->from), "already failing");
            return s;

        }
        moved.push_back(std::move(m));
    }

    // 3. Over the copies of an earlier total deletion.
    for (const Move& m : moved)
        if (Status s = fs::rename(m.stage, m.to); !s) return s;
    return Status::Ok();
}

}  // namespace st
