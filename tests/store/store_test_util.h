// Helpers of the store tests: the checked-in sample files and the external
// readers run as commands.  Directories, files and tables: tests/common.
#pragma once
#include <stdio.h>
#include <sys/wait.h>

#include <string>

#include "common/files.h"
#include "common/tables.h"
#include "common/temp_dir.h"

namespace st::testkit {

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

}  // namespace st::testkit
