/*
 * Checks that print-job files split into lines at CR LF pairs only, through both the JobLineReader
 * class and the FREADLINE macro, which must agree on every case. A lone CR or LF stays inside a
 * line, a trailing CR LF adds no empty line, and a last piece without CR LF is still a line. A
 * long file checks that lines spanning the reader's internal blocks come out whole, that
 * lineStart() gives each line's byte offset, and that seek() to such an offset resumes there. A
 * missing path must report NotFound.
 */
#include "print/jobfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace st {
namespace {

// Writes the bytes unchanged, in binary mode, into a per-process directory under the system temp
// directory so parallel test runs do not collide, and returns the file's path.
std::string writeTemp(const std::string& name, const std::string& bytes) {
    auto dir = std::filesystem::temp_directory_path() / ("jobfile_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Collects every line JobLineReader yields until next() returns false.
std::vector<std::string> readerLines(const std::string& path) {
    JobLineReader r;
    EXPECT_TRUE(r.open(path).ok());
    std::vector<std::string> out;
    std::string line;
    while (r.next(line)) out.push_back(line);
    return out;
}

// Same as readerLines but through FREADLINE on a stdio stream, so both readers are checked against
// one table.
std::vector<std::string> freadLines(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<std::string> out;
    std::string line;
    while (FREADLINE(f, line)) out.push_back(line);
    std::fclose(f);
    return out;
}

TEST(JobFile, LinesSplitOnCrLfOnly) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"\x1b(s20H", {"\x1b(s20H"}},
        {"setup\r\nA\r\nB\r\n", {"setup", "A", "B"}},
        {"\r\n\r\n", {"", ""}},
        {"a\rb\nc\r\nd", {"a\rb\nc", "d"}},
        {"x\r\n\f\r\n", {"x", "\f"}},
    };
    // n is bumped while naming the file, so each case writes its own file.
    int n = 0;
    for (const auto& c : cases) {
        auto path = writeTemp("case" + std::to_string(n++), c.bytes);
        EXPECT_EQ(readerLines(path), c.lines) << "case " << n;
        EXPECT_EQ(freadLines(path), c.lines) << "case " << n;
    }
}

// Lines of varying length (i % 37 trailing dots) make the file long enough to cross read blocks;
// each start offset is recorded before that line's text is appended.
TEST(JobFile, ReaderCrossesBlocksAndReportsLineStarts) {
    std::string bytes;
    std::vector<std::uint64_t> starts;
    for (int i = 0; i < 20000; ++i) {
        starts.push_back(bytes.size());
        bytes += "line " + std::to_string(i) + std::string(i % 37, '.') + "\r\n";
    }
    auto path = writeTemp("long", bytes);
    JobLineReader r;
    ASSERT_TRUE(r.open(path).ok());
    std::string line;
    for (int i = 0; i < 20000; ++i) {
        ASSERT_TRUE(r.next(line));
        ASSERT_EQ(r.lineStart(), starts[i]);
        ASSERT_EQ(line, "line " + std::to_string(i) + std::string(i % 37, '.'));
    }
    // After the last line next() must report the end.
    EXPECT_FALSE(r.next(line));
    // Seeking back to a recorded line start must resume at exactly that line.
    ASSERT_TRUE(r.seek(starts[12345]).ok());
    ASSERT_TRUE(r.next(line));
    EXPECT_EQ(line, "line 12345" + std::string(12345 % 37, '.'));
}

TEST(JobFile, MissingFileIsNotFound) {
    JobLineReader r;
    EXPECT_EQ(r.open("/nonexistent/dir/wydruk01.prn").code(), Code::NotFound);
}

}  // namespace
}  // namespace st
