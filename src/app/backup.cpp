#include "app/backup.h"
#include "base/text.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <climits>
#include <memory>

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/lock.h"

namespace st {

namespace {

constexpr int kZipLevel = 8;
// A temporary archive older than this was left by a backup that was killed.
constexpr time_t kStaleTempSeconds = 24 * 60 * 60;


std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty() || dir == ".") return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The path under `base` of a name the program uses ("ZIP_ST\20200315.ZIP"):
// normalised, each part that exists on disk in another case taken as it is.
// `exists` says whether the whole path exists.
std::string locate(const std::string& base, std::string_view programName, bool* exists) {
    std::string found = fs::findIn(base, programName);
    if (exists) *exists = !found.empty();
    return found.empty() ? fs::resolveIn(base, programName) : found;
}

std::string dirOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Removes temporary archives that a killed backup left behind (".name.zip.XXXXXX").
void removeStaleTemps(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    const time_t now = std::time(nullptr);
    std::vector<std::string> stale;
    while (struct dirent* e = ::readdir(d)) {
        std::string_view n = e->d_name;
        if (n.size() < 13 || n[0] != '.') continue;
        size_t zip = n.rfind(".zip.");
        if (zip == std::string_view::npos || n.size() - (zip + 5) != 6) continue;
        std::string path = join(dir, std::string(n));
        struct stat sb;
        if (::lstat(path.c_str(), &sb) == 0 && S_ISREG(sb.st_mode) && now - sb.st_mtime > kStaleTempSeconds)
            stale.push_back(path);
    }
    ::closedir(d);
    for (const std::string& p : stale) ::unlink(p.c_str());
}

struct Group {
    std::string dir;         // path on disk
    std::string prefix;      // member-name prefix ("" for the data directory)
    std::vector<std::string> files;
    std::vector<std::string> sources;  // the file each name is read from (a link's target)
    std::vector<std::string> refused;  // "name: why" of matching names not archived
};

// The real path of a directory or file; "" when it cannot be resolved.
std::string realPath(const std::string& path) {
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// Sorts the names of a group into those archived (with the file each is read
// from) and those refused: a link is followed only to a regular file inside
// the data directory; anything else that is not a regular file is refused.
void classify(Group& g, const std::string& dataDir, const std::vector<std::string>& names) {
    const std::string root = realPath(dataDir.empty() ? "." : dataDir);
    for (const std::string& name : names) {
        const std::string path = join(g.dir, name);
        struct stat sb;
        if (::lstat(path.c_str(), &sb) != 0) {
            g.refused.push_back(name + ": " + std::strerror(errno));
            continue;
        }
        std::string source = path;
        if (S_ISLNK(sb.st_mode)) {
            const std::string target = realPath(path);
            if (target.empty()) {
                // A link to nothing: read as it is, so that the backup fails
                // and names it, keeping the day's earlier archive.
                g.files.push_back(name);
                g.sources.push_back(path);
                continue;
            }
            if (root.empty() || target.compare(0, root.size() + 1, root + "/") != 0) {
                g.refused.push_back(name + ": dowiązanie poza katalog danych");
                continue;
            }
            if (::stat(target.c_str(), &sb) != 0) {
                g.refused.push_back(name + ": " + std::strerror(errno));
                continue;
            }
            source = target;
        }
        if (!S_ISREG(sb.st_mode)) {
            g.refused.push_back(name + ": to nie jest zwykły plik");
            continue;
        }
        g.files.push_back(name);
        g.sources.push_back(source);
    }
}

// The locks that make the archive a consistent snapshot while it is read
// (see the lock protocol in platform/lock.h): the maintenance lock of every
// table, read (no start-up pass or upgrade runs meanwhile), then the append
// lock of every table and the index lock of every index, read (no record is
// being appended and no index page is half-written).  Writers hold these
// locks for an instant; a lock still refused after a while is not waited for
// further, and the file is named in the report.
class Snapshot {
public:
    // Takes the locks of one file; false when one of them was not had in time.
    bool lock(const std::string& path, bool table) {
        auto f = std::make_unique<LockedFile>();
        if (!f->open(path, true).ok()) return false;
        bool ok = true;
        if (table) ok = take(*f, lockoff::kMaintenance) && take(*f, lockoff::kAppend);
        else ok = take(*f, lockoff::kIndex);
        held_.push_back(std::move(f));
        return ok;
    }

private:
    bool take(LockedFile& f, off_t offset) {
        for (int tries = 0;; ++tries) {
            Status s = f.tryLock(offset, 1, LockKind::Shared);
            if (s.ok()) return true;
            if (!s.busy() || clock::monotonicSeconds() - start_ > kWaitSeconds) return false;
            ::usleep(20000);
        }
    }
    static constexpr double kWaitSeconds = 10.0;
    double start_ = clock::monotonicSeconds();
    std::vector<std::unique_ptr<LockedFile>> held_;
};

bool isTableName(const std::string& name) {
    return name.size() > 4 && lowerAscii(name.substr(name.size() - 4)) == ".dbf";
}

Status writeArchive(const std::string& dataDir, std::string_view archiveName, int mode,
                    const std::vector<Group>& groups, Ui& ui, BackupReport* report) {
    size_t total = 0;
    std::vector<std::string> memberNames;
    for (const Group& g : groups) {
        total += g.files.size();
        for (const std::string& f : g.files) memberNames.push_back(g.prefix + f);
    }
    const std::string shown = upperAscii(std::string(archiveName) + ".ZIP");
    if (total == 0) return Status::NotFound(shown + ": no file to put in it");

    bool exists = false;
    std::string path = locate(dataDir, std::string(archiveName) + ".ZIP", &exists);
    removeStaleTemps(dirOf(path));

    ZipWriter zip;
    Status st = zip.create(path, kZipLevel);
    if (!st.ok()) return st;
    if (exists && mode == 0) {
        // The old archive goes when the new one is complete (the rename
        // replaces it), never before.
        ui.brief("Kasuje " + shown);
    } else if (exists) {
        st = zip.copyMembersOf(path, memberNames);
        if (!st.ok()) return st;
    }
    // Every file is locked first and read under its locks (tables before
    // indexes, so no writer is ever waited for in a cycle).
    Snapshot snapshot;
    std::vector<std::string> unsettled;
    for (bool tables : {true, false})
        for (const Group& g : groups)
            for (size_t i = 0; i < g.files.size(); ++i)
                if (isTableName(g.files[i]) == tables && !snapshot.lock(g.sources[i], tables))
                    unsettled.push_back(g.prefix + g.files[i]);
    uint64_t bytesIn = 0;
    for (const Group& g : groups) {
        for (size_t i = 0; i < g.files.size(); ++i) {
            const std::string& f = g.files[i];
            ui.progressLine(g.prefix + f);
            st = zip.addFile(g.sources[i], g.prefix + f);
            if (!st.ok()) return st;
            bytesIn += zip.members().back().size;
        }
    }
    for (const std::string& f : unsettled)
        ui.alert("Plik " + f + " był w tej chwili zmieniany na innym stanowisku;;jego kopia w archiwum może być niespójna.");
    std::vector<ZipMember> members = zip.members();
    st = zip.finish();
    if (!st.ok()) return st;
    for (const Group& g : groups)
        for (const std::string& r : g.refused) {
            ui.alert("Plik pominięty w kopii " + shown + ":;" + r);
            if (report) report->refused.push_back(g.prefix + r);
        }
    const uint64_t archiveBytes = zip.bytesWritten();
    if (report) {
        report->archive = path;
        report->members = std::move(members);
        for (auto& m : report->members) m.rawCentral.clear();
        report->bytesIn = bytesIn;
        report->archiveBytes = archiveBytes;
    }
    return Status::Ok();
}

Group groupFor(const std::string& dataDir, std::string_view directory, std::string_view mask) {
    Group g;
    std::string rel = fs::normalize(directory);
    while (!rel.empty() && rel.back() == '/') rel.pop_back();
    if (rel.empty() || rel == ".") {
        g.dir = dataDir.empty() ? "." : dataDir;
    } else {
        g.dir = locate(dataDir, rel, nullptr);
        g.prefix = g.dir.substr(g.dir.size() - rel.size()) + "/";
    }
    classify(g, dataDir, listMatching(g.dir, mask));
    return g;
}

}  // namespace

bool maskMatches(std::string_view mask, std::string_view name) {
    // Iterative wildcard match with one back-tracking point for the last '*'.
    size_t m = 0, n = 0, starM = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || lowerAscii(mask[m]) == lowerAscii(name[n]))) {
            ++m;
            ++n;
        } else if (m < mask.size() && mask[m] == '*') {
            starM = m++;
            starN = n;
        } else if (starM != std::string_view::npos) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

