/*
 * Splits a print-job file into CR LF–ended lines. FREADLINE reads a 1000-byte window and seeks
 * back to just after the line end it found. JobLineReader instead refills a buffer in 64 KiB
 * blocks, with pos_ marking the next unread byte and bufStart_ the file offset of buf_[0], so
 * lineStart() and position() are file offsets.
 */
#include "print/jobfile.h"

#include <cerrno>
#include <cstring>

namespace st {

bool FREADLINE(std::FILE* f, std::string& line) {
    char window[kReadLineWindow];
    const long start = std::ftell(f);
    const std::size_t n = std::fread(window, 1, sizeof window, f);
    if (n == 0) {
        line.clear();
        return false;
    }
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (window[i] == '\r' && window[i + 1] == '\n') {
            line.assign(window, i);
            // Example: "AB\r\nC..." read at offset 500 gives "AB" and leaves the file at 504.
            if (start >= 0) std::fseek(f, start + static_cast<long>(i) + 2, SEEK_SET);
            return true;
        }
    }
    // No line end within the window: the window itself is the line.  Keep a
    // CR that ends the window for the next read, where it may meet its LF.
    std::size_t take = n;
    // Only a full window can end in a CR whose LF is still unread; the line is then 999 bytes and
    // the next read starts at that CR.
    if (n == sizeof window && window[n - 1] == '\r') {
        --take;
        if (start >= 0) std::fseek(f, start + static_cast<long>(take), SEEK_SET);
    }
    line.assign(window, take);
    return true;
}

namespace {
constexpr std::size_t kBlock = 64 * 1024;
}

JobLineReader::~JobLineReader() { close(); }

Status JobLineReader::open(const std::string& path) {
    close();
    f_ = std::fopen(path.c_str(), "rb");
    if (!f_) {
        const int e = errno;
        return e == ENOENT ? Status::NotFound("Brak pliku " + path)
                           : Status::Io(path + ": " + std::strerror(e));
    }
    buf_.clear();
    pos_ = 0;
    bufStart_ = 0;
    lineStart_ = 0;
    eof_ = false;
    err_ = Status::Ok();
    return Status::Ok();
}

void JobLineReader::close() {
    if (f_) std::fclose(f_);
    f_ = nullptr;
}

bool JobLineReader::fill() {
    if (eof_ || !f_) return false;
    // Keep the unread tail and append the next block behind it.
    buf_.erase(0, pos_);
    // bufStart_ moves by the number of dropped bytes, keeping bufStart_ + pos_ the file offset of
    // the next unread byte.
    bufStart_ += pos_;
    pos_ = 0;
    const std::size_t old = buf_.size();
    buf_.resize(old + kBlock);
    const std::size_t n = std::fread(buf_.data() + old, 1, kBlock, f_);
    buf_.resize(old + n);
    // A short read is taken as the end of the file; ferror tells a read error from a plain end.
    if (n < kBlock) {
        eof_ = true;
        if (std::ferror(f_)) err_ = Status::Io(std::string("read error: ") + std::strerror(errno));
    }
    return n > 0;
}

bool JobLineReader::next(std::string& line) {
    if (!f_) return false;
    std::size_t scanFrom = pos_;
    for (;;) {
        const char* base = buf_.data();
        const std::size_t size = buf_.size();
        for (std::size_t i = scanFrom; i + 1 < size; ++i) {
            const void* cr = std::memchr(base + i, '\r', size - 1 - i);
            if (!cr) break;
            i = static_cast<const char*>(cr) - base;
            if (base[i + 1] == '\n') {
                // A CR LF past the limit is left to the split below: with a limit of 998, a
                // 1500-byte line comes back as 998 then 502 bytes.
                if (maxLine_ && i - pos_ > maxLine_) break;
                lineStart_ = bufStart_ + pos_;
                line.assign(base + pos_, i - pos_);
                pos_ = i + 2;
                return true;
            }
        }
        if (maxLine_ && buf_.size() - pos_ > maxLine_) {
            // A line longer than the limit: its first piece is the line.
            lineStart_ = bufStart_ + pos_;
            line.assign(buf_.data() + pos_, maxLine_);
            pos_ += maxLine_;
            return true;
        }
        const std::size_t scanned = size > pos_ ? size - pos_ : 0;
        const std::size_t keep = scanned > 0 ? scanned - 1 : 0;  // a final CR may meet its LF
        if (!fill()) break;
        // fill() dropped the returned bytes, so pos_ is 0 and scanning resumes at the former last
        // byte.
        scanFrom = pos_ + keep;
    }
    // Bytes after the last CR LF form the final line, a trailing lone CR included.
    if (pos_ >= buf_.size()) return false;
    lineStart_ = bufStart_ + pos_;
    line.assign(buf_.data() + pos_, buf_.size() - pos_);
    pos_ = buf_.size();
    return true;
}

Status JobLineReader::seek(std::uint64_t offset) {
    if (!f_) return Status::Invalid("print file not open");
    if (std::fseek(f_, static_cast<long>(offset), SEEK_SET) != 0)
        return Status::Io(std::string("seek: ") + std::strerror(errno));
    buf_.clear();
    pos_ = 0;
    bufStart_ = offset;
    lineStart_ = offset;
    eof_ = false;
    return Status::Ok();
}

}  // namespace st
