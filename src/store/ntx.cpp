/*
 * Keeps an on-disk B-tree of fixed-size keys paired with record numbers, stored in kPageSize-byte
 * pages after a header page. build() writes a whole file from an array of entries, and open()
 * checks the header and sets up locks and mappings. Every look-up or change runs inside a bracket:
 * beginRead or beginWrite, then end(). Pages come through page(), which validates them and caches
 * them in pages_ by page index; changes mark pages dirty and list their offsets in dirty_.
 * commit() writes those pages between an odd and an even header counter, so lock-free readers can
 * tell whether a change overlapped their walk. Insert splits full pages upward; remove borrows or
 * merges and threads emptied pages onto a free list, and once a change has begun any failure is
 * kept in broken_ for later brackets.
 */
#include "store/ntx.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <numeric>

#include "platform/clock.h"
#include "platform/fileio.h"
#include "platform/outfile.h"
#include "text/bytes.h"

namespace st {

using namespace ntx;

namespace {

// A cache whose last comparison with the header is older than this is not
// trusted even when the counter matches: the 16-bit counter may have come
// round meanwhile (no station makes 32768 commits within 50 ms).
constexpr double kCacheAge = 0.02;
// A lock-free walk slower than this (the process was descheduled) is not
// trusted either, for the same reason.
constexpr double kPeekAge = 0.01;

// Names a page for error messages by both its index and its byte offset: with 1024-byte pages,
// offset 3072 reads "page 3 (offset 0xC00)".
std::string hexOff(uint32_t off) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "page %u (offset 0x%X)", off / kPageSize, off);
    return buf;
}

}  // namespace

// ---------------------------------------------------------------- building

Status Ntx::build(const std::string& path, const std::string& expr, int keySize, bool unique,
                  std::vector<char>& entries, size_t count) {
    // A page must hold at least two keys so that a split leaves keys on both sides; maxKeysFor
    // gives the capacity that the header records as max.
    if (keySize < 1 || ntx::maxKeysFor(keySize) < 2)
        return Status::Invalid(path + ": key of " + std::to_string(keySize) + " bytes does not fit an index page");
    // The expression must leave room for a terminating zero byte in the kExprSize field, since
    // readHeader rejects an unterminated expression.
    if (expr.size() >= size_t(kExprSize))
        return Status::Invalid(path + ": key expression longer than 255 characters");
    // Each input entry is the key bytes followed by a 4-byte record number, so entry i starts at i
    // * stride. A page item is a 4-byte child pointer, a 4-byte record number and the key, and
    // items start after the table of max+1 two-byte slots.
    const size_t stride = size_t(keySize) + 4;
    const int max = maxKeysFor(keySize), half = max / 2;
    const int itemSize = keySize + 8, itemsStart = kSlots + 2 * (max + 1);

    // Sort by key bytes, then record number.
    std::vector<uint32_t> order(count);
    // Indices are sorted rather than entries, so the key bytes stay where they are. Equal keys are
    // ordered by record number, which is the same (key, record) order that cmp() uses.
    std::iota(order.begin(), order.end(), 0u);
    const char* base = entries.data();
    const size_t ks = size_t(keySize);
    auto recOf = [&](uint32_t i) {
        uint32_t r;
        std::memcpy(&r, base + size_t(i) * stride + ks, 4);
        return r;
    };
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        int c = std::memcmp(base + size_t(a) * stride, base + size_t(b) * stride, ks);
        if (c != 0) return c < 0;
        return recOf(a) < recOf(b);
    });
    // Each entry is compared with the last one kept, order[w - 1]. Since each run of equal keys is
    // already sorted by record, the first entry of the run survives and w compacts the survivors
    // in place.
    if (unique) {  // keep the lowest record number of each key
        size_t w = 0;
        for (size_t i = 0; i < order.size(); ++i)
            if (w == 0 || std::memcmp(base + size_t(order[w - 1]) * stride,
                                      base + size_t(order[i]) * stride, ks) != 0)
                order[w++] = order[i];
        order.resize(w);
    }

    // Pages level by level, leaves first; the root is the last page written.
    std::string file(kPageSize, '\0');
    // Appends a zeroed page and returns its byte offset. Page 0 of the image is the header, so the
    // first tree page sits at kPageSize.
    auto newPage = [&]() {
        uint32_t off = uint32_t(file.size());
        file.resize(file.size() + kPageSize, '\0');
        return off;
    };
    // All max+1 slots are written in identity order, so unused slots point at free item space.
    // Item nkeys carries only the rightmost child pointer. Leaves pass null lefts and a rightmost
    // of 0, which is what isLeaf tests.
    auto fillPage = [&](uint32_t off, const uint32_t* ents, int nkeys, const uint32_t* lefts,
                        uint32_t rightmost) {
        auto* b = reinterpret_cast<uint8_t*>(file.data() + off);
        bytes::put16(b + kCount, uint16_t(nkeys));
        for (int j = 0; j <= max; ++j) bytes::put16(b + kSlots + 2 * j, uint16_t(itemsStart + j * itemSize));
        for (int j = 0; j < nkeys; ++j) {
            uint8_t* it = b + itemsStart + j * itemSize;
            bytes::put32(it + kLeft, lefts ? lefts[j] : 0);
            bytes::put32(it + kRecno, recOf(ents[j]));
            std::memcpy(it + kKeyBytes, base + size_t(ents[j]) * stride, ks);
        }
        bytes::put32(b + itemsStart + nkeys * itemSize + kLeft, rightmost);
    };

    // level holds the entry indices still to be placed at the current height, and children holds
    // the page offsets of the level below, consumed in order.
    std::vector<uint32_t> level = order, children, nextLevel, nextChildren, lefts;
    uint32_t root = 0;
    for (;;) {
        size_t c = level.size();
        // Picks the fewest pages such that nodes*max keys plus nodes-1 separators cover c. For
        // example, max 4 and c 10 give (10+1+4)/5 = 3 pages and 2 separators going up; the 8
        // remaining keys are shared 3, 3, 2 (each 2, extra 2).
        size_t nodes = c <= size_t(max) ? 1 : (c + 1 + size_t(max)) / size_t(max + 1);
        size_t keys = c - (nodes - 1);
        size_t each = keys / nodes, extra = keys % nodes;
        nextLevel.clear();
        nextChildren.clear();
        size_t pos = 0, cpos = 0;
        for (size_t k = 0; k < nodes; ++k) {
            // The first `extra` pages take one key more than the rest.
            int sz = int(each + (k < extra ? 1 : 0));
            uint32_t off = newPage();
            uint32_t rightmost = 0;
            const uint32_t* l = nullptr;
            // A branch page with sz keys takes sz+1 children: sz as the child pointers of its
            // items, and the next one as its rightmost pointer.
            if (!children.empty()) {
                lefts.assign(children.begin() + long(cpos), children.begin() + long(cpos) + sz);
                cpos += size_t(sz);
                rightmost = children[cpos++];
                l = lefts.data();
            }
            fillPage(off, level.data() + pos, sz, l, rightmost);
            pos += size_t(sz);
            nextChildren.push_back(off);
            // The entry that follows each page, except the last page, goes up as the separator
            // between that page and the next.
            if (k + 1 < nodes) nextLevel.push_back(level[pos++]);
        }
        // A level that fits in one page is the root. An empty input gives a single leaf with no
        // keys as the root.
        if (nodes == 1) {
            root = nextChildren[0];
            break;
        }
        level.swap(nextLevel);
        children.swap(nextChildren);
    }
    (void)half;

    // The header fills the first kPageSize bytes of the image; a free pointer of 0 means there are
    // no free pages.
    auto* h = reinterpret_cast<uint8_t*>(file.data());
    bytes::put16(h + kSignature, kSignatureStandard);
    bytes::put16(h + kVersion, 2);  // even: no change in progress
    bytes::put32(h + kRoot, root);
    bytes::put32(h + kFree, 0);
    bytes::put16(h + kItemSize, uint16_t(itemSize));
    bytes::put16(h + kKeySize, uint16_t(keySize));
    bytes::put16(h + kDecimals, 0);
    bytes::put16(h + kMaxKeys, uint16_t(max));
    bytes::put16(h + kHalf, uint16_t(half));
    std::memcpy(h + kExpr, expr.data(), expr.size());
    h[kUnique] = unique ? 1 : 0;

    // Refuse to replace an index somebody has open.
    {
        // A file that opens is probed with the same sentinel byte that open() locks, shared or
        // exclusive, so the try-lock fails while any handle has it open. A file that does not open
        // is simply replaced.
        LockedFile old;
        Status st = old.open(path, false);
        if (st) {
            st = old.tryLock(lockoff::kSentinel, 1, LockKind::Exclusive);
            if (!st) return st.busy() ? Status::Busy(path + ": index in use by another user") : st;
        }
    }
    return replaceFile(path, file);
}