std::vector<std::string> listMatching(const std::string& dir, std::string_view mask) {
    std::vector<std::string> out;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return out;
    while (struct dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == ".." || !maskMatches(mask, name)) continue;
        // Every matching name, links and other kinds included: the backup
        // decides what it archives and reports what it leaves out.
        out.push_back(std::move(name));
    }
    ::closedir(d);
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        const std::string la = lowerAscii(a), lb = lowerAscii(b);
        return la != lb ? la < lb : a < b;
    });
    return out;
}

std::string backupArchiveName(Date day) { return "ZIP_ST\\" + day.dtos(); }

Status ZIP_PM(std::string_view archiveName, std::string_view directory, std::string_view mask, int mode, Ui& ui,
              const std::string& dataDir, BackupReport* report) {
    return writeArchive(dataDir, archiveName, mode, {groupFor(dataDir, directory, mask)}, ui, report);
}

Status ZIP_ST(Ui& ui, const std::string& dataDir, BackupReport* report) {
    ui.brief("Zipuje...");
    const std::string name = backupArchiveName(clock::today());
    Status st;
    bool exists = false;
    std::string zipDir = locate(dataDir, "ZIP_ST", &exists);
    struct stat sb;
    if (!exists) {
        if (::mkdir(zipDir.c_str(), 0777) != 0 && errno != EEXIST)
            st = Status::Io(zipDir + ": cannot create the directory (" + std::strerror(errno) + ")");
    } else if (::stat(zipDir.c_str(), &sb) != 0 || !S_ISDIR(sb.st_mode)) {
        st = Status::Io(zipDir + ": exists and is not a directory");
    }
    if (st.ok()) {
        std::vector<Group> groups = {groupFor(dataDir, "", "ST*.DBF"), groupFor(dataDir, "", "ST*.NTX")};
        st = writeArchive(dataDir, name, 0, groups, ui, report);
    }
    if (!st.ok()) ui.alert("Kopia " + name + ".ZIP nie powstala;" + st.message());
    return st;
}

}  // namespace st
