/*
 * Writes a ZIP archive into a temporary file beside the target and renames it over the target only
 * in finish(). create() opens that file and resets the state. addFile() and copyMembersOf() then
 * append members in any mix, each adding a ZipMember to members_. finish() writes the central
 * directory from members_, then the end record, syncs the file and renames it. All archive bytes
 * pass through put(), which buffers into out_ and advances offset_ at once. A failure on an open
 * archive goes through failed(), which drops the temporary file, so create() must be called again
 * before more members are added.
 */
#include "app/zipwriter.h"
#include "platform/fileio.h"
#include "base/text.h"
#include "platform/fdio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace st {

namespace {

constexpr uint32_t kLocalSig = 0x04034b50;
constexpr uint32_t kCentralSig = 0x02014b50;
constexpr uint32_t kEndSig = 0x06054b50;
constexpr uint32_t kDescriptorSig = 0x08074b50;
// Fixed sizes of the local header, the central header and the end record, without their
// variable-length names, extras and comments.
constexpr size_t kLocalSize = 30, kCentralSize = 46, kEndSize = 22;
constexpr uint64_t kMax32 = 0xFFFFFFFEull;  // 0xFFFFFFFF itself marks ZIP64 values
constexpr uint16_t kVersionNeeded = 20;
constexpr uint16_t kVersionMadeBy = (3 << 8) | 20;  // Unix, 2.0

// Local header offsets.
constexpr size_t kLocCrc = 14, kLocNameLen = 26, kLocExtraLen = 28;
// Central header offsets.
constexpr size_t kCenFlags = 8, kCenCrc = 16, kCenPacked = 20, kCenSize = 24, kCenNameLen = 28,
                 kCenExtraLen = 30, kCenCommentLen = 32, kCenOffset = 42;
// End record offsets.
constexpr size_t kEndCount = 10, kEndCdSize = 12, kEndCdOffset = 16;

// Little-endian, low byte first, as every ZIP number is stored.
void le16(unsigned char* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void le32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
// No bounds check: the caller must make sure 2 or 4 bytes are readable at p.
uint16_t rd16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t rd32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}


// Examples: "out/a.zip" gives "out", "a.zip" gives "." and "/a.zip" gives "/". The temporary file
// is placed here so the final rename stays within one filesystem.
std::string dirOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}


// Loops until all n bytes arrive at absolute offset off, retrying on EINTR and leaving the file
// position unchanged. A zero read before n bytes means the file is shorter than its records claim.
Status preadAll(int fd, void* buf, size_t n, uint64_t off, const std::string& name) {
    auto* p = static_cast<unsigned char*>(buf);
    while (n > 0) {
        ssize_t r = ::pread(fd, p, n, off_t(off));
        if (r < 0) {
            if (errno == EINTR) continue;
            return Status::Io(name + ": read error (" + errnoText(errno) + ")");
        }
        if (r == 0) return Status::Corrupt(name + ": archive is cut short");
        p += r;
        n -= size_t(r);
        off += uint64_t(r);
    }
    return Status::Ok();
}

}  // namespace

// DOS date packs years since 1980 into bits 9-15, the month into 5-8 and the day into 0-4. DOS
// time packs hours into 11-15, minutes into 5-10 and seconds/2 into 0-4. For example, 14:30:45
// packs to (14<<11)|(30<<5)|22 = 29654.
void dosDateTime(int64_t unixTime, uint16_t* date, uint16_t* time) {
    std::time_t t = std::time_t(unixTime);
    std::tm tm{};
    localtime_r(&t, &tm);
    int year = tm.tm_year + 1900;
    // The 7-bit year offset cannot go below 1980, so earlier times are clamped to the earliest
    // value.
    if (year < 1980) {
        *date = (0 << 9) | (1 << 5) | 1;
        *time = 0;
        return;
    }
    // 1980 + 127 = 2107, the largest 7-bit offset.
    if (year > 2107) {
        *date = uint16_t((127 << 9) | (12 << 5) | 31);
        *time = uint16_t((23 << 11) | (59 << 5) | 29);
        return;
    }
    *date = uint16_t(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    *time = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (std::min(tm.tm_sec, 59) / 2));
}

// Destroying an unfinished writer removes its temporary file.
ZipWriter::~ZipWriter() { abandon(); }

