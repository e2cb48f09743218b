// The page of a print-job file that the viewer shows, and its movements.
// Only the shown rows are kept (their byte offsets and texts); every move
// re-reads the lines it needs from the file, so a file of any size is shown
// in constant memory and every move costs the same.
//
//   TEX1[r]   byte offset of row r's line; rows past the end hold TEXT_EOF
//   TEX2[r]   text of row r; rows past the end hold ""
// After a fill the file position is just after the last line read, so there
// is more text below the page exactly when it differs from TEXT_EOF.
//
// Going back (`REWIND`) scans backwards for CR LF in windows of at most 800
// bytes, starting just before the CR LF that precedes the current line.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/status.h"
#include "print/jobfile.h"

namespace st {

class Pager {
public:
    static constexpr int WYSOKOSC_OKNA = 24;
    static constexpr int SZEROKOSC_OKNA = 80;
    static constexpr std::size_t kBackWindow = 800;

    Pager() = default;
    ~Pager();
    Pager(const Pager&) = delete;
    Pager& operator=(const Pager&) = delete;

    Status open(const std::string& path);
    bool isOpen() const { return reader_.isOpen(); }

    // FILL_ARRAY from a line start.
    void fill(std::uint64_t from);
    // The moves of the viewer's keys; false when the key does nothing here.
    bool up();
    bool pageUp();
    bool down();
    bool pageDown();
    void top();      // Ctrl+PgUp
    void bottom();   // Ctrl+PgDn: the last page

    // REWIND: `lines` lines back from the line start `offset`.
    std::uint64_t REWIND(int lines, std::uint64_t offset);

    std::uint64_t TEXT_EOF() const { return eof_; }
    bool moreBelow() const { return reader_.position() != eof_; }
    const std::array<std::uint64_t, WYSOKOSC_OKNA>& TEX1() const { return tex1_; }
    const std::array<std::string, WYSOKOSC_OKNA>& TEX2() const { return tex2_; }
    // A read error met (Ok otherwise).
    Status error() const { return err_.ok() ? reader_.error() : err_; }

private:
    JobLineReader reader_;
    std::FILE* back_ = nullptr;   // a second handle for the backward scan
    std::uint64_t eof_ = 0;
    std::array<std::uint64_t, WYSOKOSC_OKNA> tex1_{};
    std::array<std::string, WYSOKOSC_OKNA> tex2_{};
    Status err_;
};

}  // namespace st
