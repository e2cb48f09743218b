// NTX index files: a B-tree of fixed-size keys in 1024-byte pages.
//
// File: a sequence of 1024-byte pages; page 0 is the header.  Every pointer is
// an absolute byte offset (page number * 1024), 0 meaning none.
//
// Header page (offsets):
//     0  2  signature: 6 (3 from older writers, same layout)
//     2  2  version counter, +1 (mod 65536) on every committed change
//     4  4  offset of the root page
//     8  4  offset of the first free page (chain through bytes 0-3), 0 = none
//    12  2  item size = key size + 8
//    14  2  key size
//    16  2  decimals of a numeric key (0 here)
//    18  2  max keys per page = floor(1022 / (key size + 10)) - 1
//    20  2  half page = max / 2, the least fill of a page other than the root
//    22 256 key expression, NUL terminated
//   278  1  unique flag
//   279..1023 zeros (anything else marks an index of a later dialect)
//
// Index page:
//     0  2               n = keys in the page
//     2  2*(max+1)       slot[0..max]: offset within the page of each item, in
//                        key order; slot[n] is the item whose left pointer is
//                        the rightmost child (a spare in a leaf); slots past n
//                        point at free item storage
//     2+2*(max+1) ...    item storage, (max+1) items
// Item: 0 4 left child offset (0 in a leaf), 4 4 record number, 8 key bytes.
//
// The tree keeps data in every node (not a B+ tree): an interior item is a
// real key, and its left child holds the keys that sort before it.  Keys
// compare as unsigned bytes, duplicates by ascending record number, so every
// entry (key, recno) is distinct and the tree is ordered by that pair.
// Inserting and removing keys in a page permutes the slot array; a full page
// splits around its middle key, which moves up; a page that falls below half
// borrows from a sibling or merges with it; emptied pages go onto the free
// chain and are reused before the file grows.
//
// Sharing: all access runs inside a bracket (beginRead/beginWrite ... end).
// On a shared index a write bracket holds the index lock (see
// platform/lock.h), re-reads the header, and drops every cached page when the
// version, root or free chain changed (or the last look is over 20 ms old,
// as the 16-bit counter may have come round).  end() of a write commits in
// this order, so that the counter works as a sequence lock:
//   1. the counter becomes odd ("change in progress": +1 when it was even);
//   2. the changed pages are written;
//   3. root and free-chain pointers are written;
//   4. the counter becomes the next even value (+2 in all from an even one).
// The counter thus still grows with every committed change.  Readers never
// see an odd value under the index lock from a writer of this program; one
// seen there was left by a writer killed mid-commit or by another program
// that just adds 1, and that handle then reads under the lock only (such a
// writer gives lock-free readers nothing to check against).  On a local file
// system the header page is mapped (shared, read/write when writable), so
// the counter and pointers are read and written with single aligned loads
// and stores and cost no system call; elsewhere they are read and written
// with pread/pwrite under the lock.
//
// A read bracket asked for lock-free (beginRead(true)) on a mapped header
// takes no lock: it notes the counter (it must be even), walks the cached
// pages (pages it lacks are read through the file's view, see lock.h), and
// end() checks that the counter and pointers are unchanged and the walk took
// under 10 ms.  If not, disturbed() is true, the cache is dropped and the
// caller repeats the work in a locked bracket (beginRead(false)), which is
// how every read worked before and how it still works on network drives.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "platform/lock.h"
#include "store/table.h"

namespace st {

namespace ntx {
constexpr int kPageSize = 1024;
// Header page.
constexpr int kSignature = 0;
constexpr int kVersion = 2;
constexpr int kRoot = 4;
constexpr int kFree = 8;
constexpr int kItemSize = 12;
constexpr int kKeySize = 14;
constexpr int kDecimals = 16;
constexpr int kMaxKeys = 18;
constexpr int kHalf = 20;
constexpr int kExpr = 22;
constexpr int kExprSize = 256;
constexpr int kUnique = 278;
constexpr int kReserved = 279;
// Index page.
constexpr int kCount = 0;
constexpr int kSlots = 2;
// Item.
constexpr int kLeft = 0;
constexpr int kRecno = 4;
constexpr int kKeyBytes = 8;

constexpr uint16_t kSignatureStandard = 6;
constexpr uint16_t kSignatureOld = 3;
// A deeper descent than this means the tree has a loop.
constexpr int kMaxDepth = 40;

inline int maxKeysFor(int keySize) { return 1022 / (keySize + 10) - 1; }
}  // namespace ntx

class Ntx {
public:
    struct Pos {
        bool valid = false;
        uint32_t rec = 0;
        std::string key;
    };
    struct CheckResult {
        size_t keys = 0;
        size_t pages = 0;
        size_t freePages = 0;
        int depth = 0;
    };

    // Writes a new index file from `n` entries of `keySize` key bytes followed
    // by a 4-byte native record number (sorted here; `entries` is reordered).
    // The file is written beside `path` and renamed over it; Busy when an
    // existing `path` is open by anyone.
    static Status build(const std::string& path, const std::string& expr, int keySize,
                        bool unique, std::vector<char>& entries, size_t n);

    // Opens and validates the header and the root page.  Corrupt (with the
    // file name) when damaged or of another dialect; Busy on a mode conflict.
    static Status open(const std::string& path, OpenMode mode, std::unique_ptr<Ntx>* out);

    ~Ntx();
    const std::string& path() const { return path_; }
    const std::string& expr() const { return expr_; }
    int keySize() const { return keySize_; }
    bool unique() const { return unique_; }
    int maxKeys() const { return max_; }
    int half() const { return half_; }
    uint16_t version() const { return version_; }
    uint32_t root() const { return root_; }
    uint32_t freeHead() const { return free_; }
    // The first failure that left the file in doubt (an interrupted write);
    // every later access returns it.
    const Status& broken() const { return broken_; }

