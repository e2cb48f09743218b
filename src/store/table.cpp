// One dBASE III table with its NTX indexes: opening and locking, navigation
// with deleted records hidden, the current record and its write-back, index
// upkeep.
//
// Caching under sharing:
// - the record count is re-read from the header whenever navigation reaches
//   the end, on goTop/goBottom, on go() past the known end and under the
//   append lock;
// - a record is re-read after it is locked, on refresh(), and whenever a
//   seek, go() or backward skip lands on it; reads ahead serve only forward
//   skips in physical order, and are trusted for a short while only on a
//   shared table, always on an exclusive one, which nobody else writes;
// - index pages are cached by each Ntx and dropped when another station
//   changed the index (see ntx.h);
// - on a shared table on a local disk, records, the count and index pages
//   are read through read-only views of the files (see platform/lock.h), and
//   index look-ups run first without the index lock, checked afterwards with
//   the index's version counter and repeated under the lock when another
//   station changed the index meanwhile (indexRead).
#include "store/table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/fileio.h"
#include "platform/lock.h"
#include "text/bytes.h"
#include "store/dbf_format.h"
#include "store/keyexpr.h"
#include "store/ntx.h"

namespace st {

namespace {

constexpr size_t kChunkBytes = 64 * 1024;
constexpr double kSharedReadAheadSeconds = 1.0;

Status ioError(const std::string& path, const char* what, int e) {
    if (e == ENOSPC) return Status::NoSpace(path + ": disk full");
    return Status::Io(path + ": " + what + ": " + std::strerror(e));
}

}  // namespace

struct Table::Impl {
    struct Index {
        std::unique_ptr<Ntx> ntx;
        KeyExpr expr;
    };

    std::string path;
    LockedFile file;
    bool exclusive = false;
    bool isOpen = false;
    dbf::Header hdr;
    std::vector<FieldDef> defs;
    // Compact copy of the layout for the field accessors.
    struct FieldInfo {
        int offset, width, decimals;
        char type;
    };
    std::vector<FieldInfo> info;
    // Field names (upper case, at most 10 bytes, packed into two words) in
    // an open-addressing table: name look-ups are on every field access.
    struct NameSlot {
        uint64_t a = 0, b = 0;
        int index = -1;
    };
    static constexpr size_t kNameSlots = 512;
    std::vector<NameSlot> names = std::vector<NameSlot>(kNameSlots);

    static bool packName(std::string_view name, uint64_t* a, uint64_t* b) {
        size_t s = 0, e = name.size();
        if (e == 0 || e > 10 || name[0] == ' ' || name[e - 1] == ' ') {
            while (s < e && name[s] == ' ') ++s;
            while (e > s && name[e - 1] == ' ') --e;
            if (e == s || e - s > 10) return false;
        }
        unsigned char buf[16] = {0};
        std::memcpy(buf, name.data() + s, e - s);
        uint64_t w[2];
        std::memcpy(w, buf, 16);
        for (uint64_t& x : w) {
            // Lower-case ASCII letters to upper case, eight at a time.
            const uint64_t hi = 0x8080808080808080ull, ones = 0x0101010101010101ull;
            uint64_t ge_a = (x | hi) - ones * 'a';          // high bit: byte >= 'a'
            uint64_t gt_z = (x | hi) - ones * ('z' + 1);    // high bit: byte > 'z'
            uint64_t lower = ge_a & ~gt_z & ~x & hi;         // ASCII bytes in a..z
            x -= lower >> 2;                                 // minus 0x20
        }
        *a = w[0];
        *b = w[1];
        return true;
    }
    static size_t nameHash(uint64_t a, uint64_t b) {
        return size_t(((a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full)) >> 55) & (kNameSlots - 1);
    }
    void addName(std::string_view name, int index) {
        uint64_t a, b;
        if (!packName(name, &a, &b)) return;
        for (size_t h = nameHash(a, b);; h = (h + 1) & (kNameSlots - 1))
            if (names[h].index < 0) {
                names[h] = {a, b, index};
                return;
            }
    }
    int lookup(std::string_view name) const {
        uint64_t a, b;
        if (!packName(name, &a, &b)) return -1;
        for (size_t h = nameHash(a, b);; h = (h + 1) & (kNameSlots - 1)) {
            const NameSlot& n = names[h];
            if (n.index < 0) return -1;
            if (n.a == a && n.b == b) return n.index;
        }
    }
    uint32_t count = 0;
    Date lastDate;

    // Position and the current record.
    uint32_t recno = 1;
    bool atEof = true, atBof = true, wasFound = false;
    std::string rec, blank, orig;
    // The current record's bytes: rec, or the record in the mapping of an
    // exclusive table until it is written to (own()).
    const char* cur = nullptr;
    void own() {
        if (cur != rec.data()) {
            rec.assign(cur, recLen());
            cur = rec.data();
        }
    }
    bool dirty = false;          // rec differs from the file
    bool pendingAppend = false;  // exclusive: appended record not yet written
    bool pendingKeys = false;    // appended record whose keys are not yet in the indexes
    bool appendLocked = false;   // shared: the append lock is held for the pending append
    uint32_t recovered = 0;      // complete records past the count the exclusive open took in

    // Read-ahead of consecutive records.
    std::vector<char> chunk;
    uint32_t chunkFirst = 0, chunkCount = 0;
    double chunkTime = 0;

    std::vector<Index> indexes;
    int order = 0;
    std::string cursorKey;  // key of the current record in the controlling order
    Ntx::Pos pos;           // scratch

    std::function<void()> moveHook;
    Status lastError;

    uint64_t offsetOf(uint32_t r) const {
        return uint64_t(hdr.headerLength) + uint64_t(r - 1) * uint64_t(hdr.recordLength);
    }
    size_t recLen() const { return size_t(hdr.recordLength); }

    // ------------------------------------------------------------ reading

    Status refreshCount() {
        if (exclusive) return Status::Ok();
        uint8_t b[4];
        size_t got;
        Status st = file.read(dbf::kCount, b, 4, &got);
        if (!st) return st;
        if (got < 4) return Status::Corrupt(path + ": header cut short");
        uint32_t c = bytes::get32(b);
        if (c > dbf::kMaxRecords) return Status::Corrupt(path + ": record count out of range");
        if (c != count) dropChunk();
        count = c;
        return Status::Ok();
    }

    void dropChunk() { chunkCount = 0; }

