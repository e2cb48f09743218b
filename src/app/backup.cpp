#include "app/backup.h"
#include "base/text.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/clock.h"
#include "platform/fs.h"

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
};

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
    uint64_t bytesIn = 0;
    for (const Group& g : groups) {
        for (const std::string& f : g.files) {
            ui.progressLine(g.prefix + f);
            st = zip.addFile(join(g.dir, f), g.prefix + f);
            if (!st.ok()) return st;
            bytesIn += zip.members().back().size;
        }
    }
    std::vector<ZipMember> members = zip.members();
    st = zip.finish();
    if (!st.ok()) return st;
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
    g.files = listMatching(g.dir, mask);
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
        struct stat sb;
        // A name that cannot be looked at is kept, so that the archive
        // reports it rather than leaving it out unnoticed; directories,
        // pipes and devices are not files to back up.
        if (::stat(join(dir, name).c_str(), &sb) == 0 && !S_ISREG(sb.st_mode)) continue;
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
