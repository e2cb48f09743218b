// Byte-range locks on shared table and index files.
//
// Lock protocol (every station runs the same code, so these offsets are the
// contract between them; the record-lock offsets also match what the legacy
// xBase programs of the suite use):
//
//   file  offset                  length  kind      meaning
//   .dbf  0x7FFFFFFF (sentinel)   1       read      the table is open shared
//   .dbf  0x7FFFFFFF (sentinel)   1       write     the table is open exclusively
//   .dbf  999 999 999             1       write     maintenance lock: held by the
//                                                   one station that found itself
//                                                   alone, from that decision across
//                                                   the close and shared reopen to the
//                                                   end of its upgrade, re-indexing
//                                                   and (st.dbf) start-up pass
//   .dbf  999 999 999             1       read      the backup: no maintenance now
//   .dbf  1 000 000 000           1       write     append lock ("record 0")
//   .dbf  1 000 000 000           1       read      the backup: no append now
//   .dbf  1 000 000 000 + recno   1       write     record lock
//   .ntx  0x7FFFFFFF (sentinel)   1       read/wr.  as for the .dbf
//   .ntx  1 000 000 000           1       read      index being read (walk, seek;
//                                                   on a local disk a seek first
//                                                   tries without it, see ntx.h)
//   .ntx  1 000 000 000           1       write     index being changed (always)
//   .ntx  header bytes 2-11       -       -         version counter: odd while a
//                                                   change is being written, the
//                                                   next even value when done
//
// Alone: a station is alone with a register table when it gets both the
// exclusive sentinel and the maintenance lock.  The maintenance lock is taken
// on a descriptor of its own, so it outlives the exclusive descriptor: a
// second station that gets the sentinel in the gap between the first one's
// close and shared reopen finds the maintenance lock held, is not alone, and
// opens shared without upgrading, indexing or recalculating.  Appends keep the
// append lock from the moment the new record number is chosen until the whole
// record and the count are written, so nobody sees a counted, half-filled
// record.
//
// Order: a station never waits for a lock while holding another one it
// could be waited for with, except the index lock, which is taken last (after
// the append or record lock) and held only for one index operation.  The
// sentinel, append and record locks are single attempts (Busy on conflict;
// callers retry with their own pauses); the index lock waits, since its
// holders keep it for microseconds.
//
// Reading without system calls: a shared open on a local file system (whose
// page cache every process on the machine shares, so what one writes with
// pwrite is at once visible in another's mapping) reads through a read-only
// shared mapping of the file ("view") instead of pread.  The view never
// reaches past the size last seen with fstat; it is widened (one fstat and a
// remap) when a read reaches past it.  Should another process cut the file
// short, a read of the vanished bytes faults (SIGBUS); that fault is caught,
// the view is dropped and the read is made again with pread, which then sees
// the short file as usual.  The SIGBUS handler that does this is put in
// place (again, if another one replaced it) whenever a view is set up; a
// fault outside these reads goes on to the handler it found there.
// Network file systems never get a view: there, only the locks make another
// station's writes visible.  ST_STORE_NO_MAP=1 in the environment treats
// every file as a network one.
//
// All locks are open-file-description locks (F_OFD_SETLK): they belong to
// the descriptor that took them, so two opens of one file in one process
// conflict like two stations, and closing some other descriptor of the same
// file never drops them.  Each LockedFile keeps the registry of the ranges it
// holds, so unlocking is exact and closing releases everything.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"

namespace st {

namespace lockoff {
constexpr off_t kSentinel = 0x7FFFFFFF;
constexpr off_t kBase = 1000000000;
constexpr off_t kAppend = kBase;
constexpr off_t kMaintenance = kBase - 1;
constexpr off_t kIndex = kBase;
inline off_t record(uint32_t recno) { return kBase + off_t(recno); }
}  // namespace lockoff

// Copies `n` bytes from a shared mapping.  False (nothing usable copied)
// when the bytes are no longer backed by the file because another process
// cut it short; the fault this raises is caught.
bool copyFromMapping(void* dst, const void* src, size_t n);

enum class LockKind { Shared, Exclusive };

// A descriptor together with the locks held through it.  Not copyable; the
// destructor closes the descriptor, which releases every lock it holds.
class LockedFile {
public:
    LockedFile() = default;
    ~LockedFile();
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // Opens `path` for reading and writing (for reading only when the file is
    // read-only and `allowReadOnly`).  NotFound when missing, Io otherwise.
    Status open(const std::string& path, bool allowReadOnly, bool create = false);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    bool readOnly() const { return readOnly_; }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

    // Reading and writing at an offset.  `got` receives how many bytes were
    // read before the end of the file.  Disk full is NoSpace, other failures
    // Io, both naming the file.
    Status read(uint64_t offset, void* dst, size_t length, size_t* got);
    Status write(uint64_t offset, const void* src, size_t length);
    // Makes what was written durable (msync of a mapping, then fsync).
    Status sync();
    // Sets the file's (logical) size.
    Status truncate(uint64_t length);
    // The file's size (the logical size while mapped).
    Status size(uint64_t* out);

    // Maps the file for reading and writing, for a holder that has the file
    // to itself (an exclusive open): reads and writes then cost no system
    // call, and what is written survives the process being killed just as
    // written pages do.  The file grows in reserved steps (so a full disk is
    // reported, not met later) and is cut back to its logical size on close.
    // Without mapping support the descriptor keeps plain reads and writes.
    Status map();
    bool isMapped() const { return map_ != nullptr; }
    // Bytes of the mapping, or nullptr when not mapped or out of range.
    const char* mapped(uint64_t offset, size_t length) const {
        return map_ && offset + length <= logical_ ? map_ + offset : nullptr;
    }

    // Turns on the read-only view (see above) when the file lies on a local
    // file system; does nothing otherwise.
    void enableView();
    bool hasView() const { return viewOn_; }
    // Maps the first `length` bytes (a header, which the file always holds)
    // for writing, on a local file system and a writable file: writes that
    // fall wholly inside them are stores into the shared page cache, as
    // visible and as lasting as a pwrite, without the system call.  A fault
    // (the file was cut short by another process) falls back to pwrite.
    void mapHead(size_t length);
    bool local() const;

    // One attempt: Busy when another open file description holds a
    // conflicting lock, Io for any other failure.  Taking a range already
    // held converts it to the new kind.
    Status tryLock(off_t offset, off_t length, LockKind kind);
    // Waits until the lock is granted.
    Status waitLock(off_t offset, off_t length, LockKind kind);
    void unlock(off_t offset, off_t length);
    // Releases every held range except those starting at `keep`, `keep2` or `keep3`.
    void unlockAllExcept(off_t keep, off_t keep2 = -1, off_t keep3 = -1);
    bool holds(off_t offset) const;

private:
    Status set(off_t offset, off_t length, LockKind kind, bool wait);
    struct Held {
        off_t offset, length;
        LockKind kind;
    };
    Status grow(uint64_t need);
    Status writeError(int e) const;
    bool viewRead(uint64_t offset, void* dst, size_t length);
    void dropView();
    int fd_ = -1;
    bool readOnly_ = false;
    char* map_ = nullptr;
    uint64_t capacity_ = 0;  // mapped (and reserved) bytes
    uint64_t logical_ = 0;   // the file's size as written
    bool viewOn_ = false;
    const char* view_ = nullptr;
    char* head_ = nullptr;
    size_t headLen_ = 0;
    uint64_t viewSize_ = 0;  // mapped bytes of the view
    std::string path_;
    std::vector<Held> held_;
};

}  // namespace st
