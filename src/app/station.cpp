/*
 * Claims a station number by taking an open-file-description write lock on the byte whose offset
 * equals that number. `claim` keeps the descriptor open while it holds a lock. `release`, the
 * destructor and move assignment close it, which drops the lock. `taken` probes with F_OFD_GETLK
 * on a fresh read-only descriptor, so it sees another description's lock without taking one.
 */
#include "app/station.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace st {

namespace {

bool lockByte(int fd, int number, short type, int cmd) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = number;
    fl.l_len = 1;
    fl.l_pid = 0;  // required for OFD locks
    return fcntl(fd, cmd, &fl) == 0;
}

}  // namespace

StationClaim::~StationClaim() { release(); }

// The moved-from object is left with -1, so its destructor closes nothing.
StationClaim::StationClaim(StationClaim&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), number_(std::exchange(other.number_, 0)) {}

StationClaim& StationClaim::operator=(StationClaim&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        number_ = std::exchange(other.number_, 0);
    }
    return *this;
}

void StationClaim::release() {
    if (fd_ >= 0) ::close(fd_);  // closing the description drops its lock
    fd_ = -1;
    number_ = 0;
}

int StationClaim::claim(const std::string& lockFile, int base) {
    release();
    // A base outside 1 to 99, such as 0 or 100, is returned unclaimed.
    if (base < 1 || base > kMaxStation) return base;
    int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return base;
    for (int n = base; n <= kMaxStation; ++n) {
        if (lockByte(fd, n, F_WRLCK, F_OFD_SETLK)) {
            fd_ = fd;
            number_ = n;
            return n;
        }
        // EAGAIN or EACCES means another run holds this byte, so the next number is tried; any
        // other error stops the search.
        if (errno != EAGAIN && errno != EACCES) break;  // no byte locks here at all
    }
    ::close(fd);
    return base;
}

bool StationClaim::taken(const std::string& lockFile, int number) {
    int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = number;
    fl.l_len = 1;
    fl.l_pid = 0;
    bool busy = fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    return busy;
}

}  // namespace st