// ---------------------------------------------------------------- opening

Status Ntx::open(const std::string& path, OpenMode mode, std::unique_ptr<Ntx>* out) {
    // Shared handles take the sentinel byte shared and an exclusive handle takes it exclusive, so
    // an exclusive open gets Busy while any other handle is open, and the reverse.
    std::unique_ptr<Ntx> x(new Ntx());
    x->path_ = path;
    x->exclusive_ = mode == OpenMode::Exclusive;
    Status st = x->file_.open(path, !x->exclusive_);
    if (!st) return st;
    st = x->file_.tryLock(lockoff::kSentinel, 1, x->exclusive_ ? LockKind::Exclusive : LockKind::Shared);
    if (!st) return st.busy() ? Status::Busy(path + ": index in use by another user") : st;
    // The index byte is held shared while the header and root page are read, so no writer that
    // keeps the protocol is mid-commit. It is let go again before any result is returned.
    if (!x->exclusive_) {
        st = x->file_.waitLock(lockoff::kIndex, 1, LockKind::Shared);
        if (!st) return st;
    }
    st = x->readHeader(true);
    Page* root = nullptr;
    // Loading the root here both validates it and seeds the page cache.
    if (st) st = x->page(x->root_, &root);
    if (!x->exclusive_) x->file_.unlock(lockoff::kIndex, 1);
    if (!st) return st;
    // Nobody else can open it: pages are written through a mapping.
    if (x->exclusive_) {
        st = x->file_.map();
        if (!st) return st;
    } else if (x->file_.local()) {
        // Shared on a local file system: pages are read through the view and
        // the header words through a mapping of the header page.
        x->file_.enableView();
        // A read-only file gets a read-only mapping, and writeHeaderWords then uses file writes.
        // If mmap fails, hdrMap_ stays null: the header is read from the file and no lock-free
        // bracket is possible.
        x->hdrWritable_ = !x->file_.readOnly();
        void* p = mmap(nullptr, kPageSize, PROT_READ | (x->hdrWritable_ ? PROT_WRITE : 0), MAP_SHARED,
                       x->file_.fd(), 0);
        if (p != MAP_FAILED) x->hdrMap_ = static_cast<uint8_t*>(p);
    }
    *out = std::move(x);
    return Status::Ok();
}

Ntx::~Ntx() {
    // An open bracket is ended first, so its changes are committed or dropped as end() decides;
    // the status is discarded because a destructor cannot return it.
    if (inBracket_) ignore(end(), "closing");
    if (hdrMap_) munmap(hdrMap_, kPageSize);
}

// The counter, then (after it) the root and free pointers, from the mapped
// header page; false when the page is gone (the file was cut short).
bool Ntx::peekHeader(uint16_t* v, uint32_t* root, uint32_t* free) {
    uint16_t raw;
    // The counter is read before the pointers, the reverse of writeHeaderWords, which stores the
    // pointers before the counter. With the acquire fence the pointers are no older than the
    // counter, and end() compares all three again afterwards.
    if (!copyFromMapping(&raw, hdrMap_ + kVersion, 2)) return false;
    std::atomic_thread_fence(std::memory_order_acquire);
    uint8_t rf[8];
    if (!copyFromMapping(rf, hdrMap_ + kRoot, 8)) return false;
    *v = bytes::get16(reinterpret_cast<const uint8_t*>(&raw));
    *root = bytes::get32(rf);
    *free = bytes::get32(rf + 4);
    return true;
}

// Writes the counter, after the root and free pointers when `pointers`.
Status Ntx::writeHeaderWords(uint16_t version, bool pointers) {
    // Both words are encoded first, so the mapped path and the file path store identical bytes.
    uint8_t rf[8], v[2];
    bytes::put32(rf, root_);
    bytes::put32(rf + 4, free_);
    bytes::put16(v, version);
    // Stores go through a writable mapping so that lock-free readers see them through peekHeader.
    // The release fences order the page writes, then the pointers, then the counter.
    if (hdrMap_ && hdrWritable_) {
        if (int e = fileIo().mappedStore(file_.fd()))
            return fileError(path_, "write failed", e);
        if (pointers) {
            std::atomic_thread_fence(std::memory_order_release);  // after the pages
            if (!copyFromMapping(hdrMap_ + kRoot, rf, 8)) return fail(Status::Io(path_ + ": index file cut short"));
            std::atomic_thread_fence(std::memory_order_release);
        }
        uint16_t raw;
        std::memcpy(&raw, v, 2);
        if (!copyFromMapping(hdrMap_ + kVersion, &raw, 2)) return fail(Status::Io(path_ + ": index file cut short"));
        std::atomic_thread_fence(std::memory_order_release);
        return Status::Ok();
    }
    // Without a mapping the same order is kept with two file writes: pointers first, counter last.
    if (pointers) {
        Status st = file_.write(kRoot, rf, 8);
        if (!st) return st;
    }
    return file_.write(kVersion, v, 2);
}

Status Ntx::corrupt(const std::string& what) const {
    return Status::Corrupt(path_ + ": damaged index: " + what);
}

Status Ntx::fail(Status st) {
    // Only the first failure is kept, and it is returned by every later beginRead and beginWrite.
    // Busy results are passed back without breaking the handle.
    if (broken_.ok() && st.code() != Code::Busy) broken_ = st;
    return st;
}

