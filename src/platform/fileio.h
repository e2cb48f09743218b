// The seam between the table layer and the operating system's files and
// locks.  Every write, sync, size change, rename and byte-range lock of a
// table or index file goes through `fileIo()`, so a test can put in a
// platform that fails (or delays) a chosen call and prove that nothing
// committed is lost and no table is left inconsistent.
//
// Calls return 0 or the errno value of the failure (never -1 + errno), so a
// failing platform can report disk full (ENOSPC) or an I/O error (EIO)
// without touching the thread's errno.
//
// Stores into a writable mapping of a file cost no system call; `mappedStore`
// is asked before each one so that a failing platform can refuse it like a
// write (the real platform always allows it: the space was reserved).
#pragma once
#include <fcntl.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/status.h"

namespace st {

class FileIo {
public:
    enum class Op { Write, Sync, Lock, Truncate, Reserve, Rename };

    virtual ~FileIo() = default;
    // Writes all `length` bytes at `offset` (retrying short writes and EINTR).
    virtual int pwriteAll(int fd, const void* src, size_t length, uint64_t offset);
    virtual int fsync(int fd);
    virtual int ftruncate(int fd, uint64_t length);
    // Reserves disk blocks (posix_fallocate).
    virtual int reserve(int fd, uint64_t offset, uint64_t length);
    virtual int rename(const std::string& from, const std::string& to);
    // One fcntl OFD lock call (F_OFD_SETLK, or F_OFD_SETLKW when `wait`).
    virtual int lock(int fd, struct flock* fl, bool wait);
    virtual int mappedStore(int fd);
};

// The platform in use (the POSIX one unless a test put in another).
FileIo& fileIo();
// Puts in `io` (nullptr: back to the POSIX platform).  Not owned.
void setFileIo(FileIo* io);

// Syncs the directory that holds `path`, so that a rename or a new file in
// it survives a crash.  0 or errno.
int syncDirOf(const std::string& path);

// The status of a failed file call (`err` is its errno): a full disk (or
// quota) is NoSpace "path: disk full", anything else Io "path: what: reason".
Status fileError(const std::string& path, std::string_view what, int err);

// A platform for tests: passes every call to the POSIX one, counts the calls
// of the kinds it watches, and makes the Nth of them (1-based) fail with
// `error`; with `sticky` every later watched call fails too (a full disk
// stays full).  `onCall`, when set, runs before each watched call with its
// number (a test uses it to do something in a precise gap).
class FailingFileIo : public FileIo {
public:
    // Which kinds to watch: a bit per Op.
    static constexpr unsigned bit(Op op) { return 1u << unsigned(op); }
    static constexpr unsigned kAll = 0x3F;

    FailingFileIo(unsigned watch, long failAt, int error, bool sticky = false)
        : watch_(watch), failAt_(failAt), error_(error), sticky_(sticky) {}

    long calls() const { return calls_; }
    // Syncs that are not failed are skipped rather than made: a test that
    // kills nothing but the process needs no data on the platter, and a
    // thousand runs then take seconds, not minutes.
    bool skipSyncs = false;
    long failures() const { return failures_; }
    std::function<void(Op, long)> onCall;

    int pwriteAll(int fd, const void* src, size_t length, uint64_t offset) override;
    int fsync(int fd) override;
    int ftruncate(int fd, uint64_t length) override;
    int reserve(int fd, uint64_t offset, uint64_t length) override;
    int rename(const std::string& from, const std::string& to) override;
    int lock(int fd, struct flock* fl, bool wait) override;
    int mappedStore(int fd) override;

private:
    int check(Op op, bool isUnlock = false);
    unsigned watch_;
    long failAt_;
    int error_;
    bool sticky_;
    long calls_ = 0;
    long failures_ = 0;
};

// Puts a platform in for the life of the object.
class ScopedFileIo {
public:
    explicit ScopedFileIo(FileIo* io) { setFileIo(io); }
    ~ScopedFileIo() { setFileIo(nullptr); }
    ScopedFileIo(const ScopedFileIo&) = delete;
    ScopedFileIo& operator=(const ScopedFileIo&) = delete;
};

}  // namespace st
