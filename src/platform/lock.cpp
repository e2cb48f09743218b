#include "platform/lock.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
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
    if (map_) {
        munmap(map_, capacity_);
        map_ = nullptr;
        if (ftruncate(fd_, off_t(logical_)) != 0) {
            // The reserved tail stays; readers stop at the end mark.
        }
        capacity_ = 0;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    held_.clear();
}

Status LockedFile::read(uint64_t offset, void* dst, size_t length, size_t* got) {
    *got = 0;
    if (fd_ < 0) return Status::Io(path_ + ": not open");
    if (map_) {
        size_t n = offset >= logical_ ? 0 : size_t(std::min<uint64_t>(length, logical_ - offset));
        std::memcpy(dst, map_ + offset, n);
        *got = n;
        return Status::Ok();
    }
    auto p = static_cast<char*>(dst);
    size_t total = 0;
    while (total < length) {
        ssize_t r = ::pread(fd_, p + total, length - total, off_t(offset + total));
        if (r < 0) {
            if (errno == EINTR) continue;
            return Status::Io(path_ + ": read failed: " + std::strerror(errno));
        }
        if (r == 0) break;
        total += size_t(r);
    }
    *got = total;
    return Status::Ok();
}

Status LockedFile::write(uint64_t offset, const void* src, size_t length) {
    if (fd_ < 0) return Status::Io(path_ + ": not open");
    if (map_) {
        if (offset + length > capacity_) {
            Status st = grow(offset + length);
            if (!st) return st;
        }
        std::memcpy(map_ + offset, src, length);
        if (offset + length > logical_) logical_ = offset + length;
        return Status::Ok();
    }
    auto p = static_cast<const char*>(src);
    while (length > 0) {
        ssize_t w = ::pwrite(fd_, p, length, off_t(offset));
        if (w < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            if (e == ENOSPC || e == EDQUOT) return Status::NoSpace(path_ + ": disk full");
            return Status::Io(path_ + ": write failed: " + std::strerror(e));
        }
        p += w;
        length -= size_t(w);
        offset += uint64_t(w);
    }
    return Status::Ok();
}

Status LockedFile::size(uint64_t* out) {
    if (map_) {
        *out = logical_;
        return Status::Ok();
    }
    struct stat sb;
    if (fd_ < 0 || fstat(fd_, &sb) != 0) return Status::Io(path_ + ": stat failed: " + std::strerror(errno));
    *out = uint64_t(sb.st_size);
    return Status::Ok();
}

Status LockedFile::map() {
    if (map_ || fd_ < 0 || readOnly_) return Status::Ok();
    struct stat sb;
    if (fstat(fd_, &sb) != 0) return Status::Io(path_ + ": stat failed: " + std::strerror(errno));
    logical_ = uint64_t(sb.st_size);
    uint64_t cap = (logical_ + (1u << 20) + 0xFFFF) & ~uint64_t(0xFFFF);
    int r = posix_fallocate(fd_, 0, off_t(cap));
    if (r != 0) return Status::Ok();  // keep plain writes (no reservation support, or no room)
    void* p = mmap(nullptr, cap, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED) {
        if (ftruncate(fd_, off_t(logical_)) != 0) {
        }
        return Status::Ok();
    }
    map_ = static_cast<char*>(p);
    capacity_ = cap;
    return Status::Ok();
}

Status LockedFile::grow(uint64_t need) {
    uint64_t cap = std::max<uint64_t>(need, capacity_ + std::max<uint64_t>(capacity_ / 4, 1u << 20));
    cap = (cap + 0xFFFF) & ~uint64_t(0xFFFF);
    int r = posix_fallocate(fd_, off_t(capacity_), off_t(cap - capacity_));
    if (r != 0) {
        if (r == ENOSPC || r == EDQUOT) return Status::NoSpace(path_ + ": disk full");
        return Status::Io(path_ + ": cannot grow the file: " + std::strerror(r));
    }
    void* p = mremap(map_, capacity_, cap, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) return Status::Io(path_ + ": cannot grow the mapping: " + std::strerror(errno));
    map_ = static_cast<char*>(p);
    capacity_ = cap;
    return Status::Ok();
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
