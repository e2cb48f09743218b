/*
 * Provides the POSIX file platform, a switchable current platform, and a test platform that fails
 * chosen calls. Each call returns 0 or an errno value. FailingFileIo runs check first and then
 * delegates to the POSIX method, so a call it fails never reaches the system.
 */
#include "platform/fileio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace st {

namespace {

FileIo& posix() {
    static FileIo io;
    return io;
}

// Null means the POSIX platform is in use.
FileIo* current = nullptr;

}  // namespace

int FileIo::pwriteAll(int fd, const void* src, size_t length, uint64_t offset) {
    auto p = static_cast<const char*>(src);
    while (length > 0) {
        ssize_t w = ::pwrite(fd, p, length, off_t(offset));
        if (w < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A write that makes no progress would loop forever, so it counts as EIO.
        if (w == 0) return EIO;
        p += w;
        length -= size_t(w);
        offset += uint64_t(w);
    }
    return 0;
}

int FileIo::fsync(int fd) {
    int r;
    do {
        r = ::fsync(fd);
    } while (r < 0 && errno == EINTR);
    return r < 0 ? errno : 0;
}

int FileIo::ftruncate(int fd, uint64_t length) { return ::ftruncate(fd, off_t(length)) < 0 ? errno : 0; }

int FileIo::reserve(int fd, uint64_t offset, uint64_t length) {
    // posix_fallocate returns the error number itself instead of setting errno, so its result is
    // passed on unchanged.
    return posix_fallocate(fd, off_t(offset), off_t(length));
}

int FileIo::rename(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) != 0 ? errno : 0;
}

int FileIo::lock(int fd, struct flock* fl, bool wait) {
    int r;
    do {
        // The retry on EINTR matters for the waiting form, where a signal can interrupt the wait.
        r = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, fl);
    } while (r < 0 && errno == EINTR);
    return r < 0 ? errno : 0;
}

int FileIo::mappedStore(int) { return 0; }

FileIo& fileIo() { return current ? *current : posix(); }
void setFileIo(FileIo* io) { current = io; }

int syncDirOf(const std::string& path) {
    std::string dir = ".";
    size_t slash = path.find_last_of('/');
    // For example, "/a" gives "/", "a/b" gives "a", and "b" gives ".".
    if (slash != std::string::npos) dir = slash == 0 ? "/" : path.substr(0, slash);
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int e = fileIo().fsync(fd);
    ::close(fd);
    // Some file systems do not sync directories; that is no failure.
    return e == EINVAL ? 0 : e;
}

Status fileError(const std::string& path, std::string_view what, int err) {
    // A full disk and an exceeded quota both become NoSpace, so callers can treat them alike.
    if (err == ENOSPC || err == EDQUOT) return Status::NoSpace(path + ": disk full");
    return Status::Io(path + ": " + std::string(what) + ": " + std::strerror(err));
}

// ---------------------------------------------------------------- failing

int FailingFileIo::check(Op op, bool isUnlock) {
    // Releasing a lock never fails: the kernel cannot refuse it, and a test
    // that failed it would only leak a lock the close drops anyway.
    if (isUnlock || !(watch_ & bit(op))) return 0;
    // Only watched calls that are not unlocks are counted, starting at 1.
    ++calls_;
    if (onCall) onCall(op, calls_);
    // With failAt 3, call 3 fails; with sticky, calls 3, 4, 5 and on fail as well.
    if (calls_ == failAt_ || (sticky_ && failAt_ > 0 && calls_ > failAt_)) {
        ++failures_;
        return error_;
    }
    return 0;
}

int FailingFileIo::pwriteAll(int fd, const void* src, size_t length, uint64_t offset) {
    if (int e = check(Op::Write)) return e;
    return FileIo::pwriteAll(fd, src, length, offset);
}

int FailingFileIo::fsync(int fd) {
    if (int e = check(Op::Sync)) return e;
    // skipSyncs applies only to syncs that check let through.
    return skipSyncs ? 0 : FileIo::fsync(fd);
}

int FailingFileIo::ftruncate(int fd, uint64_t length) {
    if (int e = check(Op::Truncate)) return e;
    return FileIo::ftruncate(fd, length);
}

int FailingFileIo::reserve(int fd, uint64_t offset, uint64_t length) {
    if (int e = check(Op::Reserve)) return e;
    return FileIo::reserve(fd, offset, length);
}

int FailingFileIo::rename(const std::string& from, const std::string& to) {
    if (int e = check(Op::Rename)) return e;
    return FileIo::rename(from, to);
}

int FailingFileIo::lock(int fd, struct flock* fl, bool wait) {
    // An unlock is recognised by its F_UNLCK lock type.
    if (int e = check(Op::Lock, fl->l_type == F_UNLCK)) return e;
    return FileIo::lock(fd, fl, wait);
}

int FailingFileIo::mappedStore(int fd) {
    // A mapped store is counted as a Write, so a test can refuse it just like a write.
    if (int e = check(Op::Write)) return e;
    return FileIo::mappedStore(fd);
}

}  // namespace st
