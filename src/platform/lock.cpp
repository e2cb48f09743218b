/*
 * Wraps one open file with POSIX record locks and four ways to reach its bytes: plain pread and
 * pwrite, a read-only view mapping, a writable mapping of the file's head, and a full writable
 * mapping with reserved room (map and grow). Copies out of or into a mapping that another process
 * could shrink go through copyFromMapping, where a SIGBUS jumps back through a per-thread buffer
 * and the caller falls back to plain reads or writes. Mappings are used only on local file
 * systems, where processes share one page cache. In full-map mode logical_ is the file's true
 * size; close unmaps and then truncates the reserved tail away.
 */
#include "platform/lock.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/fileio.h"

namespace st {

// ---------------------------------------------------------------- guarded copies

namespace {

// Per thread, so a fault in one thread's guarded copy jumps only to that thread's buffer; null
// means no copy is guarded.
thread_local sigjmp_buf* tlGuard = nullptr;
struct sigaction previousBus;

// Clearing the guard before jumping makes any later fault outside the copy go to the previous
// handler.
void onBus(int sig, siginfo_t* info, void* ctx) {
    if (sigjmp_buf* g = tlGuard) {
        tlGuard = nullptr;
        siglongjmp(*g, 1);
    }
    // Not a guarded copy: whatever handled it before, or the default (end).
    if ((previousBus.sa_flags & SA_SIGINFO) && previousBus.sa_sigaction) {
        previousBus.sa_sigaction(sig, info, ctx);
        return;
    }
    if (previousBus.sa_handler != SIG_DFL && previousBus.sa_handler != SIG_IGN) {
        previousBus.sa_handler(sig);
        return;
    }
    // With nothing else installed, the default action is restored and the signal raised again, so
    // the process ends as it would without this handler.
    signal(SIGBUS, SIG_DFL);
    raise(SIGBUS);
}

std::once_flag busOnce;
bool busReady = false;
std::mutex busMutex;

// Puts the handler in place unless it is there already; whatever was
// installed meanwhile (a terminal's clean-up handler) becomes the one it
// passes other faults on to.
void ensureBus() {
    std::lock_guard<std::mutex> g(busMutex);
    struct sigaction cur;
    if (sigaction(SIGBUS, nullptr, &cur) != 0) {
        busReady = false;
        return;
    }
    // Already ours: previousBus is left alone, since saving onBus there would make unguarded
    // faults call onBus again.
    if ((cur.sa_flags & SA_SIGINFO) && cur.sa_sigaction == onBus) {
        busReady = true;
        return;
    }
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = onBus;
    sigemptyset(&sa.sa_mask);
    // SA_NODEFER: the handler leaves by siglongjmp without restoring the
    // mask, so SIGBUS must not stay blocked afterwards.
    sa.sa_flags = SA_SIGINFO | SA_NODEFER;
    previousBus = cur;
    busReady = sigaction(SIGBUS, &sa, nullptr) == 0;
}

void installBus() { ensureBus(); }

// Returns false when a SIGBUS cut the copy short, leaving dst partly written. noinline and the
// fences keep the compiler from moving the copy outside the window in which tlGuard is set.
__attribute__((noinline)) bool guardedCopy(void* dst, const void* src, size_t n) {
    sigjmp_buf env;
    // Second return, from siglongjmp in onBus; savemask 0 means the signal mask is not restored
    // here, which SA_NODEFER makes unnecessary.
    if (sigsetjmp(env, 0) != 0) return false;
    tlGuard = &env;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    // Both addresses even, e.g. 0x1000 and 0x2002 give an OR whose low bit is 0, so a single
    // 16-bit access is used.
    if (n == 2 && ((reinterpret_cast<uintptr_t>(dst) | reinterpret_cast<uintptr_t>(src)) & 1) == 0)
        // One aligned load and store: a 16-bit counter is never seen half-written.
        *static_cast<volatile uint16_t*>(dst) = *static_cast<const volatile uint16_t*>(src);
    else
        std::memcpy(dst, src, n);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    tlGuard = nullptr;
    return true;
}

bool localType(long t) {
    // Only the low 32 bits are compared, so a magic with its top bit set matches however the wider
    // f_type was extended.
    switch (static_cast<unsigned long>(t) & 0xFFFFFFFFul) {
        case EXT4_SUPER_MAGIC:      // ext2, ext3, ext4
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case TMPFS_MAGIC:
        case 0xF2F52010ul:          // f2fs
        case 0x2FC12FC1ul:          // zfs
        case OVERLAYFS_SUPER_MAGIC:
        case REISERFS_SUPER_MAGIC:
        case 0x3153464Aul:          // jfs
        case 0xCA451A4Eul:          // bcachefs
            return true;
        default:
            return false;
    }
}

}  // namespace

// The handler is installed once per process; when that failed every call returns false and callers
// use plain file I/O.
bool copyFromMapping(void* dst, const void* src, size_t n) {
    std::call_once(busOnce, installBus);
    if (!busReady) return false;
    return guardedCopy(dst, src, n);
}

LockedFile::~LockedFile() { close(); }

// Any previous file is closed first. Read-write is tried first; read-only only after a permission
// or read-only-file-system error and only when allowed.
Status LockedFile::open(const std::string& path, bool allowReadOnly, bool create) {
    close();
    int flags = O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0);
    int fd = ::open(path.c_str(), flags, 0666);
    bool ro = false;
    if (fd < 0 && (errno == EACCES || errno == EROFS) && allowReadOnly) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ro = true;
    }
    if (fd < 0) {
        int e = errno;
        if (e == ENOENT) return Status::NotFound(path + ": file not found");
        return Status::Io(path + ": " + std::strerror(e));
    }
    fd_ = fd;
    readOnly_ = ro;
    path_ = path;
    return Status::Ok();
}