    bool chunkFresh() const {
        if (chunkCount == 0) return false;
        if (exclusive) return true;
        return clock::monotonicSeconds() - chunkTime < kSharedReadAheadSeconds;
    }

    Status loadChunk(uint32_t r) {
        size_t per = std::max<size_t>(1, kChunkBytes / recLen());
        size_t n = std::min<size_t>(per, size_t(count - r + 1));
        chunk.resize(n * recLen());
        size_t got;
        Status st = file.read(offsetOf(r), chunk.data(), chunk.size(), &got);
        if (!st) {
            chunkCount = 0;
            return st;
        }
        chunkFirst = r;
        chunkCount = uint32_t(got / recLen());
        chunkTime = exclusive ? 0 : clock::monotonicSeconds();
        if (chunkCount == 0)
            return Status::Corrupt(path + ": record " + std::to_string(r) + " lies past the end of the file");
        return Status::Ok();
    }

    // Pointer to the bytes of record r (1..count), through the read-ahead
    // when `ahead`, else read fresh into `buf`.
    Status recordBytes(uint32_t r, bool ahead, std::string& buf, const char** out) {
        if (const char* p = file.mapped(offsetOf(r), recLen())) {
            *out = p;
            return Status::Ok();
        }
        // Through a view a read costs no system call: always fresh, no
        // read-ahead to go stale.  Otherwise the read-ahead serves only the
        // forward skips it was made for; a seek or go() reads the record
        // anew (another station may have just written it).
        if (file.hasView()) ahead = false;
        else if (ahead && chunkFresh() && r >= chunkFirst && r < chunkFirst + chunkCount) {
            *out = chunk.data() + size_t(r - chunkFirst) * recLen();
            return Status::Ok();
        }
        if (ahead) {
            Status st = loadChunk(r);
            if (!st) return st;
            *out = chunk.data();
            return Status::Ok();
        }
        buf.resize(recLen());
        size_t got;
        Status st = file.read(offsetOf(r), buf.data(), recLen(), &got);
        if (!st) return st;
        if (got < recLen())
            return Status::Corrupt(path + ": record " + std::to_string(r) + " lies past the end of the file");
        *out = buf.data();
        return Status::Ok();
    }

    std::string scratch;

    Status isDeleted(uint32_t r, bool ahead, bool* del) {
        const char* p;
        Status st = recordBytes(r, ahead, scratch, &p);
        if (!st) return st;
        *del = p[0] == dbf::kDeleted;
        return Status::Ok();
    }

    // ------------------------------------------------------------ position

    Status setPos(uint32_t r, bool ahead) {
        const char* p;
        Status st = recordBytes(r, ahead, scratch, &p);
        if (!st) return st;
        if (file.isMapped()) {
            cur = p;
        } else {
            rec.assign(p, recLen());
            cur = rec.data();
        }
        recno = r;
        atEof = false;
        return Status::Ok();
    }

    void setPhantom() {
        recno = count + 1;
        rec = blank;
        cur = rec.data();
        atEof = true;
        cursorKey.clear();
    }

    void setCursorFromRecord() {
        if (order > 0 && !atEof) {
            const auto& ix = indexes[size_t(order - 1)];
            cursorKey.resize(size_t(ix.expr.size()));
            ix.expr.eval(cur, recno, cursorKey.data());
        }
    }

    void moved() {
        if (moveHook) moveHook();
    }

    // ------------------------------------------------------------ writing

    // Today's date for the header, asked of the clock at most once a second
    // (unless fixed by ST_TODAY, which is read every time).
    Date todayValue;
    double todayAt = -10;
    Date todayCached() {
        if (std::getenv("ST_TODAY")) return clock::today();
        double t = clock::monotonicSeconds();
        if (t - todayAt > 1.0) {
            todayValue = clock::today();
            todayAt = t;
        }
        return todayValue;
    }

    Status writeHeaderCount(uint32_t c) {
        uint8_t h[7];
        Date today = todayCached();
        dbf::encodeDate(h, today);
        bytes::put32(h + 3, c);
        Status st = file.write(dbf::kUpdated, h, sizeof h);
        if (st) lastDate = today;
        return st;
    }

    Status touchDate() {
        Date today = todayCached();
        if (today == lastDate) return Status::Ok();
        uint8_t h[3];
        dbf::encodeDate(h, today);
        Status st = file.write(dbf::kUpdated, h, sizeof h);
        if (st) lastDate = today;
        return st;
    }

    void updateChunk(uint32_t r) {
        if (chunkCount && r >= chunkFirst && r < chunkFirst + chunkCount)
            std::memcpy(chunk.data() + size_t(r - chunkFirst) * recLen(), cur, recLen());
    }

    Status flush() {
        if (!dirty && !pendingAppend && !pendingKeys) return Status::Ok();
        Status st;
        if (pendingAppend) {
            // The whole record and the end mark first, then the count: a
            // crash in between leaves the table as it was (the record past
            // the count is taken in by the next lone start), and nobody ever
            // sees a counted record that is not filled yet.
            std::string buf = rec;
            buf.push_back(dbf::kEndOfData);
            st = file.write(offsetOf(recno), buf.data(), buf.size());
            if (st) st = writeHeaderCount(recno);
            pendingAppend = false;
            if (!st) {
                // Should the record have reached the disk, an end mark over
                // its first byte keeps it from being taken in later.
                const char mark = dbf::kEndOfData;
                (void)file.write(offsetOf(recno), &mark, 1);
                if (!exclusive) file.unlock(lockoff::record(recno), 1);
                releaseAppendLock();
                count = recno - 1;
                dirty = pendingKeys = false;
                setPhantom();
                return st;
            }
            releaseAppendLock();
            dirty = false;
            updateChunk(recno);
        } else if (dirty) {
            st = file.write(offsetOf(recno), rec.data(), recLen());
            if (!st) {
                rec = orig;
                dirty = false;
                pendingKeys = false;
                return st;
            }
            updateChunk(recno);
            touchDate();
        }
        // Index upkeep.
        Status first;
        std::string oldKey, newKey;
        for (auto& ix : indexes) {
            size_t ks = size_t(ix.expr.size());
            newKey.resize(ks);
            ix.expr.eval(rec.data(), recno, newKey.data());
            bool insertOnly = pendingKeys;
            if (!insertOnly) {
                oldKey.resize(ks);
                ix.expr.eval(orig.data(), recno, oldKey.data());
                if (oldKey == newKey) continue;
            }
            Status s = ix.ntx->beginWrite();
            if (s && !insertOnly) s = ix.ntx->remove(oldKey.data(), recno);
            if (s) s = ix.ntx->insert(newKey.data(), recno);
            Status e = ix.ntx->end();
            if (s) s = e;
            if (!s && first.ok()) first = s;
        }
        dirty = pendingKeys = false;
        orig = rec;
        setCursorFromRecord();
        return first;
    }

