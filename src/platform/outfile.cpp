#include "platform/outfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace st {

namespace {

Status ioError(const std::string& path, int err) {
    if (err == ENOSPC) return Status::NoSpace(path + ": disk full");
    return Status::Io(path + ": " + std::strerror(err));
}

std::string directoryOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

OutFile::~OutFile() { abandon(); }

Status OutFile::open(const std::string& path) {
    abandon();
    path_ = path;
    err_ = Status::Ok();
    tmp_ = path + ".tmp" + std::to_string(::getpid());
    int fd = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        err_ = ioError(path, errno);
        tmp_.clear();
        return err_;
    }
    f_ = ::fdopen(fd, "wb");
    if (!f_) {
        err_ = ioError(path, errno);
        ::close(fd);
        ::unlink(tmp_.c_str());
        tmp_.clear();
        return err_;
    }
    std::setvbuf(f_, nullptr, _IOFBF, 1 << 16);
    return err_;
}

void OutFile::write(std::string_view bytes) {
    if (!f_ || !err_.ok() || bytes.empty()) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), f_) != bytes.size()) err_ = ioError(path_, errno);
}

Status OutFile::commit() {
    if (!f_) return err_.ok() ? Status::Invalid(path_ + ": not open") : err_;
    if (err_.ok() && std::fflush(f_) != 0) err_ = ioError(path_, errno);
    if (err_.ok() && ::fsync(::fileno(f_)) != 0) err_ = ioError(path_, errno);
    if (std::fclose(f_) != 0 && err_.ok()) err_ = ioError(path_, errno);
    f_ = nullptr;
    if (err_.ok() && ::rename(tmp_.c_str(), path_.c_str()) != 0) err_ = ioError(path_, errno);
    if (!err_.ok()) {
        ::unlink(tmp_.c_str());
        tmp_.clear();
        return err_;
    }
    tmp_.clear();
    int dfd = ::open(directoryOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return err_;
}

void OutFile::abandon() {
    if (f_) std::fclose(f_);
    f_ = nullptr;
    if (!tmp_.empty()) ::unlink(tmp_.c_str());
    tmp_.clear();
}

}  // namespace st
