// INIT_ROK: the start-up recalculation of every asset, and the engine context
// the forms and batch commands build.
#include <unistd.h>

#include "engine/engine_internal.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "store/netuse.h"

namespace st {

using namespace engine;

namespace {

// The marker of one full computation is used up by the first asset reached
// (in every letter case it exists in).
void removeMarker(const std::string& dir, std::string_view name) {
    for (std::string path; !(path = fs::findFileIn(dir, name)).empty();)
        if (::unlink(path.c_str()) != 0) break;
}

}  // namespace

std::string passFailureText(const EngineContext& ctx) {
    return "Przeliczenie ST przerwane;(błędy zapisu lub odczytu danych: " + std::to_string(ctx.stats.errors) +
           ").;;" + ctx.failure.message();
}

bool markerFileExists(const std::string& dataDir, std::string_view name) { return fs::markerIn(dataDir, name); }

EngineContext makeEngineContext(WorkAreas& areas, std::string dataDir) {
    EngineContext ctx{areas, clock::today(), std::move(dataDir), {}, {}, {}, {}};
    ctx.recLock = [](Table& t, int seconds) { return lockWithin(t, seconds); };
    ctx.addRec = [](Table& t, int seconds) { return appendWithin(t, seconds); };
    ctx.markerExists = [dir = ctx.dataDir](std::string_view name) { return markerFileExists(dir, name); };
    return ctx;
}

namespace {

// For the length of the pass the marker files are looked up once: the pass
// visits thousands of assets and the markers do not change under it, except
// the full-computation marker, which the pass itself uses up.
class MarkerSnapshot {
public:
    explicit MarkerSnapshot(EngineContext& ctx) : ctx_(ctx), saved_(ctx.markerExists) {
        for (const char* name : {"UZGODNIJ.ST", "WRZOS.TXT", "ST_FK.TXT"})
            if (saved_ && saved_(name)) present_.push_back(name);
        ctx.markerExists = [this](std::string_view name) {
            for (const std::string& p : present_)
                if (p == name) return true;
            if (name == "UZGODNIJ.ST" || name == "WRZOS.TXT" || name == "ST_FK.TXT") return false;
            return saved_ && saved_(name);
        };
    }
    ~MarkerSnapshot() { ctx_.markerExists = saved_; }
    // After the pass removed a marker: looked up again, in case it could not
    // be removed.
    void recheck(std::string_view name) {
        for (size_t i = 0; i < present_.size(); ++i)
            if (present_[i] == name) present_.erase(present_.begin() + long(i));
        if (saved_ && saved_(name)) present_.emplace_back(name);
    }

private:
    EngineContext& ctx_;
    std::function<bool(std::string_view)> saved_;
    std::vector<std::string> present_;
};

}  // namespace

namespace {

// The pass seeks in both year tables for every year of every asset: without
// a sound index there every look-up would fail, or, worse, answer from a
// damaged tree.  Refuses (recorded in ctx) when an index is not attached and
// sound (a walk through the whole tree, unless the opening has just checked
// it against every record).
bool yearIndexesSound(EngineContext& ctx) {
    for (int a : {area::ROK, area::ROK_P}) {
        Table* t = areaTable(ctx, a);
        if (!t) continue;
        if (t->indexCount() < 1 || t->order() != 1)
            return !fail(ctx, Status::Invalid(t->path() + ": index not attached; recalculation not run"));
        if (!ctx.yearIndexesChecked && fail(ctx, t->verifyIndex(1))) return false;
    }
    return true;
}

// Year records with neither index nor year: an append that never received
// its fields.  They sort first in "indeks+rok" order.
void deleteBlankYears(EngineContext& ctx, Table& rok) {
    const std::string blankKey(12, ' ');
    Seek f = rok.seek(blankKey.substr(0, 8));
    if (fail(ctx, f.status()) || !f.found()) return;
    StepGuard guard(rok);
    while (!rok.eof() && blank(rok.str("INDEKS"))) {
        if (blank(rok.str("ROK"))) {
            if (had(ctx, ctx.recLock(rok, 10))) {
                Status s = rok.deleteRecord();
                if (s) s = rok.unlock();
                if (fail(ctx, s)) return;
                ++ctx.stats.blankYearsDeleted;
            } else if (failed(ctx)) {
                return;
            }
        }
        if (fail(ctx, rok.skip(1)) || fail(ctx, guard.advanced())) return;
    }
}

// The pass has the register to itself (it runs only then): the year tables
// keep their append lock and index locks from one record to the next, and let
// them go after every block of assets, so that a station starting meanwhile
// waits at most one block.  Every record is still written whole, before its
// count and its keys.
class KeptLocks {
public:
    static constexpr long kBlock = 200;  // assets
    explicit KeptLocks(EngineContext& ctx) : ctx_(ctx) { set(true); }
    ~KeptLocks() { release(); }
    void nextBlock() {
        release();
        set(true);
    }
    // Writes what is pending and lets the locks go; a failure is recorded.
    void release() {
        if (on_) set(false);
    }

private:
    void set(bool on) {
        on_ = on;
        for (int a : {area::ROK, area::ROK_P})
            if (Table* t = areaTable(ctx_, a)) fail(ctx_, t->keepLocks(on));
    }
    EngineContext& ctx_;
    bool on_ = false;
};

}  // namespace

bool INIT_ROK(EngineContext& ctx, const std::function<void(long, long)>& progress) {
    Table* st = areaTable(ctx, area::ST);
    if (!st) return true;
    AreaGuard guard(ctx.areas);
    // The pass finds each asset's years itself: the relation of st to the
    // book years would look them up once more at every step.
    RelationPause noRelation(ctx.areas, area::ST);
    MarkerSnapshot markers(ctx);
    if (!yearIndexesSound(ctx)) return false;
    for (int a : {area::ROK, area::ROK_P})
        if (Table* t = areaTable(ctx, a); t && !failed(ctx)) deleteBlankYears(ctx, *t);
    if (failed(ctx)) return false;
    ctx.areas.select(area::ST);
    const long total = long(st->recCount());
    long done = 0;
    if (progress && total > 0) progress(0, total);
    KeptLocks locks(ctx);
    // The tables' fields, looked up once for every asset.
    PassLayouts layouts;
    layouts.asset = AssetLayout::of(*st);
    if (Table* t = areaTable(ctx, area::ROK)) layouts.book = YearLayout::of(*t);
    if (Table* t = areaTable(ctx, area::ROK_P)) layouts.tax = YearLayout::of(*t);
    if (fail(ctx, st->goTop())) return false;
    // Each step must lead further in the order (a damaged index could lead
    // back for ever).
    StepGuard steps(*st);
    auto step = [&] {
        Status s = st->skip(1);
        return s.ok() ? steps.advanced() : s;
    };
    for (Status moved; !fail(ctx, moved) && !st->eof(); moved = step()) {
        if (++done % KeptLocks::kBlock == 0) {
            if (progress) progress(done, total);
            locks.nextBlock();
            if (failed(ctx)) break;
        }
        if (blank(st->raw(layouts.asset.indeks)) && st->dateAt(layouts.asset.data).empty()) {
            // An empty card: removed without being computed.
            if (had(ctx, ctx.recLock(*st, 10))) {
                Status s = st->deleteRecord();
                if (s) s = st->unlock();
                if (fail(ctx, s)) break;
                ++ctx.stats.emptyCardsDeleted;
            } else if (failed(ctx)) {
                break;
            }
            continue;
        }
        if (ctx.markerExists("UZGODNIJ.ST")) {
            bookYears(ctx, /*keep=*/false, &layouts);
            removeMarker(ctx.dataDir, "UZGODNIJ.ST");
            markers.recheck("UZGODNIJ.ST");
        } else {
            bookYears(ctx, /*keep=*/true, &layouts);
        }
        taxYears(ctx, &layouts);
        if (failed(ctx)) break;
    }
    locks.release();
    if (progress && total > 0 && !failed(ctx)) progress(total, total);
    return !failed(ctx);
}

}  // namespace st
