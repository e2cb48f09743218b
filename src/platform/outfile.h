// Writing a file that replaces another only once it is complete: the one
// way the program replaces a whole file (tables and indexes it creates, the
// settings file, copies, exports, print files).
//
// The bytes go to a temporary file beside the target ("name.tmpNNNN");
// commit() syncs it to disk, renames it over the target and syncs the
// directory.  A writer that is destroyed without commit() (an error on the
// way, a full disk) removes its temporary file, so the file that was there
// before is never left half-overwritten.  Writes after the first error are
// dropped; the first error is what status() and commit() report.  The
// replacement keeps the permissions of the file it replaces.  Every write,
// sync and rename goes through the file seam (platform/fileio.h).
#pragma once
#include <cstdint>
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
    void drain();

    int fd_ = -1;
    std::string path_, tmp_;
    std::string buf_;
    uint64_t written_ = 0;
    Status err_;
};

// `data` becomes the file `path` in one step (an OutFile written at once).
Status replaceFile(const std::string& path, std::string_view data);

}  // namespace st
