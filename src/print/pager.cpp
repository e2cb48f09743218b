/*
 * Keeps a 24-row page of a print-job file. reader_ reads forward in pieces of at most 998 bytes,
 * back_ is a second handle that REWIND uses to find earlier line starts, and eof_ is the file size
 * taken at open. Each move finds a line start, and fill() rebuilds every row from it.
 */
#include "print/pager.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace st {

Pager::~Pager() {
    if (back_) std::fclose(back_);
}

Status Pager::open(const std::string& path) {
    Status s = reader_.open(path);
    if (!s.ok()) return s;
    reader_.setMaxLineLength(kReadLineWindow - 2);
    if (back_) std::fclose(back_);
    back_ = std::fopen(path.c_str(), "rb");
    if (!back_) return Status::Io(path + ": " + std::strerror(errno));
    struct stat sb {};
    eof_ = ::fstat(fileno(back_), &sb) == 0 ? static_cast<std::uint64_t>(sb.st_size) : 0;
    fill(0);
    return Status::Ok();
}

void Pager::fill(std::uint64_t from) {
    Status s = reader_.seek(from);
    if (!s.ok()) err_ = s;
    std::string line;
    int r = 0;
    for (; r < WYSOKOSC_OKNA; ++r) {
        if (reader_.position() >= eof_ || !reader_.next(line)) break;
        tex1_[r] = reader_.lineStart();
        tex2_[r] = line;
        // The row that reaches eof_ still counts, so only the rows after it get the end marker.
        if (reader_.position() >= eof_) {
            ++r;
            break;
        }
    }
    for (; r < WYSOKOSC_OKNA; ++r) {
        tex1_[r] = eof_;
        tex2_[r].clear();
    }
}

std::uint64_t Pager::REWIND(int lines, std::uint64_t offset) {
    if (!back_) return 0;
    std::uint64_t pos = offset;
    char win[kBackWindow];
    for (int k = 0; k < lines && pos > 0; ++k) {
        // The CR LF before the current line ends at pos; look for the one
        // before it, in windows ending just before that CR LF.
        std::uint64_t end = pos >= 2 ? pos - 2 : 0;
        std::uint64_t found = 0;
        bool have = false;
        // A CR LF may straddle two windows: overlap them by one byte.
        while (!have && end > 0) {
            // Example: in "AB\r\nCD\r\nEF", REWIND(1, 8) reads bytes 0..5, finds the LF at 3 after
            // a CR and gives 4; from 4 the window holds only "AB", so the start is 0.
            const std::uint64_t start = end > kBackWindow ? end - kBackWindow : 0;
            const std::size_t n = static_cast<std::size_t>(end - start);
            if (std::fseek(back_, static_cast<long>(start), SEEK_SET) != 0 || std::fread(win, 1, n, back_) != n) {
                err_ = Status::Io(std::string("reading back: ") + std::strerror(errno));
                return 0;
            }
            for (std::size_t i = n; i-- > 1;) {
                if (win[i] == '\n' && win[i - 1] == '\r') {
                    found = start + i + 1;
                    have = true;
                    break;
                }
            }
            if (start == 0) break;
            // The next window ends one byte into this one, so a CR at start - 1 and its LF at
            // start are seen together.
            end = start + 1;
        }
        pos = have ? found : 0;
    }
    return pos;
}

bool Pager::up() {
    if (tex1_[0] == 0) return false;
    fill(REWIND(1, tex1_[0]));
    return true;
}

bool Pager::pageUp() {
    if (tex1_[0] == 0) return false;
    fill(REWIND(WYSOKOSC_OKNA, tex1_[0]));
    return true;
}

bool Pager::down() {
    if (!moreBelow()) return false;
    fill(tex1_[1]);
    return true;
}

bool Pager::pageDown() {
    if (!moreBelow()) return false;
    fill(reader_.position());
    return true;
}

void Pager::top() { fill(0); }

// The last page begins 24 line starts back from the file size, or at 0 in a shorter file.
void Pager::bottom() { fill(REWIND(WYSOKOSC_OKNA, eof_)); }

}  // namespace st