Status Ntx::readHeader(bool initial) {
    if (initial) {
        Status sz = file_.size(&fileEnd_);
        if (!sz) return sz;
        uint8_t h[kPageSize];
        size_t got;
        Status st = file_.read(0, h, kPageSize, &got);
        if (!st) return st;
        // At least a header page and one tree page are required.
        if (got < size_t(kPageSize) || fileEnd_ < 2 * uint64_t(kPageSize))
            return corrupt("file shorter than two pages");
        if (fileEnd_ % kPageSize != 0) return corrupt("size is not a multiple of 1024");
        signature_ = bytes::get16(h + kSignature);
        if (signature_ != kSignatureStandard && signature_ != kSignatureOld)
            return corrupt("index type " + std::to_string(signature_) + " is not a plain NTX index");
        // Every byte from kReserved to the end of the header page must be zero.
        for (int i = kReserved; i < kPageSize; ++i)
            if (h[i] != 0) return corrupt("header carries data of a later dialect");
        keySize_ = bytes::get16(h + kKeySize);
        itemSize_ = bytes::get16(h + kItemSize);
        max_ = bytes::get16(h + kMaxKeys);
        half_ = bytes::get16(h + kHalf);
        // An item is exactly the key plus the 4-byte child pointer and the 4-byte record number.
        if (keySize_ < 1 || itemSize_ != keySize_ + 8) return corrupt("bad key size");
        // Each key costs a 2-byte slot and an item of keySize+10 minus 2 bytes, stored max+1
        // times, plus a 2-byte count. With a 10-byte key and 1024-byte pages, (max+1)*20 + 2 <=
        // 1024 allows max up to 50.
        if (max_ < 2 || 2 + (max_ + 1) * (keySize_ + 10) > kPageSize)
            return corrupt("a key of " + std::to_string(keySize_) + " bytes does not fit " +
                           std::to_string(max_) + " per page");
        // half_ is the fewest keys a non-root page may keep. Keeping it at most max/2 means an
        // underfull page, a sibling at half_ and the separator fit in one page when merged.
        if (half_ < 1 || half_ > max_ / 2) return corrupt("bad half-page count");
        if (bytes::get16(h + kDecimals) != 0) return corrupt("numeric keys are not supported");
        size_t el = 0;
        while (el < size_t(kExprSize) && h[kExpr + el] != 0) ++el;
        if (el == size_t(kExprSize)) return corrupt("key expression not terminated");
        expr_.assign(reinterpret_cast<const char*>(h + kExpr), el);
        unique_ = h[kUnique] != 0;
        // itemsStart_ is the same layout that build() writes.
        itemsStart_ = kSlots + 2 * (max_ + 1);
        version_ = bytes::get16(h + kVersion);
        root_ = bytes::get32(h + kRoot);
        free_ = bytes::get32(h + kFree);
    } else {
        uint16_t v;
        uint32_t r, f;
        // Without a mapping, or when the mapped header page cannot be read, the 12 bytes holding
        // the counter, root and free pointers are read from the file.
        if (!hdrMap_ || !peekHeader(&v, &r, &f)) {
            uint8_t h[12];
            size_t got;
            Status st = file_.read(0, h, sizeof h, &got);
            if (!st) return st;
            if (got < sizeof h) return corrupt("header cut short");
            v = bytes::get16(h + kVersion);
            r = bytes::get32(h + kRoot);
            f = bytes::get32(h + kFree);
        }
        // Under the lock no writer of this program is half-way, so an odd
        // counter was left by a writer that does not keep the odd/even
        // protocol (another program, or one killed mid-commit): this handle
        // reads only under the lock from now on.
        if (v & 1) foreignWriter_ = true;
        // The counter is 16 bits: after a pause it may have come round to
        // the same value, so a cache that old is not trusted either.
        double t = clock::monotonicSeconds();
        bool old = t - lastCheck_ > kCacheAge;
        lastCheck_ = t;
        // A change in any of the three words, or a stale check, empties the cache, because cached
        // pages may predate another handle's commit.
        if (v != version_ || r != root_ || f != free_ || old) {
            dropCache();
            version_ = v;
            root_ = r;
            free_ = f;
        }
        // Another station may have grown the file; its size matters only
        // when a pointer reaches past what is known (alloc() asks again
        // before it adds a page at the end).
        if (root_ >= fileEnd_ || free_ >= fileEnd_) {
            Status sz = file_.size(&fileEnd_);
            if (!sz) return sz;
        }
    }
    // Both paths end with the same checks. The root must be a nonzero, page-aligned offset inside
    // the file. The free pointer must be 0, or a page-aligned offset past the header and inside
    // the file.
    if (root_ == 0 || root_ % kPageSize != 0 || root_ >= fileEnd_) return corrupt("root pointer out of range");
    if (free_ % kPageSize != 0 || free_ >= fileEnd_ || (free_ != 0 && free_ < uint32_t(kPageSize)))
        return corrupt("free-page pointer out of range");
    return Status::Ok();
}

void Ntx::dropCache() {
    // Unwritten dirty pages go with the cache; only commit() writes them.
    pages_.clear();
    dirty_.clear();
    hintPage_ = 0;
}

// ---------------------------------------------------------------- brackets

Status Ntx::beginRead(bool lockFree) {
    // A broken handle refuses every bracket with the failure it stored.
    if (!broken_.ok()) return broken_;
    inBracket_ = true;
    writing_ = false;
    lockFree_ = disturbed_ = false;
    // Held since the last bracket: nobody else changed the index, and the
    // file's header does not show this handle's uncommitted changes.
    if (exclusive_ || heldSinceLastBracket()) return Status::Ok();
    // Lock-free reading needs the header mapping and needs no counter left odd by a foreign writer
    // to have been seen.
    if (lockFree && hdrMap_ && !foreignWriter_) {
        uint16_t v;
        uint32_t r, f;
        double t = clock::monotonicSeconds();
        bool got = peekHeader(&v, &r, &f);
        if (got && (r >= fileEnd_ || f >= fileEnd_)) {
            // Another station added pages: learn the new size.
            uint64_t sz;
            if (file_.size(&sz) && sz > fileEnd_) fileEnd_ = sz;
        }
        // The peek is accepted only when the counter is even, so no change is in progress, and the
        // pointers pass the same range checks as readHeader. Anything else takes the lock.
        if (got && (v & 1) == 0 && r != 0 && r % kPageSize == 0 && r < fileEnd_ &&
            f % kPageSize == 0 && f < fileEnd_ && (f == 0 || f >= uint32_t(kPageSize))) {
            if (v != version_ || r != root_ || f != free_ || t - lastCheck_ > kCacheAge) {
                dropCache();
                version_ = v;
                root_ = r;
                free_ = f;
            }
            // peekStart_ times the walk for end(), which rejects a bracket that outlasts kPeekAge.
            lastCheck_ = peekStart_ = t;
            lockFree_ = true;
            return Status::Ok();
        }
        // A change in progress (or an unusual header): the locked way.
    }
    Status st = takeLock(LockKind::Shared);
    if (!st) {
        inBracket_ = false;
        return st;
    }
    st = readHeader(false);
    if (!st) {
        dropLock();
        inBracket_ = false;
    }
    return st;
}

Status Ntx::beginWrite() {
    if (!broken_.ok()) return broken_;
    if (file_.readOnly()) return Status::Invalid(path_ + ": index is read-only");
    inBracket_ = true;
    writing_ = true;
    // changed_ tells end() whether to commit. sized_ lets alloc() ask for the file size only once
    // per write bracket.
    changed_ = false;
    sized_ = false;
    lockFree_ = disturbed_ = false;
    // While the lock is held across brackets, the cached header already holds this handle's
    // changes, which may not be committed yet, so it is not read again.
    if (exclusive_ || heldSinceLastBracket()) return Status::Ok();
    Status st = takeLock(LockKind::Exclusive);
    if (!st) {
        inBracket_ = false;
        return st;
    }
    st = readHeader(false);
    if (!st) {
        dropLock();
        inBracket_ = false;
    }
    return st;
}

Status Ntx::takeLock(LockKind kind) {
    // While holdLock_ is on, the lock is taken exclusive whatever kind is asked for, so one held
    // lock serves both read and write brackets; a lock already held is reused.
    if (!holdLock_) return file_.waitLock(lockoff::kIndex, 1, kind);
    if (file_.holds(lockoff::kIndex)) return Status::Ok();
    return file_.waitLock(lockoff::kIndex, 1, LockKind::Exclusive);
}

void Ntx::dropLock() {
    // While holdLock_ is on, the lock outlives the bracket.
    if (!holdLock_) file_.unlock(lockoff::kIndex, 1);
}

bool Ntx::heldSinceLastBracket() const {
    return holdLock_ && !exclusive_ && file_.holds(lockoff::kIndex);
}

Status Ntx::holdLock(bool on) {
    // Turning the hold on takes no lock; the next bracket does. Turning it off outside a bracket
    // commits the changes left pending in uncommitted_, or drops them if the handle is broken, and
    // then lets go of the index byte. Inside a bracket, or on an exclusive handle, only the flag
    // changes.
    holdLock_ = on;
    if (on || inBracket_ || exclusive_) return Status::Ok();
    Status st;
    if (uncommitted_) {
        uncommitted_ = false;
        if (broken_.ok()) {
            st = commit();
        } else {
            dropCache();
            st = broken_;
        }
    }
    file_.unlock(lockoff::kIndex, 1);
    return st;
}

