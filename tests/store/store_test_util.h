// Helpers of the store tests: the checked-in sample files.  Directories,
// files, commands and tables: tests/common.
#pragma once
#include <string>

#include "common/files.h"
#include "common/tables.h"
#include "common/temp_dir.h"

namespace st::testkit {

inline std::string fixture(const std::string& rel) {
    return std::string(ST_SOURCE_DIR) + "/tests/store/fixtures/" + rel;
}

}  // namespace st::testkit
