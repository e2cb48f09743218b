/*
 * Finds files by name without regard to ASCII case. Names are normalized first, then matched
 * against disk one path component at a time. findIn tries the exact path, then walks each
 * component, picking a directory entry that equals it ignoring case. resolveIn also handles names
 * of files that do not exist yet by reusing an existing directory's on-disk spelling. makeDir,
 * remove, rename and copy all locate their paths through these lookups. copy writes through
 * OutFile and commits it only when every read and write has succeeded.
 */
#include "platform/fdio.h"
#include "platform/fs.h"
#include "platform/outfile.h"
#include "base/text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace st::fs {

namespace {


// stat follows symbolic links, and an entry of any kind counts.
bool existsExactly(const std::string& path) {
    struct stat sb;
    return ::stat(path.c_str(), &sb) == 0;
}


// `dir` is "" for the current directory or a path ending in '/'.
std::string matchInDir(const std::string& dir, const std::string& component) {
    std::string exact = dir + component;
    if (existsExactly(exact)) return exact;
    // The exact name is tried first. Otherwise the first entry that matches ignoring case wins, in
    // the order readdir returns entries.
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    // A directory that cannot be opened makes the component count as not found.
    if (!d) return {};
    std::string found;
    while (struct dirent* e = ::readdir(d)) {
        if (equalsIgnoreCase(e->d_name, component)) {
            found = dir + e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

}  // namespace

std::string normalize(std::string_view name) {
    size_t b = 0, e = name.size();
    while (b < e && (name[b] == ' ' || name[b] == '\t')) ++b;
    while (e > b && (name[e - 1] == ' ' || name[e - 1] == '\t')) --e;
    std::string out;
    out.reserve(e - b);
    // For example, " Data\\File.TXT " becomes "data/file.txt".
    for (size_t i = b; i < e; ++i) out += name[i] == '\\' ? '/' : lowerAscii(name[i]);
    return out;
}

std::string findIn(const std::string& base, std::string_view name) {
    std::string path = normalize(name);
    if (path.empty()) return {};
    std::string dir;
    size_t pos = 0;
    if (path[0] == '/') {
        dir = "/";
        pos = 1;
    } else if (!base.empty() && base != ".") {
        dir = base.back() == '/' ? base : base + "/";
    }
    // The whole normalized path, which is lowercase, is tried as it stands before any directory
    // scan.
    if (existsExactly(dir.empty() || pos == 1 ? path : dir + path)) return pos == 1 ? path : dir + path;
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        std::string component = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        // Empty components from doubled slashes, and "." components, are skipped.
        if (component.empty() || component == ".") {
            if (slash == std::string::npos) break;
            pos = slash + 1;
            continue;
        }
        // ".." is not matched against entries; it is appended as it is.
        std::string got = component == ".." ? dir + ".." : matchInDir(dir, component);
        // Any component that cannot be found ends the lookup with an empty result.
        if (got.empty() || !existsExactly(got)) return {};
        if (slash == std::string::npos) return got;
        dir = got + "/";
        pos = slash + 1;
    }
    // A name that ends in '/' names the directory itself.
    if (!dir.empty() && dir != "/") dir.pop_back();
    // For "a/", the loop stops at the empty last component with dir "a/", and the slash is dropped
    // to give "a".
    return dir;
}

std::string find(std::string_view name) { return findIn("", name); }

std::string resolveIn(const std::string& base, std::string_view name) {
    std::string found = findIn(base, name);
    if (!found.empty()) return found;
    // A new file: its directory may still be on disk in another case.
    std::string path = normalize(name);
    // A relative name under a non-empty base other than "." gets the base as a prefix.
    std::string prefix = path.empty() || path[0] == '/' || base.empty() || base == "."
                             ? std::string()
                             : (base.back() == '/' ? base : base + "/");
    size_t slash = path.find_last_of('/');
    // With no directory part, the normalized lowercase name is used, so "New.TXT" gives "new.txt".
    if (slash == std::string::npos || slash == 0) return prefix + path;
    // An existing directory keeps its on-disk spelling: "Out/New.txt" with "OUT" on disk gives
    // "OUT/new.txt".
    std::string dir = findIn(base, path.substr(0, slash));
    return dir.empty() ? prefix + path : dir + path.substr(slash);
}

std::string resolve(std::string_view name) { return resolveIn("", name); }

// Three spellings are tried: blanks removed and upper-cased, blanks removed and lower-cased, and
// the name as given upper-cased. The result is true when any of them finds an existing entry that
// is not a directory.
bool FILE_X(std::string_view name) {
    std::string noBlanks;
    for (char c : name)
        if (c != ' ') noBlanks += c;
    std::string upperNoBlanks, lowerNoBlanks, upperGiven;
    for (char c : noBlanks) {
        upperNoBlanks += upperAscii(c);
        lowerNoBlanks += lowerAscii(c);
    }
    for (char c : name) upperGiven += upperAscii(c);
    for (const std::string* form : {&upperNoBlanks, &lowerNoBlanks, &upperGiven}) {
        std::string f = find(*form);
        if (!f.empty()) {
            struct stat sb;
            if (::stat(f.c_str(), &sb) == 0 && !S_ISDIR(sb.st_mode)) return true;
        }
    }
    return false;
}

std::string findFileIn(const std::string& base, std::string_view name) {
    std::string path = findIn(base, name);
    struct stat sb;
    if (path.empty() || ::stat(path.c_str(), &sb) != 0 || S_ISDIR(sb.st_mode)) return {};
    return path;
}

// Blanks are removed before the lookup, and only an entry that is not a directory counts.
bool markerIn(const std::string& base, std::string_view name) {
    std::string compact;
    for (char c : name)
        if (c != ' ') compact += c;
    return !findFileIn(base, compact).empty();
}

Status makeDir(std::string_view name) {
    // Resolving first makes a directory that exists in another case count as already there.
    std::string path = resolve(name);
    if (path.empty()) return Status::Invalid("empty directory name");
    struct stat sb;
    if (::stat(path.c_str(), &sb) == 0) {
        if (S_ISDIR(sb.st_mode)) return Status::Ok();
        return Status::Io(path + ": exists and is not a directory");
    }
    // EEXIST is tolerated when something creates the entry between the stat and the mkdir.
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        return Status::Io(path + ": " + errnoText(errno));
    return Status::Ok();
}

Status remove(std::string_view name) {
    std::string path = find(name);
    // A name that is not found counts as already removed.
    if (path.empty()) return Status::Ok();
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return Status::Io(path + ": " + errnoText(errno));
    return Status::Ok();
}

Status rename(std::string_view from, std::string_view to) {
    std::string src = find(from);
    if (src.empty()) return Status::NotFound(normalize(from) + ": no such file");
    // The destination is resolved so that its directory matches the case used on disk.
    std::string dst = resolve(to);
    if (::rename(src.c_str(), dst.c_str()) != 0) return Status::Io(src + " -> " + dst + ": " + errnoText(errno));
    return Status::Ok();
}

Status copy(std::string_view from, std::string_view to) {
    std::string src = find(from);
    if (src.empty()) return Status::NotFound(normalize(from) + ": no such file");
    std::string dst = resolve(to);
    int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Status::Io(src + ": " + errnoText(errno));
    OutFile out;
    Status st = out.open(dst);
    // If opening the output failed, st is not ok and the loop does not run.
    std::vector<char> buf(1 << 16);
    while (st.ok()) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            st = Status::Io(src + ": " + errnoText(errno));
            break;
        }
        if (n == 0) break;
        out.write(std::string_view(buf.data(), size_t(n)));
        st = out.status();
    }
    ::close(in);
    // The copy is committed only when every read and write succeeded; otherwise abandon is called
    // and the first error is returned.
    if (st.ok()) return out.commit();
    out.abandon();
    return st;
}

}  // namespace st::fs