// Each step checks its own state, so a second call, or a call after finish(), does nothing more.
void ZipWriter::abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tmp_.empty()) {
        ::unlink(tmp_.c_str());
        tmp_.clear();
    }
    out_.clear();
}

// Lets every error path both drop the archive and return its status in one statement.
Status ZipWriter::failed(Status st) {
    abandon();
    return st;
}

// Starts over: any previous unfinished archive is dropped first.
Status ZipWriter::create(const std::string& target, int level) {
    abandon();
    members_.clear();
    offset_ = 0;
    target_ = target;
    // Levels outside the range are clamped, so 0 becomes 1 and 12 becomes 9.
    level_ = std::clamp(level, 1, 9);
    // "out/a.zip" gives "out/.a.zip.XXXXXX": a hidden name in the target's own directory.
    std::string tmpl = dirOf(target) + "/." + baseOf(target) + ".XXXXXX";
    // mkstemp replaces the X's in tmpl itself, which is why the finished template is kept as tmp_.
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return Status::Io(target + ": cannot create the archive (" + errnoText(errno) + ")");
    // umask can only be read by setting it, so it is set and restored at once. The file then gets
    // the mode an ordinary new file would have, rather than mkstemp's private one.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    fd_ = fd;
    tmp_ = tmpl;
    out_.reserve(kChunk + 64 * 1024);
    return Status::Ok();
}

// Writes at the current position through the fileIo seam, then moves the position forward by hand.
// This way, sequential output and the positioned header patch in addFile share one descriptor.
Status ZipWriter::writeAll(const void* data, size_t n) {
    // Through the file seam (platform/fileio.h), at the file's position.
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0) return Status::Io(target_ + ": write error (" + errnoText(errno) + ")");
    if (int e = fileIo().pwriteAll(fd_, data, n, uint64_t(at))) {
        if (e == ENOSPC || e == EDQUOT) return Status::NoSpace(target_ + ": disk full");
        if (e == EFBIG) return Status::NoSpace(target_ + ": file size limit reached");
        return Status::Io(target_ + ": write error (" + errnoText(e) + ")");
    }
    if (::lseek(fd_, at + off_t(n), SEEK_SET) < 0)
        return Status::Io(target_ + ": write error (" + errnoText(errno) + ")");
    return Status::Ok();
}

// The buffer is cleared even when the write fails; the caller then abandons the archive.
Status ZipWriter::flushOut() {
    if (out_.empty()) return Status::Ok();
    Status st = writeAll(out_.data(), out_.size());
    out_.clear();
    return st;
}

// offset_ grows when bytes are buffered, not when they are written. It is therefore always the
// file offset the next put byte will land at.
Status ZipWriter::put(const void* data, size_t n) {
    auto* p = static_cast<const unsigned char*>(data);
    out_.insert(out_.end(), p, p + n);
    offset_ += n;
    if (out_.size() >= kChunk) return flushOut();
    return Status::Ok();
}