// Writes the changed pages: the counter odd, the pages, the root and free
// pointers, the counter even (see ntx.h).  A failure leaves the handle broken.
Status Ntx::commit() {
    Status st;
    // dirty_ gets an offset each time a page is touched, so duplicates are removed before writing.
    std::sort(dirty_.begin(), dirty_.end());
    dirty_.erase(std::unique(dirty_.begin(), dirty_.end()), dirty_.end());
    // Odd: a change in progress (lock-free readers go to the lock).
    if (!exclusive_ && (version_ & 1) == 0) {
        // An exclusive handle skips the odd step, because no other handle can be reading. A
        // counter already odd is left as it is.
        st = writeHeaderWords(uint16_t(version_ + 1), false);
        if (st) version_ = uint16_t(version_ + 1);
    }
    for (uint32_t off : dirty_) {
        if (!st) break;
        size_t idx = off / kPageSize;
        // Offsets whose page is no longer cached, or no longer dirty, are skipped.
        if (idx >= pages_.size() || !pages_[idx]) continue;
        Page* p = pages_[idx].get();
        if (!p->dirty) continue;
        st = file_.write(off, p->b, kPageSize);
        if (!st) break;
        p->dirty = false;
    }
    dirty_.clear();
    if (st) {
        // The next even value; pointers first, the counter last.
        // (From an odd value, left by an older writer, the next even one.)
        uint16_t next = uint16_t((version_ + 2) & ~1u);
        // For example, 4 becomes 5 before the pages and 6 after them, and a foreign 7 stays odd
        // and then becomes 8. The exclusive handle writes counter, root and free in one 10-byte
        // write at kVersion.
        if (exclusive_) {
            uint8_t h[10];
            bytes::put16(h, next);
            bytes::put32(h + 2, root_);
            bytes::put32(h + 6, free_);
            st = file_.write(kVersion, h, sizeof h);
        } else {
            st = writeHeaderWords(next, true);
        }
        if (st) version_ = next;
    }
    // A failed commit leaves the file partly written, so the handle is marked broken and the cache
    // is dropped with its unwritten pages.
    if (!st) {
        ignore(fail(st), "recorded");
        dropCache();
    }
    return st;
}

Status Ntx::end() {
    if (!inBracket_) return Status::Ok();
    if (lockFree_) {
        // Valid only if no change began or ended meanwhile.
        std::atomic_thread_fence(std::memory_order_acquire);
        uint16_t v;
        uint32_t r, f;
        bool same = peekHeader(&v, &r, &f) && v == version_ && r == root_ && f == free_ &&
                    clock::monotonicSeconds() - peekStart_ < kPeekAge;
        // A mismatch or a slow walk means that pages read in the bracket may mix two states. The
        // cache is dropped, disturbed_ is set, and lastCheck_ 0 makes the next header check count
        // as stale; the bracket still returns Ok.
        if (!same) {
            dropCache();
            disturbed_ = true;
            lastCheck_ = 0;
        }
        inBracket_ = lockFree_ = false;
        return Status::Ok();
    }
    Status st;
    if (!broken_.ok()) {
        // A change stopped half-way: write none of it.
        dropCache();
        st = broken_;
    } else if (writing_ && changed_) {
        // While the lock is held between brackets nobody else can see or
        // change the index: the changes are committed together when it is
        // let go (holdLock(false)).
        if (holdLock_ && !exclusive_)
            uncommitted_ = true;
        else
            st = commit();
    }
    // An exclusive handle never took the index byte.
    if (!exclusive_) dropLock();
    inBracket_ = writing_ = changed_ = false;
    return st;
}

// ---------------------------------------------------------------- pages

Status Ntx::validate(uint32_t off, const uint8_t* b) {
    // The checks run once, when a page is first loaded, so that later slot arithmetic stays inside
    // the page.
    int cnt = bytes::get16(b + kCount);
    if (cnt > max_) return corrupt(hexOff(off) + " holds " + std::to_string(cnt) + " keys, more than " + std::to_string(max_));
    uint16_t slots[ntx::kPageSize / 2];
    for (int i = 0; i <= max_; ++i) {
        slots[i] = bytes::get16(b + kSlots + 2 * i);
        // Every one of the max+1 slots, used or not, must hold a whole item between the slot table
        // and the end of the page.
        if (slots[i] < itemsStart_ || slots[i] + itemSize_ > kPageSize)
            return corrupt(hexOff(off) + ": item slot " + std::to_string(i) + " points outside the page");
    }
    // Once sorted, neighbouring slots at least itemSize_ apart mean that no two items share bytes,
    // so a write through one slot cannot change another item.
    std::sort(slots, slots + max_ + 1);
    for (int i = 1; i <= max_; ++i)
        if (slots[i] - slots[i - 1] < itemSize_) return corrupt(hexOff(off) + ": item slots overlap");
    // Whether the page is a leaf comes from item 0's child pointer, and all cnt+1 items, including
    // the rightmost pointer, must agree.
    bool leaf = bytes::get32(b + bytes::get16(b + kSlots) + kLeft) == 0;
    for (int i = 0; i <= cnt; ++i) {
        uint32_t l = bytes::get32(b + bytes::get16(b + kSlots + 2 * i) + kLeft);
        if ((l == 0) != leaf) return corrupt(hexOff(off) + " mixes leaf and branch items");
        // A child must be page-aligned and must not be the page itself. Longer loops are caught by
        // kMaxDepth and by checkNode.
        if (l != 0 && (l % kPageSize != 0 || l == off))
            return corrupt(hexOff(off) + ": child pointer " + std::to_string(l) + " is invalid");
    }
    return Status::Ok();
}

Status Ntx::page(uint32_t off, Page** out) {
    if (off == 0 || off % kPageSize != 0) return corrupt("page pointer " + std::to_string(off) + " is invalid");
    size_t idx = off / kPageSize;
    // Cached pages are returned with any unwritten changes. Page objects are held by unique_ptr,
    // so a returned pointer survives pages_ growing, until dropCache() or alloc() replaces that
    // entry.
    if (idx < pages_.size() && pages_[idx]) {
        // A cached page marked freed was released earlier, so reaching it through the tree means
        // the tree and the free list overlap.
        if (pages_[idx]->freed) return corrupt(hexOff(off) + " is on the free list but still in the tree");
        *out = pages_[idx].get();
        return Status::Ok();
    }
    // Another station's commit may have grown the file, so the size is asked for again before the
    // page is declared out of range.
    if (off >= fileEnd_) {
        uint64_t sz;
        if (file_.size(&sz)) fileEnd_ = sz;
        if (off >= fileEnd_) return corrupt(hexOff(off) + " lies past the end of the file");
    }
    auto p = std::make_unique<Page>();
    size_t got;
    Status st = file_.read(off, p->b, kPageSize, &got);
    if (!st) return st;
    if (got < size_t(kPageSize)) return corrupt(hexOff(off) + " is cut short");
    st = validate(off, p->b);
    if (!st) return st;
    if (pages_.size() <= idx) pages_.resize(idx + 1);
    pages_[idx] = std::move(p);
    *out = pages_[idx].get();
    return Status::Ok();
}

