// Writing a file that replaces another only once it is complete.
//
// The bytes go to a temporary file beside the target ("name.tmpNNNN");
// commit() flushes it to disk, renames it over the target and syncs the
// directory.  A writer that is destroyed without commit() (an error on the
// way, a full disk) removes its temporary file, so the file that was there
// before is never left half-overwritten.  Writes after the first error are
// dropped; the first error is what status() and commit() report.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

#include "base/status.h"

namespace st {

class OutFile {
public:
    OutFile() = default;
    ~OutFile();
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;

    // Starts writing the replacement of `path` (a name as it is on disk).
    Status open(const std::string& path);
    void write(std::string_view bytes);
    const Status& status() const { return err_; }
    // Makes the written bytes the file `path`.
    Status commit();
    // Drops what was written; the target stays as it was.
    void abandon();

private:
    std::FILE* f_ = nullptr;
    std::string path_, tmp_;
    Status err_;
};

}  // namespace st