    void releaseAppendLock() {
        if (!appendLocked) return;
        file.unlock(lockoff::kAppend, 1);
        appendLocked = false;
    }

    bool holdsRecord() const {
        return exclusive || file.holds(lockoff::record(recno));
    }

    Status writable(const char* what) {
        if (!isOpen) return Status::Invalid(path + ": table is closed");
        if (file.readOnly()) return Status::Invalid(path + ": table is read-only");
        if (atEof) return Status::Invalid(path + ": " + what + " with no current record (end of file)");
        if (!holdsRecord())
            return Status::Invalid(path + ": record " + std::to_string(recno) + " is not locked");
        return Status::Ok();
    }

    char* fieldForWrite(int i) {
        own();
        if (!dirty) {
            orig = rec;
            dirty = true;
        }
        return rec.data() + hdr.fields[size_t(i)].offset;
    }

    // ------------------------------------------------------------ navigation

    // Next visible record in physical order after r; 0 when none.
    Status nextPhysical(uint32_t r, uint32_t* out) {
        *out = 0;
        for (uint32_t x = r + 1;; ++x) {
            if (x > count) {
                Status st = refreshCount();
                if (!st) return st;
                if (x > count) return Status::Ok();
            }
            bool del;
            Status st = isDeleted(x, true, &del);
            if (!st) return st;
            if (!del) {
                *out = x;
                return Status::Ok();
            }
        }
    }

    Status prevPhysical(uint32_t r, uint32_t* out) {
        *out = 0;
        if (r > count + 1) r = count + 1;
        for (uint32_t x = r; x > 1;) {
            --x;
            bool del;
            Status st = isDeleted(x, false, &del);
            if (!st) return st;
            if (!del) {
                *out = x;
                return Status::Ok();
            }
        }
        return Status::Ok();
    }

    Index& ctl() { return indexes[size_t(order - 1)]; }

    // Runs `body` (index look-ups and the reads of the records found) in a
    // read bracket of `x`: first lock-free, and again under the index lock
    // when the lock-free run failed or the index changed meanwhile.  The
    // body must start from the same state each time (it is given copies).
    template <class F>
    Status indexRead(Ntx& x, F&& body) {
        Status st = x.beginRead(true);
        if (!st) return st;
        if (x.lockFreeBracket()) {
            Status b = body();
            x.end();
            if (b && !x.disturbed()) return b;
            st = x.beginRead(false);
            if (!st) return st;
        }
        Status b = body();
        x.end();
        return b;
    }

    // From an index entry (in pos) forward to the first entry whose record
    // is visible; positions there.  *ok false when none is left.
    Status visibleForward(bool* ok, std::string_view prefix = {}, bool matchPrefix = false) {
        *ok = false;
        Ntx& x = *ctl().ntx;
        for (;;) {
            if (!pos.valid) return Status::Ok();
            if (matchPrefix && std::memcmp(pos.key.data(), prefix.data(), prefix.size()) != 0)
                return Status::Ok();
            Status st = checkIndexRec(pos.rec);
            if (st) st = setPos(pos.rec, false);
            if (!st) return st;
            if (cur[0] != dbf::kDeleted) {
                cursorKey = pos.key;
                *ok = true;
                return Status::Ok();
            }
            std::string k = pos.key;
            st = x.lowerBound(k.data(), pos.rec + 1, &pos);
            if (!st) return st;
        }
    }

    Status visibleBackward(bool* ok) {
        *ok = false;
        Ntx& x = *ctl().ntx;
        for (;;) {
            if (!pos.valid) return Status::Ok();
            Status st = checkIndexRec(pos.rec);
            if (st) st = setPos(pos.rec, false);
            if (!st) return st;
            if (cur[0] != dbf::kDeleted) {
                cursorKey = pos.key;
                *ok = true;
                return Status::Ok();
            }
            std::string k = pos.key;
            st = x.before(k.data(), pos.rec, &pos);
            if (!st) return st;
        }
    }

    Status checkIndexRec(uint32_t r) {
        if (r >= 1 && r <= count) return Status::Ok();
        Status st = refreshCount();
        if (!st) return st;
        if (r >= 1 && r <= count) return Status::Ok();
        return Status::Corrupt(ctl().ntx->path() + ": damaged index: it names record " + std::to_string(r) +
                               " of " + path + ", which has " + std::to_string(count));
    }

    Status top() {
        Status st = refreshCount();
        if (!st) return st;
        atBof = false;
        if (order == 0) {
            uint32_t r;
            st = nextPhysical(0, &r);
            if (!st) return st;
            if (r == 0) {
                setPhantom();
                atBof = true;
                return Status::Ok();
            }
            return setPos(r, true);
        }
        Ntx& x = *ctl().ntx;
        bool ok = false;
        st = indexRead(x, [&] {
            ok = false;
            Status s = x.first(&pos);
            if (s) s = visibleForward(&ok);
            return s;
        });
        if (!st) return st;
        if (!ok) {
            setPhantom();
            atBof = true;
        }
        return Status::Ok();
    }

    Status bottom() {
        Status st = refreshCount();
        if (!st) return st;
        atBof = false;
        if (order == 0) {
            uint32_t r;
            st = prevPhysical(count + 1, &r);
            if (!st) return st;
            if (r == 0) {
                setPhantom();
                atBof = true;
                return Status::Ok();
            }
            return setPos(r, false);
        }
        Ntx& x = *ctl().ntx;
        bool ok = false;
        st = indexRead(x, [&] {
            ok = false;
            Status s = x.last(&pos);
            if (s) s = visibleBackward(&ok);
            return s;
        });
        if (!st) return st;
        if (!ok) {
            setPhantom();
            atBof = true;
        }
        return Status::Ok();
    }