Status Ntx::alloc(uint32_t* off, Page** out) {
    // Free pages are reused first, most recently released first, since release() pushes onto the
    // head. Otherwise the file grows by one page at fileEnd_, which reaches the disk only at
    // commit.
    auto p = std::make_unique<Page>();
    uint32_t o;
    if (free_ != 0) {
        o = free_;
        size_t idx = o / kPageSize;
        // A head page cached as a live tree page means the free list and the tree overlap.
        if (idx < pages_.size() && pages_[idx] && !pages_[idx]->freed)
            return corrupt("free list points at a page of the tree");
        uint8_t head[4];
        size_t got;
        Status st = file_.read(o, head, 4, &got);
        if (!st) return st;
        if (got < 4) return corrupt("free list points past the end of the file");
        // A page released in this bracket has its next pointer only in the cache, so the cached
        // bytes win over the file's.
        if (idx < pages_.size() && pages_[idx] && pages_[idx]->freed) std::memcpy(head, pages_[idx]->b, 4);
        uint32_t next = bytes::get32(head);
        // The next pointer must be page-aligned, must not point back at the same page, and must
        // lie inside the file.
        if (next % kPageSize != 0 || next == o || next >= fileEnd_)
            return corrupt("free list is damaged");
        free_ = next;
    } else {
        if (!exclusive_ && !sized_) {
            // Another station may have added pages since the size was seen.
            uint64_t sz;
            Status st = file_.size(&sz);
            if (!st) return st;
            if (sz > fileEnd_) fileEnd_ = sz;
            sized_ = true;
        }
        // Pointers are 32-bit, so the file stops growing once it reaches 0xFFFFFC00 bytes.
        if (fileEnd_ >= 0xFFFFFC00u) return Status::NoSpace(path_ + ": index file too large");
        o = uint32_t(fileEnd_);
        fileEnd_ += kPageSize;
    }
    size_t idx = o / kPageSize;
    if (pages_.size() <= idx) pages_.resize(idx + 1);
    // The page comes back dirty and listed in dirty_; split and insert then fill it with
    // writeFresh.
    p->dirty = true;
    pages_[idx] = std::move(p);
    dirty_.push_back(o);
    changed_ = true;
    *off = o;
    *out = pages_[idx].get();
    return Status::Ok();
}

void Ntx::release(uint32_t off, Page* p) {
    // The freed page becomes the new free-list head: it is zeroed, its first four bytes hold the
    // previous head, and freed stops page() from serving it as part of the tree.
    std::memset(p->b, 0, kPageSize);
    bytes::put32(p->b, free_);
    p->freed = true;
    p->dirty = true;
    dirty_.push_back(off);
    free_ = off;
    changed_ = true;
}

int Ntx::n(const uint8_t* b) const { return bytes::get16(b + kCount); }
// Position i is mapped through the slot table to its item, so insertAt and removeAt reorder
// two-byte slots instead of moving items.
const uint8_t* Ntx::item(const uint8_t* b, int i) const { return b + bytes::get16(b + kSlots + 2 * i); }
uint8_t* Ntx::item(uint8_t* b, int i) { return b + bytes::get16(b + kSlots + 2 * i); }
// left(b, n(b)) is the rightmost child pointer, kept in the item just past the last key.
uint32_t Ntx::left(const uint8_t* b, int i) const { return bytes::get32(item(b, i) + kLeft); }
bool Ntx::isLeaf(const uint8_t* b) const { return left(b, 0) == 0; }

// Orders by key bytes, then by record number, so equal keys of different records are distinct
// entries in record order.
int Ntx::cmp(const uint8_t* it, const char* key, uint32_t rec) const {
    int c = std::memcmp(it + kKeyBytes, key, size_t(keySize_));
    if (c != 0) return c;
    uint32_t r = bytes::get32(it + kRecno);
    return r < rec ? -1 : (r > rec ? 1 : 0);
}

// First position whose item is >= (key, rec); n when none.
int Ntx::search(const uint8_t* b, const char* key, uint32_t rec) const {
    // With items (A,5), (B,2), (B,7): searching for (B,3) gives 2, (B,2) gives 1, and (C,0) gives
    // 3.
    int lo = 0, hi = n(b);
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (cmp(item(b, mid), key, rec) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void Ntx::insertAt(Page* p, int i, uint32_t l, uint32_t rec, const char* key) {
    // Requires cnt < max_. The item of slot cnt+1 is unused and takes the new entry, while slots
    // i..cnt move up one, so the rightmost pointer lands at cnt+1, just past the new count. l is
    // the child before the new key; the old item i keeps its own pointer.
    uint8_t* b = p->b;
    int cnt = n(b);
    uint16_t s = bytes::get16(b + kSlots + 2 * (cnt + 1));
    for (int j = cnt + 1; j > i; --j) bytes::put16(b + kSlots + 2 * j, bytes::get16(b + kSlots + 2 * (j - 1)));
    bytes::put16(b + kSlots + 2 * i, s);
    uint8_t* it = b + s;
    bytes::put32(it + kLeft, l);
    bytes::put32(it + kRecno, rec);
    std::memcpy(it + kKeyBytes, key, size_t(keySize_));
    bytes::put16(b + kCount, uint16_t(cnt + 1));
    p->dirty = true;
}

void Ntx::removeAt(Page* p, int i) {
    // Slots after i move down one, carrying the rightmost pointer to cnt-1, and the freed slot is
    // parked at max_. The removed item's child pointer goes with it, so rebalance moves it first
    // with setLeft where it must survive.
    uint8_t* b = p->b;
    int cnt = n(b);
    uint16_t s = bytes::get16(b + kSlots + 2 * i);
    for (int j = i; j < max_; ++j) bytes::put16(b + kSlots + 2 * j, bytes::get16(b + kSlots + 2 * (j + 1)));
    bytes::put16(b + kSlots + 2 * max_, s);
    bytes::put16(b + kCount, uint16_t(cnt - 1));
    p->dirty = true;
}

void Ntx::setLeft(Page* p, int i, uint32_t l) {
    bytes::put32(item(p->b, i) + kLeft, l);
    p->dirty = true;
}

void Ntx::setEntry(Page* p, int i, uint32_t rec, const char* key) {
    uint8_t* it = item(p->b, i);
    bytes::put32(it + kRecno, rec);
    std::memcpy(it + kKeyBytes, key, size_t(keySize_));
    p->dirty = true;
}

// `items` holds `count` items of itemSize_ bytes (left, rec, key).
void Ntx::writeFresh(Page* p, const std::vector<char>& items, int count, uint32_t rightmost) {
    // Rebuilds the page: the slot table returns to identity order, count items are copied in a
    // row, and the rightmost pointer goes in item count. Everything else is zeroed, so no stale
    // item stays behind.
    uint8_t* b = p->b;
    std::memset(b, 0, kPageSize);
    bytes::put16(b + kCount, uint16_t(count));
    for (int j = 0; j <= max_; ++j) bytes::put16(b + kSlots + 2 * j, uint16_t(itemsStart_ + j * itemSize_));
    std::memcpy(b + itemsStart_, items.data(), size_t(count) * size_t(itemSize_));
    bytes::put32(b + itemsStart_ + count * itemSize_ + kLeft, rightmost);
    p->dirty = true;
}

// ---------------------------------------------------------------- reading

Status Ntx::first(Pos* out) {
    // Each non-empty page on the leftmost path overwrites out, so the result is the leaf's first
    // entry. A root that is an empty leaf leaves out->valid false, and kMaxDepth stops a descent
    // whose child pointers loop.
    out->valid = false;
    uint32_t off = root_;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        Page* p;
        Status st = page(off, &p);
        if (!st) return st;
        if (n(p->b) > 0) {
            const uint8_t* it = item(p->b, 0);
            out->valid = true;
            out->rec = bytes::get32(it + kRecno);
            out->key.assign(reinterpret_cast<const char*>(it + kKeyBytes), size_t(keySize_));
        }
        if (isLeaf(p->b)) return Status::Ok();
        off = left(p->b, 0);
    }
    return corrupt("the tree is deeper than " + std::to_string(kMaxDepth) + " levels (a loop)");
}

Status Ntx::last(Pos* out) {
    out->valid = false;
    uint32_t off = root_;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        Page* p;
        Status st = page(off, &p);
        if (!st) return st;
        int cnt = n(p->b);
        if (cnt > 0) {
            const uint8_t* it = item(p->b, cnt - 1);
            out->valid = true;
            out->rec = bytes::get32(it + kRecno);
            out->key.assign(reinterpret_cast<const char*>(it + kKeyBytes), size_t(keySize_));
        }
        if (isLeaf(p->b)) return Status::Ok();
        // Follows the rightmost pointer, at position cnt, down to the last leaf.
        off = left(p->b, cnt);
    }
    return corrupt("the tree is deeper than " + std::to_string(kMaxDepth) + " levels (a loop)");
}