    Status beginRead(bool lockFree = false);
    Status beginWrite();
    Status end();
    // While held, the index lock a bracket takes stays taken after it (taken
    // exclusive, so that reads and writes alike find it held; a read asked
    // for lock-free takes it too): a pass that reads or changes the index
    // many times in a row pays for the lock once, and its
    // changes are committed together, in the order above, when the lock is
    // let go (false), which reports a failed commit.  Until then other
    // stations see the index as it was (those that read under the lock
    // wait).  No bracket may be open when it is let go.
    Status holdLock(bool on);
    // After end() of a lock-free read: the index changed meanwhile, so what
    // the bracket found does not count; repeat it with beginRead(false).
    bool disturbed() const { return disturbed_; }
    bool lockFreeBracket() const { return lockFree_; }

    // Inside a bracket.  `key` has keySize() bytes.
    Status first(Pos* out);
    Status last(Pos* out);
    Status lowerBound(const char* key, uint32_t rec, Pos* out);  // first >= (key, rec)
    Status after(const char* key, uint32_t rec, Pos* out);       // first > (key, rec): a step
    Status before(const char* key, uint32_t rec, Pos* out);      // last < (key, rec)
    Status insert(const char* key, uint32_t rec);
    Status remove(const char* key, uint32_t rec, bool* removed = nullptr);

    // Whole-tree operations with their own read bracket.  check() verifies
    // every invariant (fill, equal leaf depth, order, no page reached twice)
    // and shows every entry, in order, to `visit` when given: the first
    // failure it answers ends the check with that answer.
    using Visit = std::function<Status(const char* key, uint32_t rec)>;
    Status walk(const std::function<bool(const char* key, uint32_t rec)>& fn);
    Status check(CheckResult* out, const Visit& visit = {});

private:
    struct Page {
        uint8_t b[ntx::kPageSize];
        bool dirty = false;
        bool freed = false;
    };
    struct Step {
        uint32_t off;
        int i;
    };

    Ntx() = default;
    Status readHeader(bool initial);
    bool peekHeader(uint16_t* v, uint32_t* root, uint32_t* free);
    Status writeHeaderWords(uint16_t version, bool pointers);
    Status page(uint32_t off, Page** out);
    Status validate(uint32_t off, const uint8_t* b);
    Status alloc(uint32_t* off, Page** out);
    void release(uint32_t off, Page* p);
    void dropCache();
    Status corrupt(const std::string& what) const;
    Status fail(Status st);

    // Page primitives.
    int n(const uint8_t* b) const;
    const uint8_t* item(const uint8_t* b, int i) const;
    uint8_t* item(uint8_t* b, int i);
    uint32_t left(const uint8_t* b, int i) const;
    bool isLeaf(const uint8_t* b) const;
    int search(const uint8_t* b, const char* key, uint32_t rec) const;
    int cmp(const uint8_t* it, const char* key, uint32_t rec) const;
    void insertAt(Page* p, int i, uint32_t left, uint32_t rec, const char* key);
    void removeAt(Page* p, int i);
    void setLeft(Page* p, int i, uint32_t left);
    void setEntry(Page* p, int i, uint32_t rec, const char* key);
    void writeFresh(Page* p, const std::vector<char>& items, int count, uint32_t rightmost);
    Status split(Page* p, int i, uint32_t left, uint32_t rec, const char* key, uint32_t* upLeft,
                 std::vector<char>* up);
    Status rebalance(std::vector<Step>& path);
    Status checkNode(uint32_t off, int depth, bool isRoot, int* leafDepth, std::vector<uint8_t>& seen,
                     std::string& prev, uint32_t& prevRec, bool& havePrev, CheckResult* r, const Visit& visit);
    Status walkNode(uint32_t off, int depth, const std::function<bool(const char*, uint32_t)>& fn,
                    bool* stop);

    std::string path_;
    LockedFile file_;
    bool exclusive_ = false;
    std::string expr_;
    int keySize_ = 0, itemSize_ = 0, max_ = 0, half_ = 0;
    int itemsStart_ = 0;
    bool unique_ = false;
    uint16_t signature_ = ntx::kSignatureStandard;
    uint16_t version_ = 0;
    uint32_t root_ = 0, free_ = 0;
    uint64_t fileEnd_ = 0;
    double lastCheck_ = 0;  // when the header was last compared (shared)
    double peekStart_ = 0;  // start of the lock-free bracket
    uint8_t* hdrMap_ = nullptr;  // shared mapping of the header page (local files)
    bool hdrWritable_ = false;
    bool inBracket_ = false, writing_ = false, changed_ = false;
    Status commit();
    bool heldSinceLastBracket() const;
    Status takeLock(LockKind kind);  // the index lock for a locked bracket
    void dropLock();                  // ... and its release after it
    bool holdLock_ = false;     // holdLock(true)
    // Where the last lowerBound found its entry in a leaf (0: not in a
    // leaf), for after(): a step to the next entry without a descent.
    uint32_t hintPage_ = 0;
    int hintSlot_ = 0;
    bool uncommitted_ = false;  // changes of held brackets not yet written
    bool lockFree_ = false, disturbed_ = false;
    bool sized_ = false;  // the file's size was asked in this write bracket
    bool foreignWriter_ = false;  // an odd counter was seen under the lock
    Status broken_;
    std::vector<std::unique_ptr<Page>> pages_;
    std::vector<uint32_t> dirty_;
};

}  // namespace st
