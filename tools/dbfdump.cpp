// Prints a dBASE III table: its header, its fields and its records.
//
//   dbfdump [options] file.dbf
//     -h        header only (with the size check)
//     -f        fields only
//     -r        records only
//     -n N      at most N records
//     -x f.ntx  records in the order of that index (deleted ones hidden)
//     -d        hide deleted records in physical order too
//
// Records are printed as "recno|flag|field|field|..." with the stored bytes
// of every field (trailing blanks cut); the flag is '*' for a deleted record.
// Exit status: 0 when the table is sound, 1 when it cannot be read.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "text/bytes.h"
#include "store/dbf_format.h"
#include "store/table.h"

using namespace st;

namespace {

void usage() {
    std::fprintf(stderr, "usage: dbfdump [-h|-f|-r] [-n N] [-x index.ntx] [-d] file.dbf\n");
}

// Reads at most the first 64 KiB of the table. It prints the raw 32-byte header whenever that many
// bytes were read, then judges the header and the file size. It returns 1 when the header is
// damaged or the file is too short for its records, and 0 otherwise.
int printHeader(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        std::perror(path.c_str());
        return 1;
    }
    // parseHeader reports through needed a header longer than the bytes read; that case is printed
    // below as damage.
    std::vector<uint8_t> head(65536);
    size_t got = std::fread(head.data(), 1, head.size(), f);
    std::fclose(f);
    struct stat sb;
    // The file size from stat is compared below with the size the header promises.
    stat(path.c_str(), &sb);
    dbf::Header h;
    size_t needed;
    Status st = dbf::parseHeader(head.data(), got, path, &h, &needed);
    // The raw fields are printed even when parsing failed, so a damaged header can still be
    // inspected.
    if (got >= 32) {
        std::printf("file            %s (%lld bytes)\n", path.c_str(), (long long)sb.st_size);
        std::printf("version         0x%02X%s\n", head[0], head[0] == 0x83 ? " (with memo)" : "");
        // The year byte is passed through dbf::decodeYear, while month and day are printed as
        // stored.
        std::printf("last update     byte %u -> %04d-%02d-%02d\n", head[1], dbf::decodeYear(head[1]), head[2], head[3]);
        std::printf("records         %u\n", bytes::get32(head.data() + dbf::kCount));
        std::printf("header length   %u\n", bytes::get16(head.data() + dbf::kHeaderLength));
        std::printf("record length   %u\n", bytes::get16(head.data() + dbf::kRecordLength));
    }
    // Parsing may succeed and still leave needed non-zero; both cases are reported as damage.
    if (!st || needed) {
        std::printf("DAMAGED: %s\n", st ? "header longer than the file" : st.message().c_str());
        return 1;
    }
    // The sum is done in 64 bits so that a large record count times the record length cannot wrap.
    // For example, a 97-byte header and 10 records of 25 bytes end at 347, so a 348-byte file
    // "ends with the end mark".
    uint64_t expected = uint64_t(h.headerLength) + uint64_t(h.count) * uint64_t(h.recordLength);
    std::printf("data ends at    %llu; file %s\n", (unsigned long long)expected,
                uint64_t(sb.st_size) < expected        ? "TOO SHORT (damaged)"
                : uint64_t(sb.st_size) == expected     ? "has no end mark"
                : uint64_t(sb.st_size) == expected + 1 ? "ends with the end mark"
                                                       : "has bytes past the last record");
    // Only a file shorter than its records is an error. A missing end mark or extra bytes past the
    // last record still exit with 0.
    return uint64_t(sb.st_size) < expected ? 1 : 0;
}

// Trailing blanks are cut, so fields padded with spaces print compactly between the '|'
// separators.
std::string cut(std::string_view v) { return std::string(bytes::trimRight(v)); }

}  // namespace

int main(int argc, char** argv) {
    // All three parts are on by default, and each of -h, -f and -r switches the other two off. So
    // "-h -f" switches off all three, and the program exits 0 without printing anything.
    bool header = true, fields = true, records = true, hideDeleted = false;
    // A limit of -1 means no limit. -n with text that is not a number gives 0 from atol, so no
    // records are printed.
    long limit = -1;
    std::string index, path;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-h") {
            fields = records = false;
        } else if (a == "-f") {
            header = records = false;
        } else if (a == "-r") {
            header = fields = false;
        } else if (a == "-d") {
            hideDeleted = true;
        } else if (a == "-n" && i + 1 < argc) {
            limit = std::atol(argv[++i]);
        } else if (a == "-x" && i + 1 < argc) {
            index = argv[++i];
        } else if (!a.empty() && a[0] != '-' && path.empty()) {
            path = a;
        } else {
            usage();
            return 2;
        }
    }
    if (path.empty()) {
        usage();
        return 2;
    }
    int rc = 0;
    // The header's status becomes the exit status unless a later step fails.
    if (header) rc = printHeader(path);
    if (!fields && !records) return rc;

    std::unique_ptr<Table> t;
    // The table is opened through Table for the field and record listings, separately from the raw
    // header read above.
    Status st = Table::open(path, OpenMode::Shared, &t);
    if (!st) {
        std::fprintf(stderr, "%s\n", st.message().c_str());
        return 1;
    }
    if (fields) {
        if (header) std::printf("\n");
        std::printf("%-3s %-10s %s %5s %3s %6s\n", "#", "name", "type", "width", "dec", "offset");
        // The offset starts at 1, because the first byte of a dBASE record is its deletion flag.
        int offset = 1;
        for (size_t i = 0; i < t->fields().size(); ++i) {
            const auto& f = t->fields()[i];
            std::printf("%-3zu %-10s %c    %5d %3d %6d\n", i + 1, f.name.c_str(), f.type, f.width, f.decimals, offset);
            offset += f.width;
        }
    }
    if (!records) return rc;
    if (header || fields) std::printf("\n");
    if (!index.empty()) {
        st = t->attachIndex(index);
        if (!st) {
            std::fprintf(stderr, "%s\n", st.message().c_str());
            return 1;
        }
    }
    long printed = 0;
    // Prints the record the table is positioned on and counts it against the limit.
    auto print = [&]() {
        std::string line = std::to_string(t->recno()) + "|" + (t->deleted() ? "*" : " ");
        for (size_t i = 0; i < t->fields().size(); ++i) line += "|" + cut(t->raw(int(i)));
        std::printf("%s\n", line.c_str());
        ++printed;
    };
    // Without -x or -d, records are visited by number from 1 to recCount, deleted ones included.
    // With either option, goTop and skip do the walking, and the hiding of deleted records is left
    // to Table, since deleted() is not checked here.
    if (index.empty() && !hideDeleted) {
        for (uint32_t r = 1; r <= t->recCount() && (limit < 0 || printed < limit); ++r) {
            st = t->go(r);
            // A failed go stops the listing. The status is reported after the loop.
            if (!st) break;
            print();
        }
    } else {
        for (st = t->goTop(); st && !t->eof() && (limit < 0 || printed < limit); st = t->skip()) print();
    }
    if (!st) {
        std::fprintf(stderr, "%s\n", st.message().c_str());
        return 1;
    }
    // If the records printed without error, the exit status is the one from the header check.
    return rc;
}
