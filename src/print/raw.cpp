/*
 * Copies a range of lines from a print-job file to a printer output in fixed blocks, counting
 * lines by CR. When the whole file goes out with no margin, it is passed on block by block and
 * only the CRs are counted. Otherwise each block is cut at line ends, lines outside the range are
 * skipped, and adjacent lines in range are gathered into one write. A CR that ends a block is
 * remembered, so an LF that opens the next block is treated as part of that line end.
 */
#include "print/raw.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "print/copies.h"
#include "print/target.h"

namespace st {

namespace {
constexpr std::size_t kWholeBlock = 256 * 1024;
}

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
    // Everything, without a margin: the file goes out as it is, in larger
    // blocks (the copy then runs at the speed of the disk).
    const bool whole = from <= 1 && toEnd && pad.empty();
    if (whole) block.resize(kWholeBlock);
    while (st.ok() && !done) {
        const std::size_t n = std::fread(block.data(), 1, block.size(), f);
        if (n == 0) break;
        if (whole) {
            st = out.write(block.data(), n);
            long crs = 0;
            for (const char *q = block.data(), *e = q + n; (q = static_cast<const char*>(std::memchr(q, '\r', e - q)));
                 ++q)
                ++crs;
            written += crs;
            line += crs;
            // Whether the data so far ends in the middle of a line, for the final count.
            atLineStart = block[n - 1] == '\r' || block[n - 1] == '\n';
            continue;
        }
        std::size_t i = 0;
        if (pendingCr) {
            pendingCr = false;
            // The LF belongs to the line that has just ended, so it goes out only if that line,
            // numbered line - 1, was in range.
            if (block[0] == '\n') {
                if (line - 1 >= from && (toEnd || line - 1 <= to)) st = out.write("\n", 1);
                i = 1;
            }
            // The range may have ended with that CR; stopping only now lets its LF go out first.
            if (!toEnd && line > to) break;
        }
        // Consecutive lines in the range without a margin go out as one run.
        std::size_t runFrom = i, runTo = i;
        auto flushRun = [&] {
            if (st.ok() && runTo > runFrom) st = out.write(block.data() + runFrom, runTo - runFrom);
            runFrom = runTo;
        };
        while (i < n && st.ok()) {
            const char* p = block.data() + i;
            const void* cr = std::memchr(p, '\r', n - i);
            std::size_t end = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - block.data()) + 1 : n;
            const bool lineEnded = cr != nullptr;
            if (lineEnded && end < n && block[end] == '\n') ++end;
            else if (lineEnded && end == n) pendingCr = true;
            const bool inRange = line >= from && (toEnd || line <= to);
            if (inRange) {
                // The margin goes only before a line's first bytes; a line that continues from the
                // previous block gets none.
                if (atLineStart && !pad.empty()) {
                    flushRun();
                    if (st.ok()) st = out.write(pad);
                }
                if (runTo != i) runFrom = i;
                runTo = end;
            } else {
                flushRun();
                runFrom = runTo = end;
            }
            atLineStart = lineEnded;
            if (lineEnded) {
                if (inRange) ++written;
                ++line;
                if (!toEnd && line > to && !pendingCr) {
                    done = true;
                    i = end;
                    break;
                }
            }
            i = end;
        }
        flushRun();
    }
    // A last line with no CR still counts when it is in range.
    if (st.ok() && !atLineStart && line >= from && (toEnd || line <= to)) ++written;
    if (st.ok() && std::ferror(f)) st = Status::Io("reading " + file + ": " + std::strerror(errno));
    std::fclose(f);
    if (lines) *lines = written;
    return st;
}

}  // namespace st