    // One step forward; *moved false at the end (then on the phantom record).
    Status stepForward() {
        if (order == 0 && file.isMapped()) {
            // Exclusive and mapped: the count is exact and records are in memory.
            uint32_t x = recno + 1;
            for (; x <= count; ++x) {
                const char* p = file.mapped(offsetOf(x), recLen());
                if (!p) break;  // past the file: the general way reports it
                if (p[0] != dbf::kDeleted) {
                    cur = p;
                    recno = x;
                    atEof = false;
                    return Status::Ok();
                }
            }
            if (x > count) {
                setPhantom();
                return Status::Ok();
            }
        }
        if (order == 0 && file.hasView()) {
            // Shared, read through the view: each record copied once, into
            // scratch, which becomes the current record when it is visible.
            for (uint32_t x = recno + 1;; ++x) {
                if (x > count) {
                    Status st = refreshCount();
                    if (!st) return st;
                    if (x > count) {
                        setPhantom();
                        return Status::Ok();
                    }
                }
                scratch.resize(recLen());
                size_t got;
                Status st = file.read(offsetOf(x), scratch.data(), recLen(), &got);
                if (!st) return st;
                if (got < recLen())
                    return Status::Corrupt(path + ": record " + std::to_string(x) + " lies past the end of the file");
                if (scratch[0] != dbf::kDeleted) {
                    rec.swap(scratch);
                    cur = rec.data();
                    recno = x;
                    atEof = false;
                    return Status::Ok();
                }
            }
        }
        if (order == 0) {
            uint32_t r;
            Status st = nextPhysical(recno, &r);
            if (!st) return st;
            if (r == 0) {
                setPhantom();
                return Status::Ok();
            }
            return setPos(r, true);
        }
        Ntx& x = *ctl().ntx;
        if (cursorKey.size() != size_t(x.keySize())) setCursorFromRecord();
        const std::string fromKey = cursorKey;
        const uint32_t fromRec = recno;
        bool ok = false;
        Status st = indexRead(x, [&] {
            ok = false;
            Status s = x.lowerBound(fromKey.data(), fromRec + 1, &pos);
            if (s) s = visibleForward(&ok);
            return s;
        });
        if (!st) return st;
        if (!ok) setPhantom();
        return Status::Ok();
    }

    // One step back; *ok false at the beginning (position unchanged).
    Status stepBackward(bool* ok) {
        *ok = false;
        if (order == 0) {
            uint32_t r;
            Status st = prevPhysical(recno, &r);
            if (!st) return st;
            if (r == 0) return Status::Ok();
            *ok = true;
            return setPos(r, false);
        }
        Ntx& x = *ctl().ntx;
        if (cursorKey.size() != size_t(x.keySize())) setCursorFromRecord();
        const std::string saveKey = cursorKey;
        const uint32_t saveRec = recno;
        Status st = indexRead(x, [&] {
            *ok = false;
            Status s = x.before(saveKey.data(), saveRec, &pos);
            if (s) s = visibleBackward(ok);
            return s;
        });
        if (!st) return st;
        if (!*ok) {
            // Back on the record it started from (the look-up may have read
            // deleted ones into the current record).
            st = setPos(saveRec, false);
            cursorKey = saveKey;
            recno = saveRec;
            if (!st) return st;
        }
        return Status::Ok();
    }

    // ------------------------------------------------------------ appending

    Status append(const char* image) {
        Status st = flush();
        if (!st) return st;
        if (!isOpen || file.readOnly()) return Status::Invalid(path + ": table is read-only");
        if (exclusive) {
            if (count >= dbf::kMaxRecords) return Status::NoSpace(path + ": table is full");
            count++;
            recno = count;
            rec.assign(image, recLen());
            cur = rec.data();
            orig = rec;
            atEof = atBof = false;
            pendingAppend = true;
            pendingKeys = true;
            return Status::Ok();
        }
        st = file.tryLock(lockoff::kAppend, 1, LockKind::Exclusive);
        if (!st) return st.busy() ? Status::Busy(path + ": another user is adding a record") : st;
        uint32_t r = 0;
        st = refreshCount();
        if (st && count >= dbf::kMaxRecords) st = Status::NoSpace(path + ": table is full");
        if (st) {
            r = count + 1;
            st = file.tryLock(lockoff::record(r), 1, LockKind::Exclusive);
        }
        if (!st) {
            file.unlock(lockoff::kAppend, 1);
            return st;
        }
        // Keep the new record's lock and the append lock (until the record
        // is written), drop any other.
        file.unlockAllExcept(lockoff::kSentinel, lockoff::record(r), lockoff::kAppend);
        appendLocked = true;
        count = r;
        dropChunk();
        recno = r;
        rec.assign(image, recLen());
        cur = rec.data();
        orig = rec;
        atEof = atBof = false;
        pendingAppend = true;
        pendingKeys = true;
        return Status::Ok();
    }

    // Reads all records from 1 to count in big blocks.
    Status scan(const std::function<void(const char*, uint32_t)>& fn) {
        if (count > 0 && file.mapped(offsetOf(count), recLen())) {
            for (uint32_t r = 1; r <= count; ++r) fn(file.mapped(offsetOf(r), recLen()), r);
            return Status::Ok();
        }
        const size_t per = std::max<size_t>(1, (1 << 20) / recLen());
        std::vector<char> buf(per * recLen());
        for (uint32_t r = 1; r <= count;) {
            size_t n = std::min<size_t>(per, size_t(count - r + 1));
            size_t got;
            Status st = file.read(offsetOf(r), buf.data(), n * recLen(), &got);
            if (!st) return st;
            if (got < n * recLen())
                return Status::Corrupt(path + ": record " + std::to_string(r + got / recLen()) +
                                       " lies past the end of the file");
            for (size_t i = 0; i < n; ++i) fn(buf.data() + i * recLen(), r + uint32_t(i));
            r += uint32_t(n);
        }
        return Status::Ok();
    }
};

// ---------------------------------------------------------------- creating

Status Table::create(const std::string& path, const std::vector<FieldDef>& fieldsIn) {
    std::vector<FieldDef> fields = fieldsIn;
    Status st = dbf::normaliseFields(fields);
    if (!st) return Status::Invalid(path + ": " + st.message());
    // Refuse to replace a table somebody has open.
    {
        LockedFile old;
        if (old.open(path, false)) {
            st = old.tryLock(lockoff::kSentinel, 1, LockKind::Exclusive);
            if (!st) return st.busy() ? Status::Busy(path + ": table in use by another user") : st;
        }
    }
    std::string data = dbf::encodeHeader(fields, clock::today(), 0);
    data.push_back(dbf::kEndOfData);
    bool memo = false;
    for (auto& f : fields)
        if (f.type == 'M') memo = true;
    if (memo) {
        // An empty memo file: block 0 names the next free block (1).
        std::string dbt = path;
        auto dot = dbt.find_last_of('.');
        auto slash = dbt.find_last_of('/');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) dbt.resize(dot);
        dbt += ".dbt";
        std::string block(512, '\0');
        bytes::put32(block.data(), 1);
        st = replaceFile(dbt, block);
        if (!st) return st;
    }
    return replaceFile(path, data);
}

