// The inside of a Table, shared by the files that implement it by concern:
//   table.cpp         cursor and facade: opening, closing, navigation, seeks,
//                     the index orders;
//   table_read.cpp    reading records: the count, read-ahead, views, fields;
//   table_write.cpp   writing: the current record's write-back, appends,
//                     locks, index upkeep;
//   table_create.cpp  creating an empty table;
//   table_copy.cpp    copying records between layouts (appendFrom).
// Only these files include it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/lock.h"
#include "store/dbf_format.h"
#include "store/keyexpr.h"
#include "store/ntx.h"
#include "store/table.h"

namespace st {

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
    dbf::FieldNames names;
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
    bool appendLocked = false;   // shared: the append lock is held (for the pending append,
                                 // or kept between appends by keepLocks)
    bool keepingLocks = false;   // keepLocks(true)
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
    Status refreshCount();

    void dropChunk() { chunkCount = 0; }

    bool chunkFresh() const;
    Status loadChunk(uint32_t r);
    Status recordBytes(uint32_t r, bool ahead, std::string& buf, const char** out);

    std::string scratch;  // one record read fresh
    Status isDeleted(uint32_t r, bool ahead, bool* del);

    // ------------------------------------------------------------ position
    Status setPos(uint32_t r, bool ahead);

    void setPhantom() {
        recno = count + 1;
        rec = blank;
        cur = rec.data();
        atEof = true;
        cursorKey.clear();
    }
    void setCursorFromRecord();

    void moved() {
        if (moveHook) moveHook();
    }

    // ------------------------------------------------------------ writing

    // Today's date for the header, asked of the clock at most once a second
    // (unless fixed by ST_TODAY, which is read every time).
    Date todayValue;
    double todayAt = -10;
    Date todayCached();
    Status writeHeaderCount(uint32_t c);
    Status touchDate();
    void updateChunk(uint32_t r);
    Status flush();
    void releaseAppendLock();
    // Releases the record locks but `keep` (and the sentinel, and the append
    // lock while keepLocks holds it).
    void unlockRecords(off_t keep = -1);

    bool holdsRecord() const;
    Status writable(const char* what);
    char* fieldForWrite(int i);

    // ------------------------------------------------------------ navigation
    Status nextPhysical(uint32_t r, uint32_t* out);
    Status prevPhysical(uint32_t r, uint32_t* out);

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
            ignore(x.end(), "lock-free: disturbed() tells");
            if (b && !x.disturbed()) return b;
            st = x.beginRead(false);
            if (!st) return st;
        }
        Status b = body();
        Status e = x.end();
        return b.ok() ? e : b;

    }
    Status visibleForward(bool* ok, std::string_view prefix = {}, bool matchPrefix = false);
    Status visibleBackward(bool* ok);
    Status checkIndexRec(uint32_t r);
    Status top();
    Status bottom();
    Status stepForward();
    Status stepBackward(bool* ok);

    // ------------------------------------------------------------ appending
    Status append(const char* image);
    Status becomeAppended(uint32_t r, const char* image);
    Status scan(const std::function<void(const char*, uint32_t)>& fn);
};

}  // namespace st
