// Shared pieces of the print tests: files written into a fresh working
// directory, a printer output kept in memory, a page device that records
// what is drawn.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/tables.h"
#include "print/render.h"
#include "print/target.h"

namespace st::printtest {

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::path p(path);
    // Missing parent directories are created first. Binary mode writes CR LF and other bytes
    // unchanged.
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

using testkit::readFile;

inline bool exists(const std::string& path) { return std::filesystem::exists(path); }

// The statements' PCL set-up string.
inline const std::string kPcl =
    "\x1b&l0O\x1b(10U\x1b(s0P\x1b(s20H\x1b(s10V\x1b(s0S\x1b(s0B\x1b(s4101T\x1b(s2Q";

class MemoryOutput : public PrinterOutput {
public:
    // Appends every write in order, so bytes holds exactly what a back-end sent.
    Status write(const char* d, std::size_t n) override {
        bytes.append(d, n);
        return Status::Ok();
    }
    // finish and abort only set flags, so a test can tell which way a job ended.
    Status finish() override {
        finished = true;
        return Status::Ok();
    }
    void abort() override { aborted = true; }
    std::string bytes;
    bool finished = false, aborted = false;
};

// A device of 600 dpi on A4 with 100-dot offsets, recording each drawing.
class RecordingDevice : public PageDevice {
public:
    struct Text {
        int page, x, y;
        std::string text;  // UTF-8
        PrintFont font;
    };
    // 600 dpi on A4 is 4961 × 7016 dots, about 210 × 297 mm. height and offsetTop can be changed
    // by a test.
    int dpiX() const override { return 600; }
    int dpiY() const override { return 600; }
    int pageWidth() const override { return 4961; }
    int pageHeight() const override { return height; }
    int offsetX() const override { return 100; }
    int offsetY() const override { return offsetTop; }
    // started is set and page reset to 1 even when startFails makes the call fail.
    Status startDoc(const std::string&) override {
        started = true;
        page = 1;
        return startFails ? Status::Io("no paper") : Status::Ok();
    }
    void newPage() override { ++page; }
    Status endDoc() override {
        ended = true;
        return Status::Ok();
    }
    void abortDoc() override { aborted = true; }
    void setFont(const PrintFont& f) override { font = f; }
    // Points converted to 600-dpi dots: 10 points gives 6000 / 72 = 83 dots.
    int charHeight() const override { return font.points * 600 / 72; }
    int drawText(int x, int y, std::string_view t, int chars) override {
        texts.push_back({page, x, y, std::string(t), font});
        // Returns the drawn width in dots. At 20 cpi, 10 characters are 300 dots; a font with no
        // cpi counts 50 dots a character.
        return font.cpi ? chars * 600 / font.cpi : chars * 50;
    }
    bool drawBitmap(const std::string& f, int x1, int y1, int x2, int y2) override {
        bitmaps.push_back(f + ":" + std::to_string(x1) + "," + std::to_string(y1) + "," + std::to_string(x2) + "," +
                          std::to_string(y2));
        return true;
    }

    // Text of the drawn pieces joined per line (same page and y).
    std::vector<std::string> lines() const {
        // Consecutive pieces with the same page and y are joined. Returning to an earlier y starts
        // a new entry, because only the previous piece is compared.
        std::vector<std::string> out;
        int lp = -1, ly = -1;
        for (const Text& t : texts) {
            if (t.page != lp || t.y != ly) out.emplace_back();
            out.back() += t.text;
            lp = t.page;
            ly = t.y;
        }
        return out;
    }

    int height = 7016, offsetTop = 100;
    bool startFails = false;
    bool started = false, ended = false, aborted = false;
    int page = 0;
    PrintFont font;
    std::vector<Text> texts;
    std::vector<std::string> bitmaps;
};

using testkit::run;

}  // namespace st::printtest