// Views and mappings go before the descriptor; the full mapping's reserved tail is cut back to
// logical_. Closing the descriptor releases this process's fcntl locks on the file, so held_ is
// emptied with it.
void LockedFile::close() {
    dropView();
    viewOn_ = false;
    if (head_) munmap(head_, headLen_);
    head_ = nullptr;
    headLen_ = 0;
    if (map_) {
        munmap(map_, capacity_);
        map_ = nullptr;
        if (fileIo().ftruncate(fd_, logical_) != 0) {
            // The reserved tail stays; readers stop at the end mark.
        }
        capacity_ = 0;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    held_.clear();
}

Status LockedFile::read(uint64_t offset, void* dst, size_t length, size_t* got) {
    *got = 0;
    if (fd_ < 0) return Status::Io(path_ + ": not open");
    if (map_) {
        // Reads stop at logical_, not capacity: with logical_ 100, offset 90 and length 20 give 10
        // bytes, offset 100 gives 0.
        size_t n = offset >= logical_ ? 0 : size_t(std::min<uint64_t>(length, logical_ - offset));
        std::memcpy(dst, map_ + offset, n);
        *got = n;
        return Status::Ok();
    }
    // The view serves either the whole length or nothing, and then pread below reads it.
    if (viewOn_ && viewRead(offset, dst, length)) {
        *got = length;
        return Status::Ok();
    }
    auto p = static_cast<char*>(dst);
    size_t total = 0;
    // Retries after EINTR and short reads; end of file stops the loop with *got below length.
    while (total < length) {
        ssize_t r = ::pread(fd_, p + total, length - total, off_t(offset + total));
        if (r < 0) {
            if (errno == EINTR) continue;
            return Status::Io(path_ + ": read failed: " + std::strerror(errno));
        }
        if (r == 0) break;
        total += size_t(r);
    }
    *got = total;
    return Status::Ok();
}

Status LockedFile::write(uint64_t offset, const void* src, size_t length) {
    if (fd_ < 0) return Status::Io(path_ + ": not open");
    if (map_) {
        // Writes past the reserved room grow the mapping first; logical_ then reaches the last
        // written byte, e.g. logical_ 100 and 8 bytes at 120 give 128.
        if (offset + length > capacity_) {
            Status st = grow(offset + length);
            if (!st) return st;
        }
        // A nonzero result from mappedStore stops the store before any byte is copied and is
        // reported as a write error.
        if (int e = fileIo().mappedStore(fd_)) return writeError(e);
        std::memcpy(map_ + offset, src, length);
        if (offset + length > logical_) logical_ = offset + length;
        return Status::Ok();
    }
    // The head mapping serves only writes that lie wholly inside it; a fault drops it and the same
    // write goes through pwriteAll, so the data still lands.
    if (head_ && offset + length <= headLen_) {
        if (int e = fileIo().mappedStore(fd_)) return writeError(e);
        if (copyFromMapping(head_ + offset, src, length)) return Status::Ok();
        munmap(head_, headLen_);  // cut short: plain writes from now on
        head_ = nullptr;
        headLen_ = 0;
    }
    if (int e = fileIo().pwriteAll(fd_, src, length, offset)) return writeError(e);
    return Status::Ok();
}

Status LockedFile::writeError(int e) const {
    return fileError(path_, "write failed", e);
}

Status LockedFile::sync() {
    if (fd_ < 0) return Status::Io(path_ + ": not open");
    // The whole mapping is flushed before the descriptor is synced.
    if (map_ && msync(map_, capacity_, MS_SYNC) != 0)
        return Status::Io(path_ + ": sync failed: " + std::strerror(errno));
    if (int e = fileIo().fsync(fd_)) return Status::Io(path_ + ": sync failed: " + std::strerror(e));
    return Status::Ok();
}

Status LockedFile::truncate(uint64_t length) {
    if (fd_ < 0) return Status::Io(path_ + ": not open");
    // In full-map mode only logical_ changes; the size on disk is set at close. Bytes past a
    // shorter length are zeroed, so extending again later shows zeros, not old data.
    if (map_) {
        if (length > capacity_) {
            Status st = grow(length);
            if (!st) return st;
        }
        if (length < logical_) std::memset(map_ + length, 0, size_t(logical_ - length));
        logical_ = length;
        return Status::Ok();
    }
    if (int e = fileIo().ftruncate(fd_, length)) return Status::Io(path_ + ": truncate failed: " + std::strerror(e));
    return Status::Ok();
}

Status LockedFile::size(uint64_t* out) {
    if (map_) {
        *out = logical_;
        return Status::Ok();
    }
    struct stat sb;
    if (fd_ < 0 || fstat(fd_, &sb) != 0) return Status::Io(path_ + ": stat failed: " + std::strerror(errno));
    *out = uint64_t(sb.st_size);
    return Status::Ok();
}

bool LockedFile::local() const {
    // ST_STORE_NO_MAP=1 treats every file as a network one (plain pread and
    // pwrite under the locks), for tests and for file systems that would
    // pass as local without sharing one page cache.
    if (const char* e = std::getenv("ST_STORE_NO_MAP"); e && *e && *e != '0') return false;
    struct statfs fs;
    if (fd_ < 0 || fstatfs(fd_, &fs) != 0) return false;
    return localType(long(fs.f_type));
}

void LockedFile::enableView() {
    if (fd_ < 0 || map_ || viewOn_ || !local()) return;
    ensureBus();  // on every open: another handler may have replaced it
    viewOn_ = busReady;
}

// The file must already be at least length bytes long, so the mapping never covers bytes past its
// end.
void LockedFile::mapHead(size_t length) {
    if (fd_ < 0 || map_ || head_ || readOnly_ || length == 0 || !local()) return;
    struct stat sb;
    if (fstat(fd_, &sb) != 0 || uint64_t(sb.st_size) < length) return;
    ensureBus();
    if (!busReady) return;
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED) return;
    head_ = static_cast<char*>(p);
    headLen_ = length;
}

