// Reading a table: the record count, the read-ahead of consecutive records,
// reads through views of the file, and the field values of the current record.
#include "store/table_impl.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "text/bytes.h"

namespace st {

namespace {

// The read-ahead reads at most 64 KiB at a time.
constexpr size_t kChunkBytes = 64 * 1024;
// In shared mode, a read-ahead older than one second is stale, since other stations may have
// written since.
constexpr double kSharedReadAheadSeconds = 1.0;

}  // namespace

Status Table::Impl::refreshCount() {
    // An exclusive table's count is the one kept in memory; in shared mode it is re-read from the
    // header on each call.
    if (exclusive) return Status::Ok();
    uint8_t b[4];
    size_t got;
    Status st = file.read(dbf::kCount, b, 4, &got);
    if (!st) return st;
    if (got < 4) return Status::Corrupt(path + ": header cut short");
    uint32_t c = bytes::get32(b);
    if (c > dbf::kMaxRecords) return Status::Corrupt(path + ": record count out of range");
    // A changed count drops the read-ahead, since records in it may have changed too.
    if (c != count) dropChunk();
    count = c;
    return Status::Ok();
}

bool Table::Impl::chunkFresh() const {
    if (chunkCount == 0) return false;
    // No one else writes an exclusive table, so its read-ahead never goes stale.
    if (exclusive) return true;
    return clock::monotonicSeconds() - chunkTime < kSharedReadAheadSeconds;
}

Status Table::Impl::loadChunk(uint32_t r) {
    // With 100-byte records, per is 655; starting at record count-9, only 10 are read. A record
    // longer than 64 KiB still gives one record per chunk.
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
    // Only whole records count: a read cut short inside a record drops that record from the chunk.
    chunkCount = uint32_t(got / recLen());
    chunkTime = exclusive ? 0 : clock::monotonicSeconds();
    if (chunkCount == 0)
        return Status::Corrupt(path + ": record " + std::to_string(r) + " lies past the end of the file");
    return Status::Ok();
}

// Pointer to the bytes of record r (1..count), through the read-ahead
// when `ahead`, else read fresh into `buf`.
Status Table::Impl::recordBytes(uint32_t r, bool ahead, std::string& buf, const char** out) {
    // A mapped record is served straight from the mapping, with no copy.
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
    // A missing, stale or non-covering read-ahead is replaced by a new chunk that starts at r, so
    // r is its first record.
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

// The returned pointer may be in scratch or the chunk, so the answer is taken at once, before
// another read overwrites it.
Status Table::Impl::isDeleted(uint32_t r, bool ahead, bool* del) {
    const char* p;
    Status st = recordBytes(r, ahead, scratch, &p);
    if (!st) return st;
    *del = p[0] == dbf::kDeleted;
    return Status::Ok();
}

Status Table::Impl::setPos(uint32_t r, bool ahead) {
    const char* p;
    Status st = recordBytes(r, ahead, scratch, &p);
    if (!st) return st;
    // A mapped table points cur into the mapping (own() copies it before a write); otherwise p may
    // be scratch or the chunk, which the next read overwrites, so it is copied into rec.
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

// Reads all records from 1 to count in big blocks.
Status Table::Impl::scan(const std::function<void(const char*, uint32_t)>& fn) {
    // If the mapping reaches the last record, every record is served from it; otherwise records
    // are read in blocks of about 1 MiB (10485 records of 100 bytes).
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
        // The record named is the first one not fully read: 250 bytes got of 100-byte records
        // names r+2.
        if (got < n * recLen())
            return Status::Corrupt(path + ": record " + std::to_string(r + got / recLen()) +
                                   " lies past the end of the file");
        // The pointer given to fn is valid only during the call, since the buffer is reused for
        // the next block.
        for (size_t i = 0; i < n; ++i) fn(buf.data() + i * recLen(), r + uint32_t(i));
        r += uint32_t(n);
    }
    return Status::Ok();
}

// ---------------------------------------------------------------- fields

std::string_view Table::raw(int i) const {
    const auto& m = *impl_;
    // A negative index, as fieldIndex gives for an unknown name, converts to a huge size_t and so
    // also gives an empty view.
    if (size_t(i) >= m.info.size()) return {};
    const auto& f = m.info[size_t(i)];
    return std::string_view(m.cur + f.offset, size_t(f.width));
}

std::string_view Table::record() const { return std::string_view(impl_->cur, impl_->recLen()); }

int Table::fieldOffset(int i) const {
    const auto& m = *impl_;
    return size_t(i) < m.info.size() ? m.info[size_t(i)].offset : -1;
}

std::string Table::str(std::string_view name) const { return std::string(raw(fieldIndex(name))); }

std::string Table::trimmed(std::string_view name) const {
    return std::string(bytes::trimRight(raw(fieldIndex(name))));
}

Decimal Table::numAt(int i) const {
    const auto& m = *impl_;
    if (size_t(i) >= m.info.size()) return Decimal();
    const auto& f = m.info[size_t(i)];
    // N fields are decoded with their declared decimals; other types go through
    // decodeNumberOrZero.
    if (f.type == 'N') return dbf::decodeNumberField(m.cur + f.offset, f.width, f.decimals, f.offset);
    return dbf::decodeNumberOrZero(m.cur + f.offset, f.width);
}

Date Table::dateAt(int i) const {
    const auto& m = *impl_;
    // Only an 8-byte field is decoded as a date; any other width, or an unknown field, gives an
    // empty Date.
    if (size_t(i) >= m.info.size() || m.info[size_t(i)].width != 8) return Date{};
    return dbf::decodeDate(m.cur + m.info[size_t(i)].offset);
}

Decimal Table::num(std::string_view name) const { return numAt(fieldIndex(name)); }
Date Table::date(std::string_view name) const { return dateAt(fieldIndex(name)); }

bool Table::logical(std::string_view name) const {
    auto v = raw(fieldIndex(name));
    return !v.empty() && dbf::decodeLogical(v[0]);
}

std::string Table::evalKey(std::string_view keyExpr) const {
    KeyExpr expr;
    // The expression is compiled anew on every call; if compiling fails, the key is an empty
    // string.
    if (!KeyExpr::compile(keyExpr, impl_->hdr.fields, &expr)) return {};
    return expr.eval(impl_->cur, impl_->recno);
}

}  // namespace st
