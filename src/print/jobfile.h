// Reading a print-job file line by line.
//
// A print-job file is 8-bit text: a line is everything up to the next CR LF
// (bytes 13, 10); the text before the first CR LF is line 1 (a statement's
// printer set-up), line n is the text after the (n-1)-th CR LF.  A lone CR or
// LF is part of the line's text.
//
// `FREADLINE` reads a window of 1000 bytes from the current position of an
// open file, returns the bytes before the first CR LF in it and leaves the
// position right after that LF.  A line that does not end within the window
// is returned as the whole window (the position moves past it), and the last
// line of a file without a closing CR LF is returned as it stands.
//
// `JobLineReader` gives the same lines while reading the file in large blocks,
// so a print file of any size is read with constant memory; it also reports
// the byte offset of each line, which the viewer uses to page back.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/status.h"

namespace st {

inline constexpr std::size_t kReadLineWindow = 1000;

// The next line of `f` from its current position; false at the end of the
// file (nothing left to read).
bool FREADLINE(std::FILE* f, std::string& line);

class JobLineReader {
public:
    JobLineReader() = default;
    ~JobLineReader();
    JobLineReader(const JobLineReader&) = delete;
    JobLineReader& operator=(const JobLineReader&) = delete;

    // Opens the file (the name as it is on disk, see fs::resolve).
    Status open(const std::string& path);
    void close();
    bool isOpen() const { return f_ != nullptr; }

    // The next line without its CR LF; false at the end of the file.
    // `lineStart()` is then the byte offset where that line began.
    bool next(std::string& line);
    std::uint64_t lineStart() const { return lineStart_; }
    // The byte offset after the last line returned (its CR LF included).
    std::uint64_t position() const { return bufStart_ + pos_; }
    // Lines longer than `n` bytes are returned in pieces of `n` bytes, each
    // counting as a line, the way FREADLINE returns its window (0 = no limit).
    // Keeps memory bounded on a file without line ends.
    void setMaxLineLength(std::size_t n) { maxLine_ = n; }
    // Moves to a byte offset (a line start given by lineStart()).
    Status seek(std::uint64_t offset);
    // A read error met on the way (Ok at a plain end of file).
    const Status& error() const { return err_; }

private:
    bool fill();

    std::FILE* f_ = nullptr;
    std::string buf_;
    std::size_t pos_ = 0;          // next unread byte in buf_
    std::uint64_t bufStart_ = 0;   // file offset of buf_[0]
    std::uint64_t lineStart_ = 0;
    bool eof_ = false;
    std::size_t maxLine_ = 0;
    Status err_;
};

}  // namespace st
