// Prints an NTX index: its header, its pages, its keys in order and the
// result of the invariant check.
//
//   ntxdump [options] file.ntx
//     -p   every page of the tree (level by level): count, kind, slots, items
//     -k   the keys in index order as "key|recno"
//     -c   only the check (exit status 1 when damaged)
//
// Without options: header, page summary per level and the check.
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "text/bytes.h"
#include "store/ntx.h"

using namespace st;

namespace {

// Reads the whole file in 64 KiB chunks. ok is false only when the file cannot be opened; a read
// that stops early simply returns what was read so far.
std::string readAll(const std::string& path, bool* ok) {
    std::string data;
    FILE* f = std::fopen(path.c_str(), "rb");
    *ok = f != nullptr;
    if (!f) return data;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    std::fclose(f);
    return data;
}

// Keeps bytes 32 to 126 as they are and writes every other byte as \xNN, so a binary key prints on
// one line. "\xNN" plus its NUL fits in the 8-byte buffer.
std::string printable(const char* p, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        if (c >= 32 && c < 127) {
            s += char(c);
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", c);
            s += b;
        }
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    bool pages = false, keys = false, checkOnly = false;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-p") pages = true;
        else if (a == "-k") keys = true;
        else if (a == "-c") checkOnly = true;
        else if (!a.empty() && a[0] != '-' && path.empty()) path = a;
        else {
            std::fprintf(stderr, "usage: ntxdump [-p] [-k] [-c] file.ntx\n");
            return 2;
        }
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: ntxdump [-p] [-k] [-c] file.ntx\n");
        return 2;
    }
    bool ok;
    std::string f = readAll(path, &ok);
    if (!ok) {
        std::perror(path.c_str());
        return 1;
    }
    const char* d = f.data();
    // The header is printed only when the file holds at least one whole page.
    if (!checkOnly && f.size() >= size_t(ntx::kPageSize)) {
        size_t el = 0;
        while (el < size_t(ntx::kExprSize) && d[ntx::kExpr + el]) ++el;
        std::printf("file            %s (%zu bytes, %zu pages)\n", path.c_str(), f.size(), f.size() / ntx::kPageSize);
        std::printf("signature       %u\n", bytes::get16(d + ntx::kSignature));
        std::printf("version         %u\n", bytes::get16(d + ntx::kVersion));
        // The root is stored as a byte offset; dividing it by 1024 gives its page number.
        std::printf("root            %u (page %u)\n", bytes::get32(d + ntx::kRoot), bytes::get32(d + ntx::kRoot) / 1024);
        std::printf("first free      %u\n", bytes::get32(d + ntx::kFree));
        std::printf("item size       %u\n", bytes::get16(d + ntx::kItemSize));
        std::printf("key size        %u\n", bytes::get16(d + ntx::kKeySize));
        std::printf("decimals        %u\n", bytes::get16(d + ntx::kDecimals));
        std::printf("max / half      %u / %u\n", bytes::get16(d + ntx::kMaxKeys), bytes::get16(d + ntx::kHalf));
        std::printf("expression      %s\n", printable(d + ntx::kExpr, el).c_str());
        std::printf("unique          %u\n", uint8_t(d[ntx::kUnique]));
    }

