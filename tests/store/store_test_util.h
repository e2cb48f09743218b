// Helpers shared by the store tests: a fresh temporary directory per test and
// small table builders.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "store/table.h"

namespace st::testing {

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "st_store_XXXXXX").string();
        char* p = mkdtemp(tmpl.data());
        if (!p) std::abort();
        path_ = p;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void writeFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

inline std::string fixture(const std::string& rel) {
    return std::string(ST_SOURCE_DIR) + "/tests/store/fixtures/" + rel;
}

// Runs a shell command, returning its standard output; *rc gets the exit code.
inline std::string run(const std::string& cmd, int* rc = nullptr) {
    std::string out;
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) {
        if (rc) *rc = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    int status = pclose(f);
    if (rc) *rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

inline std::unique_ptr<Table> openTable(const std::string& path, OpenMode mode = OpenMode::Exclusive) {
    std::unique_ptr<Table> t;
    Status st = Table::open(path, mode, &t);
    EXPECT_TRUE(st.ok()) << st.message();
    return t;
}

}  // namespace st::testing