Status ZipWriter::addFile(const std::string& path, const std::string& memberName) {
    if (fd_ < 0) return Status::Invalid(target_ + ": the archive is not open");
    // The name length has to fit the 16-bit field of both headers.
    if (memberName.empty() || memberName.size() > 0xFFFF)
        return failed(Status::Invalid(path + ": unusable member name"));
    // The end record counts entries in 16 bits.
    if (members_.size() >= 0xFFFF) return failed(Status::Invalid(target_ + ": more than 65535 files"));

    // A link is never followed here: the caller hands in the file itself.
    int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) return failed(Status::Io(path + ": cannot be read (" + errnoText(errno) + ")"));
    struct stat sb;
    if (::fstat(in, &sb) != 0 || !S_ISREG(sb.st_mode)) {
        ::close(in);
        return failed(Status::Io(path + ": not a regular file"));
    }
    // Checked up front, and again while reading, because the file may grow after fstat.
    if (uint64_t(sb.st_size) > kMax32) {
        ::close(in);
        return failed(Status::Invalid(path + ": 4 GiB or more, too large for a ZIP archive"));
    }
    // The local header offset is stored in 32 bits.
    if (offset_ > kMax32) {
        ::close(in);
        return failed(Status::Invalid(target_ + ": the archive would reach 4 GiB, too large for a ZIP archive"));
    }
    ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);

    ZipMember m;
    m.name = memberName;
    m.method = 8;
    // Bits 1 and 2 record the deflate option: 0x0002 for levels 8-9, 0x0004 for levels 1-2, and 0
    // otherwise (for example, level 6).
    m.flags = level_ >= 8 ? 0x0002 : (level_ <= 2 ? 0x0004 : 0);
    dosDateTime(int64_t(sb.st_mtime), &m.dosDate, &m.dosTime);
    // The Unix mode goes in the high 16 bits, so a regular file with mode 0100644 gives
    // 0x81A40000.
    m.external = uint32_t(sb.st_mode & 0xFFFF) << 16;
    m.offset = offset_;

    // CRC and sizes stay zero here and are patched in after the data has been deflated. The extra
    // length stays 0.
    unsigned char hdr[kLocalSize] = {};
    le32(hdr, kLocalSig);
    le16(hdr + 4, kVersionNeeded);
    le16(hdr + 6, m.flags);
    le16(hdr + 8, m.method);
    le16(hdr + 10, m.dosTime);
    le16(hdr + 12, m.dosDate);
    le16(hdr + kLocNameLen, uint16_t(m.name.size()));
    Status st = put(hdr, sizeof hdr);
    if (st.ok()) st = put(m.name.data(), m.name.size());
    if (!st.ok()) {
        ::close(in);
        return failed(st);
    }

    z_stream zs{};
    // Negative window bits give raw deflate with no zlib header or trailer, which is what ZIP
    // method 8 stores.
    if (deflateInit2(&zs, level_, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        ::close(in);
        return failed(Status::Io("zlib: cannot start the compressor"));
    }
    std::vector<unsigned char> inBuf(kChunk), zBuf(kChunk);
    uLong crc = crc32(0L, Z_NULL, 0);
    uint64_t size = 0, packed = 0;
    bool eof = false;
    // The final read returns 0 and is still passed through deflate, with Z_FINISH and no input, to
    // end the stream.
    while (st.ok() && !eof) {
        ssize_t n = ::read(in, inBuf.data(), inBuf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            st = Status::Io(path + ": read error (" + errnoText(errno) + ")");
            break;
        }
        eof = n == 0;
        size += uint64_t(n);
        if (size > kMax32) {
            st = Status::Invalid(path + ": 4 GiB or more, too large for a ZIP archive");
            break;
        }
        crc = crc32(crc, inBuf.data(), uInt(n));
        zs.next_in = inBuf.data();
        zs.avail_in = uInt(n);
        int flush = eof ? Z_FINISH : Z_NO_FLUSH;
        int rc;
        // Drains the compressor. It repeats while an output chunk comes back completely full (more
        // may be pending), and when finishing, until Z_STREAM_END.
        do {
            zs.next_out = zBuf.data();
            zs.avail_out = uInt(zBuf.size());
            rc = deflate(&zs, flush);
            if (rc == Z_STREAM_ERROR) {
                st = Status::Io("zlib: compressor error");
                break;
            }
            size_t got = zBuf.size() - zs.avail_out;
            packed += got;
            if (got) st = put(zBuf.data(), got);
        } while (st.ok() && (zs.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END)));
    }
    deflateEnd(&zs);
    ::close(in);
    if (!st.ok()) return failed(st);
    // The compressed size must also fit the 32-bit header fields.
    if (packed > kMax32 || offset_ > kMax32 + 1)
        return failed(Status::Invalid(target_ + ": the archive would reach 4 GiB, too large for a ZIP archive"));

    m.crc = uint32_t(crc);
    m.size = size;
    m.packed = packed;

    // Now the CRC and sizes are known: put them into the local header.
    st = flushOut();
    if (!st.ok()) return failed(st);
    // CRC, compressed size and uncompressed size lie at 14, 18 and 22, one after another.
    unsigned char fix[12];
    le32(fix, m.crc);
    le32(fix + 4, uint32_t(m.packed));
    le32(fix + 8, uint32_t(m.size));
    // A positioned write leaves the file position at the end, so the next member continues there.
    if (int e = fileIo().pwriteAll(fd_, fix, sizeof fix, m.offset + kLocCrc))
        return failed(Status::Io(target_ + ": write error (" + errnoText(e) + ")"));
    members_.push_back(std::move(m));
    return Status::Ok();
}