// ---------------------------------------------------------------- opening

Table::Table(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Table::~Table() { close(); }

Status Table::open(const std::string& path, OpenMode mode, std::unique_ptr<Table>* out) {
    auto m = std::make_unique<Impl>();
    m->path = path;
    m->exclusive = mode == OpenMode::Exclusive;
    Status st = m->file.open(path, !m->exclusive);
    if (!st) return st;
    st = m->file.tryLock(lockoff::kSentinel, 1, m->exclusive ? LockKind::Exclusive : LockKind::Shared);
    if (!st) return st.busy() ? Status::Busy(path + ": table in use by another user") : st;

    struct stat sb;
    if (fstat(m->file.fd(), &sb) != 0) return ioError(path, "stat failed", errno);
    uint64_t size = uint64_t(sb.st_size);
    std::vector<uint8_t> head(4096);
    size_t got;
    st = m->file.read(0, head.data(), head.size(), &got);
    if (!st) return st;
    size_t needed;
    st = dbf::parseHeader(head.data(), got, path, &m->hdr, &needed);
    if (st && needed > 0) {
        if (needed > got && got < head.size()) return Status::Corrupt(path + ": header longer than the file");
        head.resize(needed);
        st = m->file.read(0, head.data(), head.size(), &got);
        if (st) st = dbf::parseHeader(head.data(), got, path, &m->hdr, &needed);
        if (st && needed > 0) return Status::Corrupt(path + ": header longer than the file");
    }
    if (!st) return st;
    uint64_t expected = uint64_t(m->hdr.headerLength) + uint64_t(m->hdr.count) * uint64_t(m->hdr.recordLength);
    if (size < expected)
        return Status::Corrupt(path + ": the header counts " + std::to_string(m->hdr.count) +
                               " records but the file is cut short after " +
                               std::to_string(size < uint64_t(m->hdr.headerLength)
                                                  ? 0
                                                  : (size - uint64_t(m->hdr.headerLength)) / uint64_t(m->hdr.recordLength)));
    const uint64_t recLen = uint64_t(m->hdr.recordLength);
    if (m->exclusive && !m->file.readOnly()) {
        // Alone with the file.  Complete records past the counted ones (an
        // append stopped between the record and the count, or a count that
        // another program left too low) are kept and counted; only an
        // incomplete trailing record, or what follows an end mark, is cut.
        uint32_t extra = 0;
        uint64_t at = expected;
        while (at + recLen <= size && uint64_t(m->hdr.count) + extra < dbf::kMaxRecords) {
            char flag = 0;
            st = m->file.read(at, &flag, 1, &got);
            if (!st) return st;
            if (got != 1 || (flag != dbf::kLive && flag != dbf::kDeleted)) break;
            ++extra;
            at += recLen;
        }
        if (extra > 0) {
            uint8_t b[4];
            bytes::put32(b, m->hdr.count + extra);
            st = m->file.write(dbf::kCount, b, 4);
            if (!st) return st;
            m->recovered = extra;
            m->hdr.count += extra;
            expected = at;
        }
        char eofByte = 0;
        st = m->file.read(expected, &eofByte, 1, &got);
        if (!st) return st;
        if (size != expected + 1 || got != 1 || eofByte != dbf::kEndOfData) {
            const char mark = dbf::kEndOfData;
            st = m->file.write(expected, &mark, 1);
            if (!st) return st;
            st = m->file.truncate(expected + 1);
            if (!st) return st;
        }
        st = m->file.map();
        if (!st) return st;
    } else if (size > expected + recLen + 1) {
        // More than a record left over by an interrupted append: the count
        // is wrong unless an end mark follows the last counted record.
        char eofByte = 0;
        st = m->file.read(expected, &eofByte, 1, &got);
        if (!st) return st;
        // (Zeros: the reserved tail of a mapped writer that was stopped.)
        if (eofByte != dbf::kEndOfData && eofByte != 0)
            return Status::Corrupt(path + ": the header counts " + std::to_string(m->hdr.count) +
                                   " records but the file holds " + std::to_string((size - uint64_t(m->hdr.headerLength)) / recLen));
    }
    if (!m->exclusive) {
        // Shared on a local disk: reads through a view of the file, header
        // writes (count, date) through a mapping of the header.
        m->file.enableView();
        m->file.mapHead(size_t(m->hdr.headerLength));
    }
    m->count = m->hdr.count;
    m->lastDate = m->hdr.updated;
    for (size_t i = 0; i < m->hdr.fields.size(); ++i) {
        m->defs.push_back(m->hdr.fields[i].def);
        m->addName(m->hdr.fields[i].def.name, int(i));
        const auto& f = m->hdr.fields[i];
        m->info.push_back({f.offset, f.def.width, f.def.decimals, f.def.type});
    }
    m->blank.assign(size_t(m->hdr.recordLength), ' ');
    m->rec = m->blank;
    m->cur = m->rec.data();
    m->isOpen = true;
    std::unique_ptr<Table> t(new Table(std::move(m)));
    st = t->goTop();
    if (!st) return st;
    *out = std::move(t);
    return Status::Ok();
}

void Table::close() {
    if (!impl_ || !impl_->isOpen) return;
    impl_->lastError = impl_->flush();
    impl_->indexes.clear();
    impl_->order = 0;
    impl_->file.close();
    impl_->isOpen = false;
    impl_->setPhantom();
}

const std::string& Table::path() const { return impl_->path; }
bool Table::exclusive() const { return impl_->exclusive; }

// ---------------------------------------------------------------- structure

const std::vector<FieldDef>& Table::fields() const { return impl_->defs; }

int Table::fieldIndex(std::string_view name) const { return impl_->lookup(name); }

const FieldDef* Table::field(std::string_view name) const {
    int i = fieldIndex(name);
    return i < 0 ? nullptr : &impl_->defs[size_t(i)];
}

int Table::recordLength() const { return impl_->hdr.recordLength; }

// ---------------------------------------------------------------- position

uint32_t Table::recno() const { return impl_->recno; }
uint32_t Table::recCount() const { return impl_->count; }
bool Table::eof() const { return impl_->atEof; }
bool Table::bof() const { return impl_->atBof; }
bool Table::found() const { return impl_->wasFound; }

Status Table::goTop() {
    auto& m = *impl_;
    if (!m.isOpen) return Status::Invalid(m.path + ": table is closed");
    Status st = m.flush();
    if (!st) return st;
    m.dropChunk();
    st = m.top();
    m.moved();
    return st;
}

Status Table::goBottom() {
    auto& m = *impl_;
    if (!m.isOpen) return Status::Invalid(m.path + ": table is closed");
    Status st = m.flush();
    if (!st) return st;
    m.dropChunk();
    st = m.bottom();
    m.moved();
    return st;
}

Status Table::skip(long n) {
    auto& m = *impl_;
    if (!m.isOpen) return Status::Invalid(m.path + ": table is closed");
    Status st = m.flush();
    if (!st) return st;
    if (n == 0) return refresh();
    if (n > 0) {
        m.atBof = false;
        for (long i = 0; i < n && !m.atEof; ++i) {
            st = m.stepForward();
            if (!st) break;
        }
    } else {
        long left = -n;
        if (m.atEof) {
            st = m.bottom();
            --left;
            if (st && m.atEof) m.atBof = true;
        }
        m.atBof = m.atBof && m.atEof;
        for (long i = 0; st && i < left && !m.atEof; ++i) {
            bool ok;
            st = m.stepBackward(&ok);
            if (st && !ok) {
                // Before the first record: stand on the first visible one.
                bool wasDeleted = m.cur[0] == dbf::kDeleted;
                if (wasDeleted) st = m.top();
                m.atBof = true;
                break;
            }
        }
    }
    m.moved();
    return st;
}

Status Table::go(uint32_t r) {
    auto& m = *impl_;
    if (!m.isOpen) return Status::Invalid(m.path + ": table is closed");
    Status st = m.flush();
    if (!st) return st;
    m.atBof = false;
    if (r > m.count) {
        st = m.refreshCount();
        if (!st) return st;
    }
    if (r >= 1 && r <= m.count) {
        st = m.setPos(r, false);
        if (st) m.setCursorFromRecord();
    } else {
        m.setPhantom();
    }
    m.moved();
    return st;
}

Seek Table::seek(std::string_view key) {
    auto& m = *impl_;
    m.wasFound = false;
    if (!m.isOpen) return Seek::Failed(Status::Invalid(m.path + ": table is closed"));
    Status fl = m.flush();
    if (!fl) return Seek::Failed(fl);
    if (m.order == 0) {
        m.setPhantom();
        m.moved();
        return Seek::Failed(Status::Invalid(m.path + ": seek without an index order"));
    }
    Ntx& x = *m.ctl().ntx;
    size_t ks = size_t(x.keySize());
    std::string_view prefix = key;
    bool possible = true;
    if (prefix.size() > ks) {
        if (!bytes::allBlank(prefix.data() + ks, prefix.size() - ks)) possible = false;
        prefix = prefix.substr(0, ks);
    }
    Status st = m.refreshCount();
    bool ok = false;
    m.atBof = false;
    if (st && possible) {
        std::string target(prefix);
        target.resize(ks, '\0');
        st = m.indexRead(x, [&] {
            ok = false;
            Status s = x.lowerBound(target.data(), 0, &m.pos);
            if (s) s = m.visibleForward(&ok, prefix, true);
            return s;
        });
    }
    if (!ok) m.setPhantom();
    m.wasFound = ok;
    m.moved();
    if (!st) return Seek::Failed(st);
    return ok ? Seek::Found() : Seek::NotFound();
}

Status Table::refresh() {
    auto& m = *impl_;
    if (!m.isOpen) return Status::Invalid(m.path + ": table is closed");
    Status st = m.flush();
    if (!st) return st;
    m.dropChunk();
    st = m.refreshCount();
    if (!st) return st;
    if (m.atEof) {
        m.recno = m.count + 1;
        return Status::Ok();
    }
    return m.setPos(m.recno, false);
}

// ---------------------------------------------------------------- fields

std::string_view Table::raw(int i) const {
    const auto& m = *impl_;
    if (size_t(i) >= m.info.size()) return {};
    const auto& f = m.info[size_t(i)];
    return std::string_view(m.cur + f.offset, size_t(f.width));
}

std::string Table::str(std::string_view name) const { return std::string(raw(fieldIndex(name))); }

std::string Table::trimmed(std::string_view name) const {
    return std::string(bytes::trimRight(raw(fieldIndex(name))));
}

Decimal Table::numAt(int i) const {
    const auto& m = *impl_;
    if (size_t(i) >= m.info.size()) return Decimal();
    const auto& f = m.info[size_t(i)];
    if (f.type == 'N') return dbf::decodeNumberField(m.cur + f.offset, f.width, f.decimals, f.offset);
    return dbf::decodeNumberOrZero(m.cur + f.offset, f.width);
}

Date Table::dateAt(int i) const {
    const auto& m = *impl_;
    if (size_t(i) >= m.info.size() || m.info[size_t(i)].width != 8) return Date{};
    return dbf::decodeDate(m.cur + m.info[size_t(i)].offset);
}

Decimal Table::num(std::string_view name) const { return numAt(fieldIndex(name)); }
Date Table::date(std::string_view name) const { return dateAt(fieldIndex(name)); }

bool Table::logical(std::string_view name) const {
    auto v = raw(fieldIndex(name));
    return !v.empty() && dbf::decodeLogical(v[0]);
}

Status Table::put(std::string_view name, std::string_view text) {
    auto& m = *impl_;
    int i = fieldIndex(name);
    if (i < 0) return Status::Invalid(m.path + ": no field " + std::string(name));
    Status st = m.writable("write");
    if (!st) return st;
    const auto& f = m.hdr.fields[size_t(i)];
    char buf[256];
    st = dbf::encodeText(buf, f.def, text);
    if (!st) return Status::Invalid(m.path + ": " + st.message());
    std::memcpy(m.fieldForWrite(i), buf, size_t(f.def.width));
    return Status::Ok();
}

Status Table::put(std::string_view name, Decimal value) {
    auto& m = *impl_;
    int i = fieldIndex(name);
    if (i < 0) return Status::Invalid(m.path + ": no field " + std::string(name));
    Status st = m.writable("write");
    if (!st) return st;
    const auto& f = m.hdr.fields[size_t(i)];
    if (f.def.type != 'N') return Status::Invalid(m.path + ": field " + f.def.name + " is not numeric");
    char buf[256];
    if (!dbf::encodeNumber(buf, f.def.width, f.def.decimals, value))
        return Status::Invalid(m.path + ": field " + f.def.name + ": " + value.str(f.def.decimals) +
                               " does not fit N(" + std::to_string(f.def.width) + "," +
                               std::to_string(f.def.decimals) + ")");
    std::memcpy(m.fieldForWrite(i), buf, size_t(f.def.width));
    return Status::Ok();
}

Status Table::put(std::string_view name, Date value) {
    auto& m = *impl_;
    int i = fieldIndex(name);
    if (i < 0) return Status::Invalid(m.path + ": no field " + std::string(name));
    Status st = m.writable("write");
    if (!st) return st;
    const auto& f = m.hdr.fields[size_t(i)];
    if (f.def.type != 'D') return Status::Invalid(m.path + ": field " + f.def.name + " is not a date");
    dbf::encodeDateField(m.fieldForWrite(i), value);
    return Status::Ok();
}

Status Table::put(std::string_view name, bool value) {
    auto& m = *impl_;
    int i = fieldIndex(name);
    if (i < 0) return Status::Invalid(m.path + ": no field " + std::string(name));
    Status st = m.writable("write");
    if (!st) return st;
    const auto& f = m.hdr.fields[size_t(i)];
    if (f.def.type != 'L') return Status::Invalid(m.path + ": field " + f.def.name + " is not logical");
    *m.fieldForWrite(i) = value ? 'T' : 'F';
    return Status::Ok();
}

bool Table::deleted() const { return !impl_->atEof && impl_->cur[0] == dbf::kDeleted; }

Status Table::deleteRecord() {
    auto& m = *impl_;
    Status st = m.writable("delete");
    if (!st) return st;
    if (m.cur[0] == dbf::kDeleted) return Status::Ok();
    m.own();
    if (!m.dirty) {
        m.orig = m.rec;
        m.dirty = true;
    }
    m.rec[0] = dbf::kDeleted;
    return m.flush();
}

Status Table::recall() {
    auto& m = *impl_;
    Status st = m.writable("recall");
    if (!st) return st;
    if (m.cur[0] != dbf::kDeleted) return Status::Ok();
    m.own();
    if (!m.dirty) {
        m.orig = m.rec;
        m.dirty = true;
    }
    m.rec[0] = dbf::kLive;
    return m.flush();
}

// ---------------------------------------------------------------- locks

namespace {

// One attempt at the current record's lock; the other record locks of the
// table are released first unless `keepOthers`.
Status lockCurrent(Table::Impl& m, bool keepOthers) {
    if (!m.isOpen || m.atEof) return Status::Invalid(m.path + ": no current record to lock");
    // A record being appended is this station's already; it is written once,
    // when it is left or unlocked.
    if (m.pendingAppend) return Status::Ok();
    Status st = m.flush();
    if (!st) return st;
    if (m.exclusive) return Status::Ok();
    off_t mine = lockoff::record(m.recno);
    if (!keepOthers) m.file.unlockAllExcept(lockoff::kSentinel, mine);
    st = m.file.tryLock(mine, 1, LockKind::Exclusive);
    if (!st)
        return st.busy() ? Status::Busy(m.path + ": record " + std::to_string(m.recno) + " is locked by another user")
                         : st;
    // Another station may have changed it before we got the lock.
    m.dropChunk();
    st = m.setPos(m.recno, false);
    if (!st) {
        m.file.unlock(mine, 1);
        return st;
    }
    m.setCursorFromRecord();
    return Status::Ok();
}

}  // namespace

Status Table::lockRecord() { return lockCurrent(*impl_, false); }

Status Table::lockRecordKeepingOthers() { return lockCurrent(*impl_, true); }

Status Table::appendBlank() {
    auto& m = *impl_;
    Status st = m.append(m.blank.data());
    if (!st) return st;
    m.moved();
    return Status::Ok();
}

Status Table::unlock() {
    auto& m = *impl_;
    if (!m.isOpen) return Status::Ok();
    Status st = m.flush();
    if (!m.exclusive) m.file.unlockAllExcept(lockoff::kSentinel);
    return st;
}

bool Table::isLocked() const {
    const auto& m = *impl_;
    return m.isOpen && !m.atEof && m.holdsRecord();
}

Status Table::flush() { return impl_->flush(); }

Status Table::sync() {
    auto& m = *impl_;
    if (!m.isOpen) return Status::Invalid(m.path + ": table is closed");
    Status st = m.flush();
    if (st) st = m.file.sync();
    return st;
}

const Status& Table::lastError() const { return impl_->lastError; }
uint32_t Table::recoveredRecords() const { return impl_->recovered; }

// ---------------------------------------------------------------- indexes

Status Table::createIndex(const std::string& ntxPath, const std::string& keyExpr) {
    auto& m = *impl_;
    if (!m.isOpen) return Status::Invalid(m.path + ": table is closed");
    Status st = m.flush();
    if (!st) return st;
    KeyExpr expr;
    st = KeyExpr::compile(keyExpr, m.hdr.fields, &expr);
    if (!st) return Status::Invalid(ntxPath + ": " + st.message());
    st = m.refreshCount();
    if (!st) return st;
    const size_t ks = size_t(expr.size()), stride = ks + 4;
    std::vector<char> entries(size_t(m.count) * stride);
    char* w = entries.data();
    st = m.scan([&](const char* rec, uint32_t r) {
        expr.eval(rec, r, w);
        std::memcpy(w + ks, &r, 4);
        w += stride;
    });
    if (!st) return st;
    st = Ntx::build(ntxPath, keyExpr, int(ks), false, entries, m.count);
    if (!st) return st;
    std::unique_ptr<Ntx> x;
    st = Ntx::open(ntxPath, m.exclusive ? OpenMode::Exclusive : OpenMode::Shared, &x);
    if (!st) return st;
    m.indexes.push_back({std::move(x), std::move(expr)});
    if (m.order == 0 && m.indexes.size() == 1) {
        m.order = 1;
        m.setCursorFromRecord();
    }
    return Status::Ok();
}

Status Table::attachIndex(const std::string& ntxPath) {
    auto& m = *impl_;
    if (!m.isOpen) return Status::Invalid(m.path + ": table is closed");
    Status st = m.flush();
    if (!st) return st;
    std::unique_ptr<Ntx> x;
    st = Ntx::open(ntxPath, m.exclusive ? OpenMode::Exclusive : OpenMode::Shared, &x);
    if (!st) return st;
    KeyExpr expr;
    st = KeyExpr::compile(x->expr(), m.hdr.fields, &expr);
    if (!st) return Status::Corrupt(ntxPath + ": index cannot be kept up: " + st.message());
    if (expr.size() != x->keySize())
        return Status::Corrupt(ntxPath + ": damaged index: key size " + std::to_string(x->keySize()) +
                               " does not match \"" + x->expr() + "\" (" + std::to_string(expr.size()) + ")");
    m.indexes.push_back({std::move(x), std::move(expr)});
    if (m.order == 0 && m.indexes.size() == 1) {
        m.order = 1;
        m.setCursorFromRecord();
    }
    return Status::Ok();
}

void Table::closeIndexes() {
    auto& m = *impl_;
    m.lastError = m.flush();
    m.indexes.clear();
    m.order = 0;
    m.cursorKey.clear();
}

int Table::indexCount() const { return int(impl_->indexes.size()); }

Status Table::setOrder(int n) {
    auto& m = *impl_;
    if (n < 0 || n > int(m.indexes.size()))
        return Status::Invalid(m.path + ": no index order " + std::to_string(n));
    Status st = m.flush();
    if (!st) return st;
    m.order = n;
    m.cursorKey.clear();
    m.setCursorFromRecord();
    return Status::Ok();
}

int Table::order() const { return impl_->order; }

std::string Table::indexPath(int n) const {
    if (n < 1 || n > int(impl_->indexes.size())) return {};
    return impl_->indexes[size_t(n - 1)].ntx->path();
}

std::string Table::indexExpr(int n) const {
    if (n < 1 || n > int(impl_->indexes.size())) return {};
    return impl_->indexes[size_t(n - 1)].ntx->expr();
}

std::string Table::evalKey(std::string_view keyExpr) const {
    KeyExpr expr;
    if (!KeyExpr::compile(keyExpr, impl_->hdr.fields, &expr)) return {};
    return expr.eval(impl_->cur, impl_->recno);
}

Status Table::verifyIndex(int n) {
    auto& m = *impl_;
    if (n < 1 || n > int(m.indexes.size())) return Status::Invalid(m.path + ": no index " + std::to_string(n));
    Status st = m.flush();
    if (!st) return st;
    Ntx::CheckResult r;
    return m.indexes[size_t(n - 1)].ntx->check(&r);
}

// ---------------------------------------------------------------- append from

namespace {

// Converts one field value between layouts, as an append by field name does.
Status convertField(const dbf::Field& sf, const char* src, const dbf::Field& df, char* dst) {
    const int sw = sf.def.width, dw = df.def.width;
    std::string_view sv(src, size_t(sw));
    std::memset(dst, ' ', size_t(dw));
    char st = sf.def.type, dt = df.def.type;
    if (dt == 'C' || dt == 'M') {
        if (st == 'N') {
            size_t a = 0;
            while (a < sv.size() && sv[a] == ' ') ++a;
            sv = sv.substr(a);
        }
        bytes::putFixed(dst, size_t(dw), sv);
        return Status::Ok();
    }
    if (dt == 'N') {
        if (bytes::allBlank(src, size_t(sw))) return Status::Ok();
        std::optional<Decimal> v = (st == 'N' || st == 'C') ? dbf::decodeNumber(src, sw) : std::nullopt;
        if (!v) return Status::Ok();
        if (!dbf::encodeNumber(dst, dw, df.def.decimals, *v))
            return Status::Invalid("field " + df.def.name + ": " + v->str(df.def.decimals) + " does not fit N(" +
                                   std::to_string(dw) + "," + std::to_string(df.def.decimals) + ")");
        return Status::Ok();
    }
    if (dt == 'D') {
        if (st == 'D' || st == 'C') {
            Date d = sw >= 8 ? dbf::decodeDate(src) : Date{};
            if (!d.empty()) dbf::encodeDateField(dst, d);
        }
        return Status::Ok();
    }
    if (dt == 'L') {
        if (st == 'L' || st == 'C') {
            char c = src[0];
            if (dbf::decodeLogical(c)) *dst = 'T';
            else if (c == 'F' || c == 'f' || c == 'N' || c == 'n') *dst = 'F';
        }
        return Status::Ok();
    }
    return Status::Ok();
}

}  // namespace

Status Table::appendFrom(Table& src) {
    auto& m = *impl_;
    auto& s = *src.impl_;
    if (!m.isOpen || !s.isOpen) return Status::Invalid(m.path + ": table is closed");
    Status st = m.flush();
    if (st) st = s.flush();
    if (!st) return st;
    st = s.refreshCount();
    if (!st) return st;
    std::vector<int> map(m.hdr.fields.size(), -1);
    for (size_t i = 0; i < m.hdr.fields.size(); ++i) {
        map[i] = s.lookup(m.hdr.fields[i].def.name);
    }
    std::string image(m.recLen(), ' ');
    auto compose = [&](const char* srec) -> Status {
        image.assign(m.recLen(), ' ');
        for (size_t i = 0; i < map.size(); ++i) {
            if (map[i] < 0) continue;
            const auto& sf = s.hdr.fields[size_t(map[i])];
            const auto& df = m.hdr.fields[i];
            Status c = convertField(sf, srec + sf.offset, df, image.data() + df.offset);
            if (!c) return c;
        }
        return Status::Ok();
    };
    // First make sure every value fits, so that nothing is half copied.
    Status bad;
    st = s.scan([&](const char* srec, uint32_t r) {
        if (!bad.ok() || srec[0] == dbf::kDeleted) return;
        Status c = compose(srec);
        if (!c) bad = Status::Invalid(s.path + " record " + std::to_string(r) + ": " + c.message());
    });
    if (!st) return st;
    if (!bad.ok()) return bad;
    Status failed;
    st = s.scan([&](const char* srec, uint32_t) {
        if (!failed.ok() || srec[0] == dbf::kDeleted) return;
        compose(srec);
        if (Status a = m.append(image.data()); !a) {
            failed = a;
            return;
        }
        Status f = m.flush();
        if (!f) failed = f;
    });
    if (!st) return st;
    if (!m.exclusive) m.file.unlockAllExcept(lockoff::kSentinel);
    m.moved();
    return failed;
}

void Table::setMoveHook(std::function<void()> hook) { impl_->moveHook = std::move(hook); }

}  // namespace st
