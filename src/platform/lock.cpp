#include "platform/lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace st {

LockedFile::~LockedFile() { close(); }

Status LockedFile::open(const std::string& path, bool allowReadOnly, bool create) {
    close();
    int flags = O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0);
    int fd = ::open(path.c_str(), flags, 0666);
    bool ro = false;
    if (fd < 0 && (errno == EACCES || errno == EROFS) && allowReadOnly) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ro = true;
    }
    if (fd < 0) {
        int e = errno;
        if (e == ENOENT) return Status::NotFound(path + ": file not found");
        return Status::Io(path + ": " + std::strerror(e));
    }
    fd_ = fd;
    readOnly_ = ro;
    path_ = path;
    return Status::Ok();
}

void LockedFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    held_.clear();
}

Status LockedFile::set(off_t offset, off_t length, LockKind kind, bool wait) {
    if (fd_ < 0) return Status::Io(path_ + ": not open");
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = length;
    fl.l_pid = 0;
    int r;
    do {
        r = fcntl(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        int e = errno;
        if (e == EAGAIN || e == EACCES) return Status::Busy(path_ + ": locked by another user");
        return Status::Io(path_ + ": lock failed: " + std::strerror(e));
    }
    for (auto& h : held_)
        if (h.offset == offset && h.length == length) {
            h.kind = kind;
            return Status::Ok();
        }
    held_.push_back({offset, length, kind});
    return Status::Ok();
}

Status LockedFile::tryLock(off_t offset, off_t length, LockKind kind) {
    return set(offset, length, kind, false);
}

Status LockedFile::waitLock(off_t offset, off_t length, LockKind kind) {
    return set(offset, length, kind, true);
}

void LockedFile::unlock(off_t offset, off_t length) {
    for (size_t i = 0; i < held_.size(); ++i) {
        if (held_[i].offset != offset || held_[i].length != length) continue;
        struct flock fl;
        std::memset(&fl, 0, sizeof fl);
        fl.l_type = F_UNLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = offset;
        fl.l_len = length;
        fcntl(fd_, F_OFD_SETLK, &fl);
        held_.erase(held_.begin() + long(i));
        return;
    }
}

void LockedFile::unlockAllExcept(off_t keep, off_t keep2) {
    std::vector<Held> copy = held_;
    for (auto& h : copy)
        if (h.offset != keep && h.offset != keep2) unlock(h.offset, h.length);
}

bool LockedFile::holds(off_t offset) const {
    for (auto& h : held_)
        if (h.offset == offset) return true;
    return false;
}

}  // namespace st