void LockedFile::dropView() {
    if (view_) munmap(const_cast<char*>(view_), viewSize_);
    view_ = nullptr;
    viewSize_ = 0;
}

// Copies through the view; false when the bytes lie past the end of the
// file (the caller reads with pread and sees the short read) or the view
// failed (then it is turned off for good).
bool LockedFile::viewRead(uint64_t offset, void* dst, size_t length) {
    // The view is widened to the file's current size only when the range lies past it; an existing
    // view is remapped, possibly moving.
    if (offset + length > viewSize_) {
        struct stat sb;
        if (fstat(fd_, &sb) != 0) return false;
        uint64_t size = uint64_t(sb.st_size);
        if (offset + length > size) return false;
        void* p = view_ ? mremap(const_cast<char*>(view_), viewSize_, size, MREMAP_MAYMOVE)
                        : mmap(nullptr, size, PROT_READ, MAP_SHARED, fd_, 0);
        if (p == MAP_FAILED) {
            if (!view_) viewOn_ = false;  // no mapping support: stay with pread
            return false;
        }
        view_ = static_cast<const char*>(p);
        viewSize_ = size;
    }
    if (copyFromMapping(dst, view_ + offset, length)) return true;
    // Cut short by another process: back to pread, which reports it.
    dropView();
    viewOn_ = false;
    return false;
}

