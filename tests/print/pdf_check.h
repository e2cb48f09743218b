// Looking at a produced PDF from outside: qpdf's check, poppler's pdfinfo,
// pdffonts and pdftotext, run as a reader of the file would run them.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace st::pdftest {

// The creation moment of the golden files.
inline const clock::LocalTime kCreated{Date::of(2026, 3, 13), 12, 30, 5, 60};

struct Run {
    int status = -1;
    std::string out;  // standard output and error
};

inline Run run(const std::string& cmd) {
    Run r;
    FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

inline std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// qpdf finds no error and no warning, and poppler reads the page count.
inline void expectValidPdf(const std::string& path, int pages) {
    Run q = run("qpdf --check " + quote(path));
    EXPECT_EQ(q.status, 0) << q.out;
    EXPECT_EQ(q.out.find("WARNING"), std::string::npos) << q.out;
    EXPECT_NE(q.out.find("No syntax or stream encoding errors found"), std::string::npos) << q.out;
    Run info = run("pdfinfo " + quote(path));
    EXPECT_EQ(info.status, 0) << info.out;
    EXPECT_NE(info.out.find("Pages:           " + std::to_string(pages) + "\n"), std::string::npos) << info.out;
    EXPECT_EQ(info.out.find("Syntax Error"), std::string::npos) << info.out;
}

inline std::string pdfText(const std::string& path) {
    Run t = run("pdftotext -layout " + quote(path) + " -");
    EXPECT_EQ(t.status, 0) << t.out;
    return t.out;
}

// A print-job file as a statement writes it: the set-up string without a
// line break (for an ESC/P printer its second part on a line of its own),
// then CR LF before every line, the end marker and a form-feed line.
inline std::string statement(const std::vector<std::string>& lines, bool packard) {
    std::string s = packard ? std::string("\x1b&l0O\x1b(10U\x1b(s0P\x1b(s20H\x1b(s10V\x1b(s0S\x1b(s0B\x1b(s4101T\x1b(s2Q")
                            : std::string("\x1b" "3 \r\n\x1b!\x05");
    for (const std::string& l : lines) s += "\r\n" + l;
    s += "\r\n*** KONIEC ***\r\n\f\r\n";
    return s;
}

// The lines of a print-job file, as the line reader gives them.
inline std::vector<std::string> lines(const std::string& file) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < file.size()) {
        auto end = file.find("\r\n", pos);
        if (end == std::string::npos) end = file.size();
        out.push_back(file.substr(pos, end - pos));
        pos = end + 2;
    }
    return out;
}

}  // namespace st::pdftest
