// One dBASE III table with its NTX indexes: opening and closing, navigation
// with deleted records hidden, seeks and index orders (the cursor and the
// facade; the other concerns are listed in table_impl.h).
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
#include "store/table_impl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/fileio.h"
#include "text/bytes.h"

namespace st {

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
    if (fstat(m->file.fd(), &sb) != 0) return fileError(path, "stat failed", errno);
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
        m->names.add(m->hdr.fields[i].def.name, int(i));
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
    impl_->lastError = impl_->keepingLocks ? keepLocks(false) : impl_->flush();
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

int Table::fieldIndex(std::string_view name) const { return impl_->names.lookup(name); }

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

// ---------------------------------------------------------------- navigation

void Table::Impl::setCursorFromRecord() {
    if (order > 0 && !atEof) {
        const auto& ix = indexes[size_t(order - 1)];
        cursorKey.resize(size_t(ix.expr.size()));
        ix.expr.eval(cur, recno, cursorKey.data());
    }
}

// Next visible record in physical order after r; 0 when none.
Status Table::Impl::nextPhysical(uint32_t r, uint32_t* out) {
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

Status Table::Impl::prevPhysical(uint32_t r, uint32_t* out) {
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

// From an index entry (in pos) forward to the first entry whose record
// is visible; positions there.  *ok false when none is left.
Status Table::Impl::visibleForward(bool* ok, std::string_view prefix, bool matchPrefix) {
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
        st = x.after(k.data(), pos.rec, &pos);
        if (!st) return st;
    }
}

Status Table::Impl::visibleBackward(bool* ok) {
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

Status Table::Impl::checkIndexRec(uint32_t r) {
    if (r >= 1 && r <= count) return Status::Ok();
    Status st = refreshCount();
    if (!st) return st;
    if (r >= 1 && r <= count) return Status::Ok();
    return Status::Corrupt(ctl().ntx->path() + ": damaged index: it names record " + std::to_string(r) +
                           " of " + path + ", which has " + std::to_string(count));
}

Status Table::Impl::top() {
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

Status Table::Impl::bottom() {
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
Status Table::Impl::stepForward() {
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
        Status s = x.after(fromKey.data(), fromRec, &pos);
        if (s) s = visibleForward(&ok);
        return s;
    });
    if (!st) return st;
    if (!ok) setPhantom();
    return Status::Ok();
}

// One step back; *ok false at the beginning (position unchanged).
Status Table::Impl::stepBackward(bool* ok) {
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

// ---------------------------------------------------------------- indexes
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
    m.lastError = m.keepingLocks ? keepLocks(false) : m.flush();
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
Status Table::verifyIndex(int n) {
    auto& m = *impl_;
    if (n < 1 || n > int(m.indexes.size())) return Status::Invalid(m.path + ": no index " + std::to_string(n));
    Status st = m.flush();
    if (!st) return st;
    Ntx::CheckResult r;
    return m.indexes[size_t(n - 1)].ntx->check(&r);
}

}  // namespace st
