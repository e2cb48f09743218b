#include "print/raw.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "print/copies.h"
#include "print/target.h"

namespace st {

Status PRNTYPEFILE(const std::string& file, int margin, long from, long to, PrinterOutput& out, long* lines) {
    if (lines) *lines = 0;
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return Status::Io("Open Error: " + file + ": " + std::strerror(errno));
    const bool toEnd = to >= kLastLine;
    const std::string pad(margin > 0 ? static_cast<std::size_t>(margin) : 0, ' ');
    std::vector<char> block(kRawBlock);
    Status st = out.write("\r\n", 2);
    long line = 1;          // the line the next byte belongs to
    bool atLineStart = true;
    bool pendingCr = false;  // the block ended right after a CR: an LF may follow
    long written = 0;
    bool done = false;
    while (st.ok() && !done) {
        const std::size_t n = std::fread(block.data(), 1, block.size(), f);
        if (n == 0) break;
        std::size_t i = 0;
        if (pendingCr) {
            pendingCr = false;
            if (block[0] == '\n') {
                if (line - 1 >= from && (toEnd || line - 1 <= to)) st = out.write("\n", 1);
                i = 1;
            }
            if (!toEnd && line > to) break;
        }
        while (i < n && st.ok()) {
            const char* p = block.data() + i;
            const void* cr = std::memchr(p, '\r', n - i);
            std::size_t end = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - block.data()) + 1 : n;
            bool lineEnded = cr != nullptr;
            if (lineEnded && end < n && block[end] == '\n') ++end;
            else if (lineEnded && end == n) pendingCr = true;
            const bool inRange = line >= from && (toEnd || line <= to);
            if (inRange) {
                if (atLineStart && !pad.empty()) st = out.write(pad);
                if (st.ok()) st = out.write(p, end - i);
            }
            atLineStart = lineEnded;
            if (lineEnded) {
                if (inRange) ++written;
                ++line;
                if (!toEnd && line > to && !pendingCr) {
                    done = true;
                    break;
                }
            }
            i = end;
        }
    }
    if (st.ok() && !atLineStart && line >= from && (toEnd || line <= to)) ++written;
    if (st.ok() && std::ferror(f)) st = Status::Io("reading " + file + ": " + std::strerror(errno));
    std::fclose(f);
    if (lines) *lines = written;
    return st;
}

}  // namespace st