Status ZipWriter::copyMembersOf(const std::string& archive, const std::vector<std::string>& except) {
    if (fd_ < 0) return Status::Invalid(target_ + ": the archive is not open");
    int in = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return failed(Status::Io(archive + ": cannot be read (" + errnoText(errno) + ")"));
    // Closes the input archive on every return path below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{in};
    struct stat sb;
    if (::fstat(in, &sb) != 0) return failed(Status::Io(archive + ": cannot be read"));
    const uint64_t fileSize = uint64_t(sb.st_size);
    if (fileSize < kEndSize) return failed(Status::Corrupt(archive + ": not a ZIP archive"));

    // The end record is in the last 22 bytes plus up to 65535 of comment.
    size_t tail = size_t(std::min<uint64_t>(fileSize, kEndSize + 0xFFFF));
    std::vector<unsigned char> buf(tail);
    Status st = preadAll(in, buf.data(), tail, fileSize - tail, archive);
    if (!st.ok()) return failed(st);
    long endAt = -1;
    // Scans backward from the last place a record could start, so the match nearest the end is
    // taken.
    for (long i = long(tail) - long(kEndSize); i >= 0; --i) {
        if (rd32(&buf[size_t(i)]) == kEndSig) {
            endAt = i;
            break;
        }
    }
    if (endAt < 0) return failed(Status::Corrupt(archive + ": not a ZIP archive (no end record)"));
    const unsigned char* end = &buf[size_t(endAt)];
    uint16_t count = rd16(end + kEndCount);
    uint32_t cdSize = rd32(end + kEndCdSize), cdOffset = rd32(end + kEndCdOffset);
    // All-ones values mean the real numbers are held in a ZIP64 record, which this code does not
    // read.
    if (count == 0xFFFF || cdSize == 0xFFFFFFFF || cdOffset == 0xFFFFFFFF)
        return failed(Status::Invalid(archive + ": a ZIP64 archive, which cannot be added to"));
    // Summed in 64 bits so a large offset cannot wrap around.
    if (uint64_t(cdOffset) + cdSize > fileSize) return failed(Status::Corrupt(archive + ": damaged central directory"));

    std::vector<unsigned char> cd(cdSize);
    st = preadAll(in, cd.data(), cdSize, cdOffset, archive);
    if (!st.ok()) return failed(st);

    std::vector<unsigned char> chunk(kChunk);
    size_t pos = 0;
    for (uint16_t i = 0; i < count; ++i) {
        if (pos + kCentralSize > cd.size() || rd32(&cd[pos]) != kCentralSig)
            return failed(Status::Corrupt(archive + ": damaged central directory"));
        const unsigned char* c = &cd[pos];
        // For example, a 10-byte name with no extra and no comment gives a 56-byte record.
        size_t recLen = kCentralSize + rd16(c + kCenNameLen) + rd16(c + kCenExtraLen) + rd16(c + kCenCommentLen);
        if (pos + recLen > cd.size()) return failed(Status::Corrupt(archive + ": damaged central directory"));
        ZipMember m;
        m.name.assign(reinterpret_cast<const char*>(c + kCentralSize), rd16(c + kCenNameLen));
        m.flags = rd16(c + kCenFlags);
        m.crc = rd32(c + kCenCrc);
        m.packed = rd32(c + kCenPacked);
        m.size = rd32(c + kCenSize);
        uint32_t localAt = rd32(c + kCenOffset);
        // The whole record is kept so finish() writes it unchanged, apart from the offset patched
        // below.
        m.rawCentral.assign(reinterpret_cast<const char*>(c), recLen);
        pos += recLen;
        if (m.packed == 0xFFFFFFFF || m.size == 0xFFFFFFFF || localAt == 0xFFFFFFFF)
            return failed(Status::Invalid(archive + ": a ZIP64 archive, which cannot be added to"));
        // Names are compared without regard to case.
        bool skip = std::any_of(except.begin(), except.end(), [&](const std::string& n) { return equalsIgnoreCase(n, m.name); });
        if (skip) continue;

        unsigned char loc[kLocalSize];
        st = preadAll(in, loc, kLocalSize, localAt, archive);
        if (!st.ok()) return failed(st);
        if (rd32(loc) != kLocalSig) return failed(Status::Corrupt(archive + ": damaged member " + m.name));
        // The local name and extra lengths may differ from the central ones, so they are read from
        // the local header itself.
        uint64_t length = kLocalSize + rd16(loc + kLocNameLen) + rd16(loc + kLocExtraLen) + m.packed;
        if (m.flags & 0x0008) {  // sizes follow the data in a descriptor
            unsigned char sig[4];
            st = preadAll(in, sig, 4, localAt + length, archive);
            if (!st.ok()) return failed(st);
            // A data descriptor holds the CRC and two sizes (12 bytes), plus 4 more when it starts
            // with the optional signature.
            length += rd32(sig) == kDescriptorSig ? 16 : 12;
        }
        if (localAt + length > fileSize) return failed(Status::Corrupt(archive + ": damaged member " + m.name));
        if (offset_ > kMax32)
            return failed(Status::Invalid(target_ + ": the archive would reach 4 GiB, too large for a ZIP archive"));
        m.offset = offset_;
        // The copied member moves to a new offset, so its kept central record must point there.
        le32(reinterpret_cast<unsigned char*>(m.rawCentral.data()) + kCenOffset, uint32_t(m.offset));
        // Copies the local header, the data and any descriptor byte for byte, one chunk at a time,
        // without decompressing.
        for (uint64_t done = 0; done < length;) {
            size_t n = size_t(std::min<uint64_t>(chunk.size(), length - done));
            st = preadAll(in, chunk.data(), n, localAt + done, archive);
            if (st.ok()) st = put(chunk.data(), n);
            if (!st.ok()) return failed(st);
            done += n;
        }
        members_.push_back(std::move(m));
    }
    return Status::Ok();
}

