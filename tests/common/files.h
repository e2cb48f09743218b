// Whole files as bytes, for tests that write damaged or foreign files and
// compare what the program left on disk.
#pragma once
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

namespace st::testkit {

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Bytes written as numbers (code-page letters in tests).
inline std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s += char(c);
    return s;
}

}  // namespace st::testkit