Status Ntx::lowerBound(const char* key, uint32_t rec, Pos* out) {
    // Item i is the smallest entry in its page not below (key, rec), and anything smaller but
    // still not below it lies in the subtree left of it, so each deeper find replaces best. A leaf
    // with i == n keeps the separator found above.
    out->valid = false;
    hintPage_ = 0;
    const uint8_t* best = nullptr;
    uint32_t off = root_;
    for (int depth = 0;; ++depth) {
        if (depth >= kMaxDepth) return corrupt("the tree is deeper than " + std::to_string(kMaxDepth) + " levels (a loop)");
        Page* p;
        Status st = page(off, &p);
        if (!st) return st;
        int i = search(p->b, key, rec);
        if (i < n(p->b)) best = item(p->b, i);
        if (isLeaf(p->b)) {
            if (i < n(p->b)) {
                hintPage_ = off;
                hintSlot_ = i;
            }
            break;
        }
        // An equal entry on a branch page is itself the answer. Only a hit in a leaf sets the hint
        // that after() uses.
        if (i < n(p->b) && cmp(item(p->b, i), key, rec) == 0) break;  // exact hit
        off = left(p->b, i);
    }
    if (best) {
        out->valid = true;
        out->rec = bytes::get32(best + kRecno);
        out->key.assign(reinterpret_cast<const char*>(best + kKeyBytes), size_t(keySize_));
    }
    return Status::Ok();
}

Status Ntx::after(const char* key, uint32_t rec, Pos* out) {
    // The entry stepped from is, as a rule, the one the last look-up found in
    // a leaf (cached, so as current as any page of this bracket): when it is
    // still there and not the leaf's last, its successor is the next item.
    const size_t idx = hintPage_ / kPageSize;
    if (hintPage_ != 0 && idx < pages_.size() && pages_[idx] && !pages_[idx]->freed) {
        const uint8_t* b = pages_[idx]->b;
        if (isLeaf(b) && hintSlot_ + 1 < n(b) && cmp(item(b, hintSlot_), key, rec) == 0) {
            const uint8_t* it = item(b, ++hintSlot_);
            out->valid = true;
            out->rec = bytes::get32(it + kRecno);
            out->key.assign(reinterpret_cast<const char*>(it + kKeyBytes), size_t(keySize_));
            return Status::Ok();
        }
    }
    // Otherwise the successor is the first entry at or after (key, rec + 1), which also sets a
    // fresh hint.
    return lowerBound(key, rec + 1, out);
}

Status Ntx::before(const char* key, uint32_t rec, Pos* out) {
    // Mirrors lowerBound: item i-1 is the largest entry below (key, rec) in each page. The subtree
    // at left(i) holds only entries above it that are still below the target, so deeper finds
    // replace best.
    out->valid = false;
    const uint8_t* best = nullptr;
    uint32_t off = root_;
    for (int depth = 0;; ++depth) {
        if (depth >= kMaxDepth) return corrupt("the tree is deeper than " + std::to_string(kMaxDepth) + " levels (a loop)");
        Page* p;
        Status st = page(off, &p);
        if (!st) return st;
        int i = search(p->b, key, rec);
        if (i > 0) best = item(p->b, i - 1);
        if (isLeaf(p->b)) break;
        off = left(p->b, i);
    }
    if (best) {
        out->valid = true;
        out->rec = bytes::get32(best + kRecno);
        out->key.assign(reinterpret_cast<const char*>(best + kKeyBytes), size_t(keySize_));
    }
    return Status::Ok();
}

// ---------------------------------------------------------------- changes

Status Ntx::split(Page* p, int i, uint32_t l, uint32_t rec, const char* key, uint32_t* upLeft,
                  std::vector<char>* up) {
    // The page's max keys plus the new one, in order, then the rightmost pointer.
    const int total = max_ + 1;
    const size_t is = size_t(itemSize_);
    std::vector<char> all(size_t(total) * is);
    for (int j = 0, k = 0; j < total; ++j) {
        char* dst = all.data() + size_t(j) * is;
        if (j == i) {
            bytes::put32(dst + kLeft, l);
            bytes::put32(dst + kRecno, rec);
            std::memcpy(dst + kKeyBytes, key, size_t(keySize_));
        } else {
            std::memcpy(dst, item(p->b, k++), is);
        }
    }
    // split runs only on a full page, so max_ is both the count and the position of the rightmost
    // pointer.
    uint32_t rightmost = left(p->b, max_);
    // For example, max 4 gives total 5 and m 2: the new page takes items 0 and 1, item 2 goes up,
    // and p keeps items 3 and 4.
    int m = total / 2;
    uint32_t lOff;
    Page* lp;
    Status st = alloc(&lOff, &lp);
    if (!st) return st;
    std::vector<char> leftItems(all.begin(), all.begin() + long(size_t(m) * is));
    // The new lower page's rightmost pointer is the separator's own child, the subtree between
    // item m-1 and item m.
    uint32_t leftRightmost = bytes::get32(all.data() + size_t(m) * is + kLeft);
    writeFresh(lp, leftItems, m, leftRightmost);
    std::vector<char> rightItems(all.begin() + long(size_t(m + 1) * is), all.end());
    // p keeps its offset, so the parent's existing pointer to it still leads to the upper half;
    // only the lower page needs a new parent item.
    writeFresh(p, rightItems, total - m - 1, rightmost);
    // up holds the whole separator item. insert takes its record and key, and uses upLeft as its
    // child.
    up->assign(all.begin() + long(size_t(m) * is), all.begin() + long(size_t(m + 1) * is));
    *upLeft = lOff;
    return Status::Ok();
}

