/*
 * Writes a replacement file under a temporary name beside the target, buffering small writes in up
 * to 64 KiB and writing at explicit offsets through the file seam. commit syncs, closes, renames
 * over the target and syncs the directory; abandon, or destruction without commit, deletes the
 * temporary file. The first error is kept in err_, and every later write is dropped.
 */
#include "platform/outfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fileio.h"

namespace st {

namespace {

constexpr size_t kBuffer = 1 << 16;

}  // namespace

OutFile::~OutFile() { abandon(); }

Status OutFile::open(const std::string& path) {
    abandon();
    path_ = path;
    err_ = Status::Ok();
    written_ = 0;
    buf_.clear();
    // The process id in the name keeps two processes replacing one target from sharing a temporary
    // file.
    tmp_ = path + ".tmp" + std::to_string(::getpid());
    fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        err_ = fileError(path, "cannot create", errno);
        tmp_.clear();
        return err_;
    }
    // The replacement keeps the permissions of the file it replaces.
    struct stat sb;
    if (::stat(path.c_str(), &sb) == 0) (void)::fchmod(fd_, sb.st_mode & 07777);  // best effort: the bytes matter
    buf_.reserve(kBuffer);
    return err_;
}

void OutFile::drain() {
    if (buf_.empty() || !err_.ok()) return;
    if (int e = fileIo().pwriteAll(fd_, buf_.data(), buf_.size(), written_))
        err_ = fileError(path_, "write failed", e);
    // Advancing even after a failed write does no harm, since err_ now stops every later write.
    written_ += buf_.size();
    buf_.clear();
}

void OutFile::write(std::string_view bytes) {
    if (fd_ < 0 || !err_.ok() || bytes.empty()) return;
    // With 60 KiB buffered, an 8 KiB write first drains the buffer; a write of 64 KiB or more goes
    // straight to disk after the drain, keeping the order of bytes.
    if (buf_.size() + bytes.size() > kBuffer) drain();
    if (bytes.size() >= kBuffer) {
        if (!err_.ok()) return;
        if (int e = fileIo().pwriteAll(fd_, bytes.data(), bytes.size(), written_))
            err_ = fileError(path_, "write failed", e);
        written_ += bytes.size();
        return;
    }
    buf_.append(bytes);
}

Status OutFile::commit() {
    if (fd_ < 0) return err_.ok() ? Status::Invalid(path_ + ": not open") : err_;
    drain();
    if (err_.ok()) {
        if (int e = fileIo().fsync(fd_)) err_ = fileError(path_, "sync failed", e);
    }
    // A failing close can report a delayed write error, so it counts like a failed write.
    if (::close(fd_) != 0 && err_.ok()) err_ = fileError(path_, "write failed", errno);
    fd_ = -1;
    if (err_.ok()) {
        if (int e = fileIo().rename(tmp_, path_)) err_ = fileError(path_, "cannot replace it", e);
    }
    // On any failure the temporary file is removed and the target stays as it was.
    if (!err_.ok()) {
        ::unlink(tmp_.c_str());
        tmp_.clear();
        return err_;
    }
    tmp_.clear();
    // Syncing the directory makes the rename itself durable, not only the bytes.
    if (int e = syncDirOf(path_)) err_ = fileError(path_, "sync failed", e);
    return err_;
}

void OutFile::abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tmp_.empty()) ::unlink(tmp_.c_str());
    tmp_.clear();
    buf_.clear();
}

Status replaceFile(const std::string& path, std::string_view data) {
    OutFile out;
    if (Status st = out.open(path); !st.ok()) return st;
    out.write(data);
    return out.commit();
}

}  // namespace st
