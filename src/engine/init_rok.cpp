// INIT_ROK: the start-up recalculation of every asset, and the engine context
// the forms and batch commands build.
#include <dirent.h>
#include <sys/stat.h>

#include "engine/engine_internal.h"
#include "platform/clock.h"
#include "store/netuse.h"

namespace st {

using namespace engine;

namespace {

std::string joinDir(const std::string& dir, std::string_view name) {
    if (dir.empty()) return std::string(name);
    return dir.back() == '/' ? dir + std::string(name) : dir + "/" + std::string(name);
}

bool isRegularFile(const std::string& path) {
    struct stat sb;
    return ::stat(path.c_str(), &sb) == 0 && S_ISREG(sb.st_mode);
}

// Every entry of `dir` whose name equals `name` without regard to case.
std::vector<std::string> caseVariants(const std::string& dir, std::string_view name) {
    std::vector<std::string> out;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return out;
    while (struct dirent* e = ::readdir(d)) {
        std::string_view n(e->d_name);
        if (n.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < n.size() && same; ++i) same = lowerAscii(n[i]) == lowerAscii(name[i]);
        if (same) out.push_back(joinDir(dir, n));
    }
    ::closedir(d);
    return out;
}

// The marker of one full computation is used up by the first asset reached.
void removeMarker(const std::string& dir, std::string_view name) {
    for (const std::string& path : caseVariants(dir, name)) ::unlink(path.c_str());
}

}  // namespace

bool markerFileExists(const std::string& dataDir, std::string_view name) {
    std::string compact;
    for (char c : name)
        if (c != ' ') compact += c;
    std::string upper, lower;
    for (char c : compact) {
        upper += upperAscii(c);
        lower += lowerAscii(c);
    }
    if (isRegularFile(joinDir(dataDir, upper)) || isRegularFile(joinDir(dataDir, lower))) return true;
    for (const std::string& path : caseVariants(dataDir, compact))
        if (isRegularFile(path)) return true;
    return false;
}

EngineContext makeEngineContext(WorkAreas& areas, std::string dataDir) {
    EngineContext ctx{areas, clock::today(), std::move(dataDir), {}, {}, {}, {}};
    ctx.recLock = [](Table& t, int seconds) { return REC_LOCK(t, seconds); };
    ctx.addRec = [](Table& t, int seconds) { return ADD_REC(t, seconds); };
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

bool INIT_ROK(EngineContext& ctx) {
    Table* st = areaTable(ctx, area::ST);
    if (!st) return true;
    AreaGuard guard(ctx.areas);
    MarkerSnapshot markers(ctx);
    ctx.areas.select(area::ST);
    st->goTop();
    while (!st->eof()) {
        if (blank(st->str("INDEKS")) && st->date("DATA").empty()) {
            // An empty card: removed without being computed.
            if (ctx.recLock(*st, 10)) {
                st->deleteRecord();
                st->unlock();
                ++ctx.stats.emptyCardsDeleted;
            } else {
                ++ctx.stats.locksMissed;
            }
            st->skip(1);
            continue;
        }
        if (ctx.markerExists("UZGODNIJ.ST")) {
            bookYears(ctx, /*keep=*/false);
            removeMarker(ctx.dataDir, "UZGODNIJ.ST");
            markers.recheck("UZGODNIJ.ST");
        } else {
            bookYears(ctx, /*keep=*/true);
        }
        taxYears(ctx);
        st->skip(1);
    }
    return true;
}

}  // namespace st