Status ZipWriter::finish() {
    if (fd_ < 0) return Status::Invalid(target_ + ": the archive is not open");
    // The central directory starts right where the last member ended.
    const uint64_t cdOffset = offset_;
    Status st;
    for (const ZipMember& m : members_) {
        if (!m.rawCentral.empty()) {
            st = put(m.rawCentral.data(), m.rawCentral.size());
        } else {
            // For new members, disk number, internal attributes, extra length and comment length
            // all stay zero.
            unsigned char c[kCentralSize] = {};
            le32(c, kCentralSig);
            le16(c + 4, kVersionMadeBy);
            le16(c + 6, kVersionNeeded);
            le16(c + kCenFlags, m.flags);
            le16(c + 10, m.method);
            le16(c + 12, m.dosTime);
            le16(c + 14, m.dosDate);
            le32(c + kCenCrc, m.crc);
            le32(c + kCenPacked, uint32_t(m.packed));
            le32(c + kCenSize, uint32_t(m.size));
            le16(c + kCenNameLen, uint16_t(m.name.size()));
            le32(c + 38, m.external);
            le32(c + kCenOffset, uint32_t(m.offset));
            st = put(c, sizeof c);
            if (st.ok()) st = put(m.name.data(), m.name.size());
        }
        if (!st.ok()) return failed(st);
    }
    const uint64_t cdSize = offset_ - cdOffset;
    if (cdOffset > kMax32 || cdSize > kMax32)
        return failed(Status::Invalid(target_ + ": the archive would reach 4 GiB, too large for a ZIP archive"));
    unsigned char e[kEndSize] = {};
    le32(e, kEndSig);
    // Single-disk archive: entries on this disk equal entries in all.
    le16(e + 8, uint16_t(members_.size()));
    le16(e + kEndCount, uint16_t(members_.size()));
    le32(e + kEndCdSize, uint32_t(cdSize));
    le32(e + kEndCdOffset, uint32_t(cdOffset));
    st = put(e, sizeof e);
    // The end record must reach the file before fsync.
    if (st.ok()) st = flushOut();
    if (!st.ok()) return failed(st);
    // Syncs the data before the rename, so the name never points at an incomplete file.
    if (int e = fileIo().fsync(fd_)) return failed(Status::Io(target_ + ": write error (" + errnoText(e) + ")"));
    // fd_ is cleared first, so failed() cannot close the same descriptor a second time.
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return failed(Status::Io(target_ + ": write error (" + errnoText(errno) + ")"));
    // Within one directory, rename replaces the target in a single step: readers see either the
    // old archive or the new one.
    if (int e = fileIo().rename(tmp_, target_))
        return failed(Status::Io(target_ + ": cannot put the new archive in place (" + errnoText(e) + ")"));
    // The temporary name no longer exists, so abandon() must not unlink anything later.
    tmp_.clear();
    // Make the rename itself durable.
    (void)syncDirOf(target_);
    return Status::Ok();
}

}  // namespace st