    // Pages level by level, read straight from the bytes (a damaged file is
    // still shown as far as it goes).
    if (!checkOnly && f.size() >= size_t(2 * ntx::kPageSize)) {
        const int keySize = bytes::get16(d + ntx::kKeySize), max = bytes::get16(d + ntx::kMaxKeys);
        // The walk starts from the root offset stored in the header.
        std::vector<uint32_t> level = {bytes::get32(d + ntx::kRoot)};
        // seen holds every page already visited, so a page reached twice, or a loop of pointers,
        // is named once and never walked again.
        std::set<uint32_t> seen;
        // kMaxDepth caps the number of levels printed, whatever the pointers say.
        for (int depth = 0; !level.empty() && depth < ntx::kMaxDepth; ++depth) {
            std::vector<uint32_t> next;
            size_t keysHere = 0, leaves = 0;
            for (uint32_t off : level) {
                // A usable pointer is non-zero, a multiple of 1024, has a whole page inside the
                // file, and has not been seen before.
                if (off == 0 || off % 1024 || off + 1024 > f.size() || !seen.insert(off).second) {
                    std::printf("  bad or repeated page pointer %u\n", off);
                    continue;
                }
                const char* p = d + off;
                int n = bytes::get16(p);
                // A page that claims more keys than the header's maximum is skipped, and none of
                // its slots are read.
                if (n > max) {
                    std::printf("  page %u: %d keys, more than %d\n", off / 1024, n, max);
                    continue;
                }
                // Slot i is the 16-bit page offset stored at byte 2 + 2i, just after the key
                // count.
                auto slot = [&](int i) { return bytes::get16(p + 2 + 2 * i); };
                // Every slot array entry and every item it points at must lie
                // inside the page; a damaged one is named, never followed.
                const int itemBytes = 8 + keySize;
                // The page has n + 1 slots, which need 2 + 2(n + 1) bytes. If that array alone
                // does not fit in the page, slot n is named as the bad one.
                int badSlot = 2 + 2 * (n + 1) > ntx::kPageSize ? n : -1;
                for (int i = 0; badSlot < 0 && i <= n; ++i)
                    if (slot(i) + (i < n ? itemBytes : 4) > ntx::kPageSize) badSlot = i;
                if (badSlot >= 0) {
                    std::printf("  page %u: slot %d points outside the page\n", off / 1024, badSlot);
                    continue;
                }
                // A page counts as a leaf when the left-child pointer of its first item is 0.
                bool leaf = bytes::get32(p + slot(0)) == 0;
                leaves += leaf;
                keysHere += size_t(n);
                if (pages) {
                    std::printf("page %u (offset %u): %d keys, %s\n", off / 1024, off, n, leaf ? "leaf" : "branch");
                    for (int i = 0; i <= n; ++i) {
                        const char* it = p + slot(i);
                        if (i < n)
                            std::printf("  [%2d] slot %4u left %-8u rec %-8u %s\n", i, slot(i), bytes::get32(it),
                                        bytes::get32(it + 4), printable(it + 8, size_t(keySize)).c_str());
                        else if (!leaf)
                            std::printf("  [%2d] slot %4u rightmost child %u\n", i, slot(i), bytes::get32(it));
                    }
                }
                // A branch passes all n + 1 child pointers on to the next level, where each one is
                // checked before it is read.
                if (!leaf)
                    for (int i = 0; i <= n; ++i) next.push_back(bytes::get32(p + slot(i)));
            }
            // The page count is the number of pointers given to this level, bad or repeated ones
            // included.
            std::printf("level %d: %zu pages (%zu leaves), %zu keys\n", depth, level.size(), leaves, keysHere);
            level.swap(next);
        }
    }

    // The index is opened again through Ntx for the key walk and the check, independently of the
    // raw view above.
    std::unique_ptr<Ntx> x;
    Status st = Ntx::open(path, OpenMode::Shared, &x);
    if (st && keys) {
        // The callback returns true so the walk goes on to the last key.
        st = x->walk([&](const char* k, uint32_t r) {
            std::printf("%s|%u\n", printable(k, size_t(x->keySize())).c_str(), r);
            return true;
        });
    }
    Ntx::CheckResult cr;
    // The check runs only if opening and walking succeeded, and it runs even with -c, which only
    // suppresses the printing above.
    if (st) st = x->check(&cr);
    // A failure to open, to walk or to check is reported as damage, with exit status 1.
    if (!st) {
        std::printf("check: DAMAGED: %s\n", st.message().c_str());
        return 1;
    }
    std::printf("check: ok, %zu keys in %zu pages, depth %d, %zu free pages\n", cr.keys, cr.pages, cr.depth,
                cr.freePages);
    return 0;
}