Status Ntx::insert(const char* key, uint32_t rec) {
    if (!writing_) return Status::Invalid(path_ + ": insert outside a write bracket");
    // In a unique index, an existing entry with the same key makes the insert do nothing, whatever
    // its record; lowerBound with record 0 lands on the first entry of that key.
    if (unique_) {
        Pos pos;
        Status st = lowerBound(key, 0, &pos);
        if (!st) return st;
        if (pos.valid && std::memcmp(pos.key.data(), key, size_t(keySize_)) == 0) return Status::Ok();
    }
    // Records the page and the position taken at each level, from the root down to the leaf.
    Step path[kMaxDepth];
    int depth = 0;
    uint32_t off = root_;
    for (;;) {
        if (depth >= kMaxDepth) return corrupt("the tree is deeper than " + std::to_string(kMaxDepth) + " levels (a loop)");
        Page* p;
        Status st = page(off, &p);
        if (!st) return st;
        int i = search(p->b, key, rec);
        // An entry with the same key and record already present likewise makes the insert do
        // nothing.
        if (i < n(p->b) && cmp(item(p->b, i), key, rec) == 0) return Status::Ok();  // already there
        path[depth++] = {off, i};
        if (isLeaf(p->b)) break;
        off = left(p->b, i);
    }
    // Nothing has been modified before this point. From here on a failure may leave pages
    // half-changed, so errors go through fail() and break the handle.
    changed_ = true;
    // carry is the entry to place at the current level: first the new key with a null child, then
    // each split's separator with the new lower page as its child.
    uint32_t carryLeft = 0, carryRec = rec;
    std::vector<char> carry(key, key + keySize_), up;
    for (int level = depth - 1; level >= 0; --level) {
        Page* p;
        Status st = page(path[level].off, &p);
        if (!st) return fail(st);
        dirty_.push_back(path[level].off);
        if (n(p->b) < max_) {
            insertAt(p, path[level].i, carryLeft, carryRec, carry.data());
            return Status::Ok();
        }
        uint32_t upLeft;
        st = split(p, path[level].i, carryLeft, carryRec, carry.data(), &upLeft, &up);
        if (!st) return fail(st);
        carryLeft = upLeft;
        carryRec = bytes::get32(up.data() + kRecno);
        carry.assign(up.begin() + kKeyBytes, up.end());
    }
    // The root split: a new root with the middle key.
    uint32_t rOff;
    Page* r;
    Status st = alloc(&rOff, &r);
    if (!st) return fail(st);
    std::vector<char> one(static_cast<size_t>(itemSize_));
    bytes::put32(one.data() + kLeft, carryLeft);
    bytes::put32(one.data() + kRecno, carryRec);
    std::memcpy(one.data() + kKeyBytes, carry.data(), size_t(keySize_));
    // The old root now holds the upper half and becomes the rightmost child, while the new lower
    // page is the child before the only key.
    writeFresh(r, one, 1, root_);
    root_ = rOff;
    return Status::Ok();
}

Status Ntx::remove(const char* key, uint32_t rec, bool* removed) {
    if (removed) *removed = false;
    if (!writing_) return Status::Invalid(path_ + ": remove outside a write bracket");
    std::vector<Step> path;
    uint32_t off = root_;
    int foundAt = -1;
    // The descent stops at the first page that holds the exact (key, record). A leaf without it
    // returns Ok with *removed false.
    for (;;) {
        if (path.size() >= size_t(kMaxDepth)) return corrupt("the tree is deeper than " + std::to_string(kMaxDepth) + " levels (a loop)");
        Page* p;
        Status st = page(off, &p);
        if (!st) return st;
        int i = search(p->b, key, rec);
        path.push_back({off, i});
        if (i < n(p->b) && cmp(item(p->b, i), key, rec) == 0) {
            foundAt = int(path.size()) - 1;
            break;
        }
        if (isLeaf(p->b)) return Status::Ok();  // not in the index
        off = left(p->b, i);
    }
    // As in insert, a failure after this point breaks the handle.
    changed_ = true;
    Page* hit;
    Status st = page(path[size_t(foundAt)].off, &hit);
    if (!st) return fail(st);
    int hi = path[size_t(foundAt)].i;
    dirty_.push_back(path[size_t(foundAt)].off);
    if (isLeaf(hit->b)) {
        removeAt(hit, hi);
    } else {
        // Replace it with its predecessor, the last key of the rightmost leaf
        // of its left subtree, and remove that one from its leaf.
        uint32_t o = left(hit->b, hi);
        Page* q;
        for (;;) {
            if (path.size() >= size_t(kMaxDepth)) return fail(corrupt("the tree is deeper than " + std::to_string(kMaxDepth) + " levels (a loop)"));
            st = page(o, &q);
            if (!st) return fail(st);
            int cnt = n(q->b);
            if (isLeaf(q->b)) {
                if (cnt == 0) return fail(corrupt(hexOff(o) + " is an empty leaf"));
                // The leaf step's position is its last key, the predecessor being removed.
                path.push_back({o, cnt - 1});
                break;
            }
            // Branch steps record position cnt, the rightmost pointer, so rebalance knows which
            // child of each page was followed.
            path.push_back({o, cnt});
            o = left(q->b, cnt);
        }
        // q is still cached, so pred points into its page while setEntry copies the record and
        // key.
        const uint8_t* pred = item(q->b, n(q->b) - 1);
        setEntry(hit, hi, bytes::get32(pred + kRecno), reinterpret_cast<const char*>(pred + kKeyBytes));
        dirty_.push_back(path.back().off);
        removeAt(q, n(q->b) - 1);
    }
    st = rebalance(path);
    if (!st) return fail(st);
    if (removed) *removed = true;
    return Status::Ok();
}

Status Ntx::rebalance(std::vector<Step>& path) {
    const size_t is = size_t(itemSize_);
    // Walks up from the deepest page, where path[level-1].i is the position of path[level] in its
    // parent. It stops at the first page that still holds half_ keys; level 0, the root, is
    // handled after the loop.
    for (size_t level = path.size() - 1; level >= 1; --level) {
        Page* x;
        Status st = page(path[level].off, &x);
        if (!st) return st;
        int nx = n(x->b);
        if (nx >= half_) return Status::Ok();
        Page* par;
        st = page(path[level - 1].off, &par);
        if (!st) return st;
        int c = path[level - 1].i;
        int np = n(par->b);
        // Both pages may change, so both are listed for commit; commit() removes the duplicates.
        dirty_.push_back(path[level].off);
        dirty_.push_back(path[level - 1].off);
        Page *lp = nullptr, *rp = nullptr;
        uint32_t lOff = 0, rOff = 0;
        if (c > 0) {
            lOff = left(par->b, c - 1);
            st = page(lOff, &lp);
            if (!st) return st;
            // The separator comes down as x's first key, taking the left sibling's rightmost child
            // as its own. The sibling's last key replaces the separator, and its child pointer
            // becomes the sibling's new rightmost before removeAt drops that item.
            if (n(lp->b) > half_) {  // borrow the left sibling's last key
                int nl = n(lp->b);
                const uint8_t* sep = item(par->b, c - 1);
                insertAt(x, 0, left(lp->b, nl), bytes::get32(sep + kRecno),
                         reinterpret_cast<const char*>(sep + kKeyBytes));
                const uint8_t* lastL = item(lp->b, nl - 1);
                setEntry(par, c - 1, bytes::get32(lastL + kRecno), reinterpret_cast<const char*>(lastL + kKeyBytes));
                setLeft(lp, nl, left(lp->b, nl - 1));
                removeAt(lp, nl - 1);
                dirty_.push_back(lOff);
                return Status::Ok();
            }
        }
        if (c < np) {
            rOff = left(par->b, c + 1);
            st = page(rOff, &rp);
            if (!st) return st;
            // The separator is appended to x with x's old rightmost child, and the right sibling's
            // first child becomes x's new rightmost. The sibling's first key replaces the
            // separator, and removeAt drops it together with the pointer now owned by x.
            if (n(rp->b) > half_) {  // borrow the right sibling's first key
                const uint8_t* sep = item(par->b, c);
                insertAt(x, nx, left(x->b, nx), bytes::get32(sep + kRecno),
                         reinterpret_cast<const char*>(sep + kKeyBytes));
                setLeft(x, nx + 1, left(rp->b, 0));
                const uint8_t* firstR = item(rp->b, 0);
                setEntry(par, c, bytes::get32(firstR + kRecno), reinterpret_cast<const char*>(firstR + kKeyBytes));
                removeAt(rp, 0);
                dirty_.push_back(rOff);
                return Status::Ok();
            }
        }
        // Merge with a sibling: left page + separator + right page.
        int sepIdx;
        Page *a, *bpg;
        uint32_t aOff, bOff;
        // The left sibling is used when there is one; lp is loaded only when c > 0.
        if (lp) {
            a = lp; aOff = lOff; bpg = x; bOff = path[level].off; sepIdx = c - 1;
        } else if (rp) {
            a = x; aOff = path[level].off; bpg = rp; bOff = rOff; sepIdx = c;
        } else {
            return corrupt(hexOff(path[level - 1].off) + " has a single child");
        }
        int na = n(a->b), nb = n(bpg->b);
        // A merge needs room for both pages and the separator: with max 4 and half 2, an x of 1
        // key and a sibling of 2 make 4 items.
        if (na + nb + 1 > max_) return corrupt(hexOff(aOff) + ": siblings too full to merge");
        std::vector<char> items(size_t(na + nb + 1) * is);
        char* w = items.data();
        for (int j = 0; j < na; ++j, w += is) std::memcpy(w, item(a->b, j), is);
        std::memcpy(w, item(par->b, sepIdx), is);
        // The separator comes down between the halves, taking a's rightmost child as its own.
        bytes::put32(w + kLeft, left(a->b, na));
        w += is;
        for (int j = 0; j < nb; ++j, w += is) std::memcpy(w, item(bpg->b, j), is);
        uint32_t rightmost = left(bpg->b, nb);
        writeFresh(a, items, na + nb + 1, rightmost);
        dirty_.push_back(aOff);
        // The parent pointer after the separator now leads to the merged page, and the separator,
        // whose child was aOff, is removed. The parent lost a key, so the loop checks it next.
        setLeft(par, sepIdx + 1, aOff);
        removeAt(par, sepIdx);
        release(bOff, bpg);
    }
    // The root: an interior root left without keys gives way to its only child.
    Page* r;
    Status st = page(root_, &r);
    if (!st) return st;
    // The root may keep fewer than half_ keys, but an interior root left with none is replaced by
    // its only child.
    if (n(r->b) == 0 && !isLeaf(r->b)) {
        uint32_t old = root_;
        root_ = left(r->b, 0);
        release(old, r);
    }
    return Status::Ok();
}

