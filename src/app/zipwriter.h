// A ZIP archive writer (the published PKWARE format, deflate through zlib).
//
// Layout written, all numbers little-endian:
//
//   local file header (30 bytes + name), per member, followed by its data:
//     0  u32 signature 0x04034b50     14 u32 CRC-32
//     4  u16 version needed (20)      18 u32 compressed size
//     6  u16 flags                    22 u32 uncompressed size
//     8  u16 method (8 = deflate)     26 u16 name length
//    10  u16 DOS time                 28 u16 extra length (0)
//    12  u16 DOS date                 30     name
//   central directory header (46 bytes + name), per member:
//     0  u32 signature 0x02014b50     20 u32 compressed size
//     4  u16 version made by (Unix)   24 u32 uncompressed size
//     6  u16 version needed (20)      28 u16 name length
//     8  u16 flags                    30 u16 extra length
//    10  u16 method                   32 u16 comment length
//    12  u16 DOS time                 34 u16 disk number start
//    14  u16 DOS date                 36 u16 internal attributes
//    16  u32 CRC-32                   38 u32 external attributes (mode << 16)
//                                     42 u32 offset of the local header
//   end of central directory record (22 bytes):
//     0  u32 signature 0x06054b50     10 u16 entries in all
//     4  u16 this disk                12 u32 size of the central directory
//     6  u16 disk with the directory  16 u32 offset of the central directory
//     8  u16 entries on this disk     20 u16 comment length
//
// Members are streamed: a file is read in chunks, deflated and its CRC
// computed as it goes; the local header is written first with zero CRC and
// sizes and patched in place once the member is complete, so memory use does
// not depend on the sizes of the files.  Members and archives of 4 GiB or
// more (and more than 65535 members) do not fit this format and are refused.
//
// The archive is built under a temporary name in the target directory and
// renamed over the target only by finish(); an archive that is abandoned (a
// failed add, a destroyed writer, a killed process) never replaces the file
// that was there before.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"

namespace st {

struct ZipMember {
    std::string name;
    uint32_t crc = 0;
    uint64_t size = 0;        // uncompressed
    uint64_t packed = 0;      // compressed
    uint16_t method = 8;
    uint16_t flags = 0;
    uint16_t dosTime = 0, dosDate = 0;
    uint32_t external = 0;
    uint64_t offset = 0;      // of the local header
    std::string rawCentral;   // a member copied from another archive keeps its own record
};

class ZipWriter {
public:
    ZipWriter() = default;
    ~ZipWriter();  // abandons an archive that was not finished
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Starts a new archive that will replace `target` when finished.
    Status create(const std::string& target, int level = 8);
    // Copies every member of an existing archive into this one as it stands
    // (compressed data untouched), so files can be added to an archive;
    // members named in `except` (any case) are left out, as they are about
    // to be added afresh.
    Status copyMembersOf(const std::string& archive, const std::vector<std::string>& except = {});
    // Adds a file under `memberName`.
    Status addFile(const std::string& path, const std::string& memberName);
    // Writes the central directory, makes the data durable and renames the
    // archive over the target.
    Status finish();
    // Drops the unfinished archive (its temporary file is removed).
    void abandon();

    const std::vector<ZipMember>& members() const { return members_; }
    uint64_t bytesWritten() const { return offset_; }
    const std::string& tempPath() const { return tmp_; }

    // Read and write chunk size (memory use is about three chunks plus the
    // compressor's own state, whatever the sizes of the files).
    static constexpr size_t kChunk = 256 * 1024;

private:
    Status writeAll(const void* data, size_t n);
    Status flushOut();
    Status put(const void* data, size_t n);
    Status failed(Status st);

    int fd_ = -1;
    int level_ = 8;
    std::string target_, tmp_;
    uint64_t offset_ = 0;  // bytes of the archive so far, buffered ones included
    std::vector<unsigned char> out_;
    std::vector<ZipMember> members_;
};

// The DOS date and time of a Unix time in local time (1980-01-01 00:00 for
// anything earlier, 2107-12-31 23:59:58 for anything later).
void dosDateTime(int64_t unixTime, uint16_t* date, uint16_t* time);

}  // namespace st
