// Copying the records of one table into another of a different layout,
// field by field by name.
#include "store/table_impl.h"

#include <cstring>

#include "text/bytes.h"

namespace st {

namespace {

// Converts one field value between layouts, as an append by field name does.
Status convertField(const dbf::Field& sf, const char* src, const dbf::Field& df, char* dst) {
    // Fills the destination field from the source field, converting by the two fields' type
    // letters; only a number too wide for its numeric destination is an error.
    const int sw = sf.def.width, dw = df.def.width;
    std::string_view sv(src, size_t(sw));
    // The destination starts as spaces, so every early return leaves it blank: a blank or
    // undecodable source, or a pair of types with no conversion (an N source into a D field, say).
    std::memset(dst, ' ', size_t(dw));
    char st = sf.def.type, dt = df.def.type;
    if (dt == 'C' || dt == 'M') {
        // A numeric source is right-aligned, so its leading spaces are dropped before the text is
        // stored: "   42" arrives as "42".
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
        // Only N and C sources are decoded as numbers; any other source type, or text that does
        // not decode, leaves the number blank rather than failing.
        std::optional<Decimal> v = (st == 'N' || st == 'C') ? dbf::decodeNumber(src, sw) : std::nullopt;
        if (!v) return Status::Ok();
        if (!dbf::encodeNumber(dst, dw, df.def.decimals, *v))
            return Status::Invalid("field " + df.def.name + ": " + v->str(df.def.decimals) + " does not fit N(" +
                                   std::to_string(dw) + "," + std::to_string(df.def.decimals) + ")");
        return Status::Ok();
    }
    if (dt == 'D') {
        if (st == 'D' || st == 'C') {
            // A source narrower than 8 bytes cannot hold a date and gives an empty one, which
            // leaves the field blank.
            Date d = sw >= 8 ? dbf::decodeDate(src) : Date{};
            if (!d.empty()) dbf::encodeDateField(dst, d);
        }
        return Status::Ok();
    }
    if (dt == 'L') {
        if (st == 'L' || st == 'C') {
            // Only the first byte counts: true per decodeLogical gives 'T', one of F/f/N/n gives
            // 'F', and anything else stays blank.
            char c = src[0];
            if (dbf::decodeLogical(c)) *dst = 'T';
            else if (c == 'F' || c == 'f' || c == 'N' || c == 'n') *dst = 'F';
        }
        return Status::Ok();
    }
    // Other destination types have no conversion and stay blank.
    return Status::Ok();
}

}  // namespace

Status Table::appendFrom(Table& src) {
    auto& m = *impl_;
    auto& s = *src.impl_;
    if (!m.isOpen || !s.isOpen) return Status::Invalid(m.path + ": table is closed");
    // Both tables are flushed so pending writes reach the file before the source is read, and the
    // source count is re-read from its header.
    Status st = m.flush();
    if (st) st = s.flush();
    if (!st) return st;
    st = s.refreshCount();
    if (!st) return st;
    // map[i] is the source field that fills destination field i, matched by name; a negative entry
    // means no source field, so field i stays blank.
    std::vector<int> map(m.hdr.fields.size(), -1);
    for (size_t i = 0; i < m.hdr.fields.size(); ++i) {
        map[i] = s.names.lookup(m.hdr.fields[i].def.name);
    }
    std::string image(m.recLen(), ' ');
    auto compose = [&](const char* srec) -> Status {
        // Reset for each record so that nothing carries over from the previous record.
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
    // The first pass only composes each live record and keeps the first failure with its record
    // number; nothing is written yet.
    st = s.scan([&](const char* srec, uint32_t r) {
        if (!bad.ok() || srec[0] == dbf::kDeleted) return;
        Status c = compose(srec);
        if (!c) bad = Status::Invalid(s.path + " record " + std::to_string(r) + ": " + c.message());
    });
    if (!st) return st;
    if (!bad.ok()) return bad;
    Status failed;
    // The second pass appends and flushes each record in turn, so each is written with its count
    // and keys before the next; a failure stops further appends.
    st = s.scan([&](const char* srec, uint32_t) {
        if (!failed.ok() || srec[0] == dbf::kDeleted) return;
        if (Status c = compose(srec); !c) {
            failed = c;
            return;
        }

        if (Status a = m.append(image.data()); !a) {
            failed = a;
            return;
        }
        Status f = m.flush();
        if (!f) failed = f;
    });
    if (!st) return st;
    // In shared mode, drops the record locks that the appends left held.
    if (!m.exclusive) m.unlockRecords();
    m.moved();
    return failed;
}

void Table::setMoveHook(std::function<void()> hook) { impl_->moveHook = std::move(hook); }

}  // namespace st