Status LockedFile::map() {
    if (map_ || fd_ < 0 || readOnly_) return Status::Ok();
    struct stat sb;
    if (fstat(fd_, &sb) != 0) return Status::Io(path_ + ": stat failed: " + std::strerror(errno));
    logical_ = uint64_t(sb.st_size);
    // Room of logical size plus 1 MiB, rounded up to 64 KiB: 100000 bytes give 1179648 (18 ×
    // 65536).
    uint64_t cap = (logical_ + (1u << 20) + 0xFFFF) & ~uint64_t(0xFFFF);
    int r = fileIo().reserve(fd_, 0, cap);
    if (r != 0) return Status::Ok();  // keep plain writes (no reservation support, or no room)
    void* p = mmap(nullptr, cap, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED) {
        // The reservation may have lengthened the file, so it is cut back to its logical size
        // before falling back to plain writes.
        if (ftruncate(fd_, off_t(logical_)) != 0) {
        }
        return Status::Ok();
    }
    map_ = static_cast<char*>(p);
    capacity_ = cap;
    return Status::Ok();
}

Status LockedFile::grow(uint64_t need) {
    // At least `need`, else a quarter more than now but no less than 1 MiB more, rounded to 64
    // KiB: 8 MiB grows to 10 MiB.
    uint64_t cap = std::max<uint64_t>(need, capacity_ + std::max<uint64_t>(capacity_ / 4, 1u << 20));
    cap = (cap + 0xFFFF) & ~uint64_t(0xFFFF);
    int r = fileIo().reserve(fd_, capacity_, cap - capacity_);
    if (r != 0) {
        return fileError(path_, "cannot grow the file", r);
    }
    void* p = mremap(map_, capacity_, cap, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) return Status::Io(path_ + ": cannot grow the mapping: " + std::strerror(errno));
    map_ = static_cast<char*>(p);
    capacity_ = cap;
    return Status::Ok();
}

// fcntl lock on [offset, offset+length); wait makes it block. A range already held with the same
// offset and length only has its kind changed, so held_ never lists it twice.
Status LockedFile::set(off_t offset, off_t length, LockKind kind, bool wait) {
    if (fd_ < 0) return Status::Io(path_ + ": not open");
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = length;
    fl.l_pid = 0;
    if (int e = fileIo().lock(fd_, &fl, wait)) {
        if (e == EAGAIN || e == EACCES) return Status::Busy(path_ + ": locked by another user");
        return Status::Io(path_ + ": lock failed: " + std::strerror(e));
    }
    for (auto& h : held_)
        if (h.offset == offset && h.length == length) {
            h.kind = kind;
            return Status::Ok();
        }
    held_.push_back({offset, length, kind});
    return Status::Ok();
}

Status LockedFile::tryLock(off_t offset, off_t length, LockKind kind) {
    return set(offset, length, kind, false);
}

Status LockedFile::waitLock(off_t offset, off_t length, LockKind kind) {
    return set(offset, length, kind, true);
}

// Only a range recorded with exactly this offset and length is released; any other call does
// nothing. The unlock result is ignored.
void LockedFile::unlock(off_t offset, off_t length) {
    for (size_t i = 0; i < held_.size(); ++i) {
        if (held_[i].offset != offset || held_[i].length != length) continue;
        struct flock fl;
        std::memset(&fl, 0, sizeof fl);
        fl.l_type = F_UNLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = offset;
        fl.l_len = length;
        fileIo().lock(fd_, &fl, false);
        held_.erase(held_.begin() + long(i));
        return;
    }
}

void LockedFile::unlockAllExcept(off_t keep, off_t keep2, off_t keep3) {
    // A copy is walked because unlock erases from held_. Ranges are kept by offset alone, whatever
    // their length.
    std::vector<Held> copy = held_;
    for (auto& h : copy)
        if (h.offset != keep && h.offset != keep2 && h.offset != keep3) unlock(h.offset, h.length);
}

// Matches by offset only, whatever the range's length or kind.
bool LockedFile::holds(off_t offset) const {
    for (auto& h : held_)
        if (h.offset == offset) return true;
    return false;
}

}  // namespace st
