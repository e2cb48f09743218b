// Writing a table: the current record's write-back (record, count, index
// keys, in that order), appends, record locks and index upkeep.
#include "store/table_impl.h"

#include <cstring>

#include "platform/clock.h"
#include "text/bytes.h"

namespace st {

Date Table::Impl::todayCached() {
    if (std::getenv("ST_TODAY")) return clock::today();
    double t = clock::monotonicSeconds();
    if (t - todayAt > 1.0) {
        todayValue = clock::today();
        todayAt = t;
    }
    return todayValue;
}

Status Table::Impl::writeHeaderCount(uint32_t c) {
    uint8_t h[7];
    Date today = todayCached();
    dbf::encodeDate(h, today);
    bytes::put32(h + 3, c);
    Status st = file.write(dbf::kUpdated, h, sizeof h);
    if (st) lastDate = today;
    return st;
}

Status Table::Impl::touchDate() {
    Date today = todayCached();
    if (today == lastDate) return Status::Ok();
    uint8_t h[3];
    dbf::encodeDate(h, today);
    Status st = file.write(dbf::kUpdated, h, sizeof h);
    if (st) lastDate = today;
    return st;
}

void Table::Impl::updateChunk(uint32_t r) {
    if (chunkCount && r >= chunkFirst && r < chunkFirst + chunkCount)
        std::memcpy(chunk.data() + size_t(r - chunkFirst) * recLen(), cur, recLen());
}

Status Table::Impl::flush() {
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
            ignore(file.write(offsetOf(recno), &mark, 1), "already failing");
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
        ignore(touchDate(), "date only: the record is written");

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

void Table::Impl::releaseAppendLock() {
    if (!appendLocked || keepingLocks) return;
    file.unlock(lockoff::kAppend, 1);
    appendLocked = false;
}

void Table::Impl::unlockRecords(off_t keep) {
    file.unlockAllExcept(lockoff::kSentinel, keep, appendLocked && keepingLocks ? lockoff::kAppend : -1);
}

bool Table::Impl::holdsRecord() const {
    // A record being appended under the append lock is this station's alone:
    // nobody else can reach a record past the count.
    return exclusive || (pendingAppend && appendLocked) || file.holds(lockoff::record(recno));
}

Status Table::Impl::writable(const char* what) {
    if (!isOpen) return Status::Invalid(path + ": table is closed");
    if (file.readOnly()) return Status::Invalid(path + ": table is read-only");
    if (atEof) return Status::Invalid(path + ": " + what + " with no current record (end of file)");
    if (!holdsRecord())
        return Status::Invalid(path + ": record " + std::to_string(recno) + " is not locked");
    return Status::Ok();
}

char* Table::Impl::fieldForWrite(int i) {
    own();
    if (!dirty) {
        orig = rec;
        dirty = true;
    }
    return rec.data() + hdr.fields[size_t(i)].offset;
}

Status Table::Impl::append(const char* image) {
    Status st = flush();
    if (!st) return st;
    if (!isOpen || file.readOnly()) return Status::Invalid(path + ": table is read-only");
    if (exclusive) {
        if (count >= dbf::kMaxRecords) return Status::NoSpace(path + ": table is full");
        count++;
        return becomeAppended(count, image);
    }
    // Kept between appends by keepLocks, the append lock is taken once.
    if (!appendLocked) {
        st = file.tryLock(lockoff::kAppend, 1, LockKind::Exclusive);
        if (!st) return st.busy() ? Status::Busy(path + ": another user is adding a record") : st;
        appendLocked = true;
    }
    uint32_t r = 0;
    st = refreshCount();
    if (st && count >= dbf::kMaxRecords) st = Status::NoSpace(path + ": table is full");
    // The new record is this station's through the append lock (holdsRecord);
    // its own lock is taken only for callers that do not keep the locks.
    if (st) {
        r = count + 1;
        if (!keepingLocks) st = file.tryLock(lockoff::record(r), 1, LockKind::Exclusive);
    }
    if (!st) {
        releaseAppendLock();
        return st;
    }
    // Keep the new record's lock and the append lock (until the record
    // is written), drop any other.
    file.unlockAllExcept(lockoff::kSentinel, lockoff::record(r), lockoff::kAppend);
    count = r;
    dropChunk();
    return becomeAppended(r, image);
}

// Makes record `r`, holding `image`, the current record, to be written
// whole (then the count, then its keys) when it is left.
Status Table::Impl::becomeAppended(uint32_t r, const char* image) {
    recno = r;
    rec.assign(image, recLen());
    cur = rec.data();
    orig = rec;
    atEof = atBof = false;
    pendingAppend = true;
    pendingKeys = true;
    return Status::Ok();
}

// ---------------------------------------------------------------- fields

namespace {

// The field a put writes: it must exist, the record must be writable, and
// (unless `type` is 0) the field must be of that type.
Status fieldToPut(Table::Impl& m, int i, char type, const char* kind, const dbf::Field** f) {
    if (i < 0 || size_t(i) >= m.hdr.fields.size())
        return Status::Invalid(m.path + ": no field number " + std::to_string(i));
    Status st = m.writable("write");
    if (!st) return st;
    *f = &m.hdr.fields[size_t(i)];
    if (type && (*f)->def.type != type)
        return Status::Invalid(m.path + ": field " + (*f)->def.name + " is not " + kind);
    return Status::Ok();
}

Status noField(const Table::Impl& m, std::string_view name) {
    return Status::Invalid(m.path + ": no field " + std::string(name));
}

}  // namespace

Status Table::putAt(int i, std::string_view text) {
    auto& m = *impl_;
    const dbf::Field* f = nullptr;
    Status st = fieldToPut(m, i, 0, "", &f);
    if (!st) return st;
    char buf[256];
    st = dbf::encodeText(buf, f->def, text);
    if (!st) return Status::Invalid(m.path + ": " + st.message());
    std::memcpy(m.fieldForWrite(i), buf, size_t(f->def.width));
    return Status::Ok();
}

Status Table::putAt(int i, Decimal value) {
    auto& m = *impl_;
    const dbf::Field* f = nullptr;
    if (Status st = fieldToPut(m, i, 'N', "numeric", &f); !st) return st;
    char buf[256];
    if (!dbf::encodeNumber(buf, f->def.width, f->def.decimals, value))
        return Status::Invalid(m.path + ": field " + f->def.name + ": " + value.str(f->def.decimals) +
                               " does not fit N(" + std::to_string(f->def.width) + "," +
                               std::to_string(f->def.decimals) + ")");
    std::memcpy(m.fieldForWrite(i), buf, size_t(f->def.width));
    return Status::Ok();
}

Status Table::putAt(int i, Date value) {
    auto& m = *impl_;
    const dbf::Field* f = nullptr;
    if (Status st = fieldToPut(m, i, 'D', "a date", &f); !st) return st;
    dbf::encodeDateField(m.fieldForWrite(i), value);
    return Status::Ok();
}

Status Table::putAt(int i, bool value) {
    auto& m = *impl_;
    const dbf::Field* f = nullptr;
    if (Status st = fieldToPut(m, i, 'L', "logical", &f); !st) return st;
    *m.fieldForWrite(i) = value ? 'T' : 'F';
    return Status::Ok();
}

Status Table::put(std::string_view name, std::string_view text) {
    const int i = fieldIndex(name);
    return i < 0 ? noField(*impl_, name) : putAt(i, text);
}

Status Table::put(std::string_view name, Decimal value) {
    const int i = fieldIndex(name);
    return i < 0 ? noField(*impl_, name) : putAt(i, value);
}

Status Table::put(std::string_view name, Date value) {
    const int i = fieldIndex(name);
    return i < 0 ? noField(*impl_, name) : putAt(i, value);
}

Status Table::put(std::string_view name, bool value) {
    const int i = fieldIndex(name);
    return i < 0 ? noField(*impl_, name) : putAt(i, value);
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
    if (!keepOthers) m.unlockRecords(mine);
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
    if (!m.exclusive) m.unlockRecords();
    return st;
}

Status Table::keepLocks(bool on) {
    auto& m = *impl_;
    if (!m.isOpen || m.exclusive || m.keepingLocks == on) return Status::Ok();
    // The pending record first, then the index changes kept since the locks
    // were taken: record before keys.
    Status st;
    if (!on) st = m.flush();
    m.keepingLocks = on;
    for (auto& ix : m.indexes) {
        Status s = ix.ntx->holdLock(on);
        if (st.ok()) st = s;
    }
    if (!on) m.releaseAppendLock();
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

// ---------------------------------------------------------------- index upkeep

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

Status Table::checkIndexKeys(int n) {
    auto& m = *impl_;
    if (!m.isOpen) return Status::Invalid(m.path + ": table is closed");
    if (n < 1 || n > int(m.indexes.size())) return Status::Invalid(m.path + ": no index " + std::to_string(n));
    Status st = m.flush();
    if (st) st = m.refreshCount();
    if (!st) return st;
    const Impl::Index& ix = m.indexes[size_t(n - 1)];
    Ntx& x = *ix.ntx;
    if (x.unique()) return Status::Corrupt(x.path() + ": a unique index keeps one record of each key only");
    const size_t ks = size_t(ix.expr.size());
    // The key of every record, by record number.
    std::vector<char> keys(size_t(m.count) * ks);
    st = m.scan([&](const char* rec, uint32_t r) { ix.expr.eval(rec, r, keys.data() + size_t(r - 1) * ks); });
    if (!st) return st;
    std::vector<bool> seen(size_t(m.count) + 1, false);
    auto differs = [&](const std::string& what) { return Status::Corrupt(x.path() + ": " + what); };
    Ntx::CheckResult r;
    st = x.check(&r, [&](const char* key, uint32_t rec) {
        if (rec < 1 || rec > m.count)
            return differs("names record " + std::to_string(rec) + " of " + std::to_string(m.count));
        if (seen[rec]) return differs("names record " + std::to_string(rec) + " twice");
        seen[rec] = true;
        if (std::memcmp(key, keys.data() + size_t(rec - 1) * ks, ks) != 0)
            return differs("the key of record " + std::to_string(rec) + " is not the record's");
        return Status::Ok();
    });
    if (!st) return st;
    if (r.keys != m.count)
        return differs(std::to_string(r.keys) + " keys for " + std::to_string(m.count) + " records");
    return Status::Ok();
}

}  // namespace st