// ---------------------------------------------------------------- whole tree

Status Ntx::walkNode(uint32_t off, int depth, const std::function<bool(const char*, uint32_t)>& fn,
                     bool* stop) {
    // Visits entries in order, child i before key i. stop is shared through the recursion, so a
    // callback that returns false ends the whole walk, not only this page.
    if (depth >= kMaxDepth) return corrupt("the tree is deeper than " + std::to_string(kMaxDepth) + " levels (a loop)");
    Page* p;
    Status st = page(off, &p);
    if (!st) return st;
    // Copy: deeper loads may not move this page, but keep it simple and safe.
    uint8_t b[kPageSize];
    std::memcpy(b, p->b, kPageSize);
    int cnt = n(b);
    bool leaf = isLeaf(b);
    for (int i = 0; i <= cnt && !*stop; ++i) {
        if (!leaf) {
            st = walkNode(left(b, i), depth + 1, fn, stop);
            if (!st) return st;
        }
        if (i < cnt && !*stop) {
            const uint8_t* it = item(b, i);
            if (!fn(reinterpret_cast<const char*>(it + kKeyBytes), bytes::get32(it + kRecno))) *stop = true;
        }
    }
    return Status::Ok();
}

Status Ntx::walk(const std::function<bool(const char* key, uint32_t rec)>& fn) {
    // Opens its own read bracket when none is open and ends it afterwards. An error from end() is
    // returned only when the walk itself succeeded.
    bool own = !inBracket_;
    if (own) {
        Status st = beginRead();
        if (!st) return st;
    }
    bool stop = false;
    Status st = walkNode(root_, 0, fn, &stop);
    if (own) {
        Status e = end();
        if (st) st = e;
    }
    return st;

}

Status Ntx::checkNode(uint32_t off, int depth, bool isRoot, int* leafDepth, std::vector<uint8_t>& seen,
                      std::string& prev, uint32_t& prevRec, bool& havePrev, CheckResult* r) {
    if (depth >= kMaxDepth) return corrupt("the tree is deeper than " + std::to_string(kMaxDepth) + " levels (a loop)");
    size_t idx = off / kPageSize;
    // seen marks every page index visited, so a page reached through two pointers, or through a
    // loop, is reported before it is loaded again.
    if (idx < seen.size() && seen[idx]) return corrupt(hexOff(off) + " is reached twice");
    Page* p;
    Status st = page(off, &p);
    if (!st) return st;
    if (seen.size() <= idx) seen.resize(idx + 1, 0);
    seen[idx] = 1;
    r->pages++;
    uint8_t b[kPageSize];
    std::memcpy(b, p->b, kPageSize);
    int cnt = n(b);
    bool leaf = isLeaf(b);
    // Non-root pages must keep half_ keys, as rebalance maintains. The root may hold fewer, but an
    // interior root with none is collapsed by rebalance.
    if (!isRoot && cnt < half_)
        return corrupt(hexOff(off) + " holds " + std::to_string(cnt) + " keys, fewer than " + std::to_string(half_));
    if (isRoot && cnt == 0 && !leaf) return corrupt("the root has no keys but has a child");
    if (leaf) {
        // The first leaf reached sets the depth that every other leaf must match.
        if (*leafDepth < 0) *leafDepth = depth;
        if (*leafDepth != depth) return corrupt(hexOff(off) + ": leaves at different depths");
    }
    for (int i = 0; i <= cnt; ++i) {
        if (!leaf) {
            st = checkNode(left(b, i), depth + 1, false, leafDepth, seen, prev, prevRec, havePrev, r);
            if (!st) return st;
        }
        if (i < cnt) {
            const uint8_t* it = item(b, i);
            const char* k = reinterpret_cast<const char*>(it + kKeyBytes);
            uint32_t rec = bytes::get32(it + kRecno);
            // prev carries the last entry seen across the whole in-order walk. Each entry must be
            // greater than it by (key, record), and in a unique index the keys themselves must
            // differ.
            if (havePrev) {
                int c = std::memcmp(prev.data(), k, size_t(keySize_));
                if (c > 0 || (c == 0 && (unique_ || prevRec >= rec)))
                    return corrupt(hexOff(off) + ": keys out of order at record " + std::to_string(rec));
            }
            prev.assign(k, size_t(keySize_));
            prevRec = rec;
            havePrev = true;
            r->keys++;
        }
    }
    return Status::Ok();
}

Status Ntx::check(CheckResult* out) {
    *out = CheckResult{};
    bool own = !inBracket_;
    if (own) {
        Status st = beginRead();
        if (!st) return st;
    }
    std::vector<uint8_t> seen;
    std::string prev;
    uint32_t prevRec = 0;
    bool havePrev = false;
    int leafDepth = -1;
    Status st = checkNode(root_, 0, true, &leafDepth, seen, prev, prevRec, havePrev, out);
    // depth counts levels: a tree that is a single leaf gives leafDepth 0 and depth 1.
    out->depth = leafDepth + 1;
    // The free chain: in range, no loop, no page of the tree.
    if (st) {
        uint32_t f = free_;
        size_t guard = 0;
        while (f != 0 && st) {
            size_t idx = f / kPageSize;
            if (f % kPageSize != 0 || f >= fileEnd_) {
                st = corrupt("free list points outside the file");
                break;
            }
            if (idx < seen.size() && seen[idx]) {
                st = corrupt(hexOff(f) + " is both free and in the tree");
                break;
            }
            // guard bounds the hops by the number of pages in the file.
            if (++guard > fileEnd_ / kPageSize) {
                st = corrupt("free list has a loop");
                break;
            }
            if (seen.size() <= idx) seen.resize(idx + 1, 0);
            seen[idx] = 1;
            uint8_t head[4];
            size_t got;
            // A page released in this bracket has its link only in the cache, since it has not
            // been committed yet.
            if (idx < pages_.size() && pages_[idx] && pages_[idx]->freed) {
                std::memcpy(head, pages_[idx]->b, 4);
            } else {
                st = file_.read(f, head, 4, &got);
                if (!st) break;
            }
            out->freePages++;
            f = bytes::get32(head);
        }
    }
    if (own) {
        Status e = end();
        if (st) st = e;
    }
    return st;
}

}  // namespace st
