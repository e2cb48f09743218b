/*
 * Turns a configured printer name into a target and opens a byte output on it. resolvePrinter
 * tests, in order, for a file, the CUPS default queue, a named queue and a parallel-port device.
 * printerReady checks the chosen target without writing to it. openPrinterOutput returns an output
 * backed either by a spooler job or by a file descriptor. Both kinds buffer writes, keep their
 * first error and return it from every later write and from finish, so a caller may check only
 * finish.
 */
#include "print/target.h"
#include "base/text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace st {

namespace {



// The message text joined with the system's description of the errno value.
std::string sysError(const std::string& what, int e) { return what + ": " + std::strerror(e); }

// Buffered writes to a file descriptor (a file or a port device).
class FdOutput : public PrinterOutput {
public:
    // The descriptor is owned from here on and closed by finish or by the destructor.
    FdOutput(int fd, std::string name) : fd_(fd), name_(std::move(name)) { buf_.reserve(kBuf); }
    ~FdOutput() override {
        if (fd_ >= 0) ::close(fd_);
    }
    Status write(const char* data, std::size_t size) override {
        if (!err_.ok()) return err_;
        // Example: with 250 KiB buffered, a 10 KiB write would pass 256 KiB, so the buffer is
        // written out first and the 10 KiB then starts a new buffer. A write of 64 KiB or more
        // goes straight to the descriptor after the flush, which keeps the order of the bytes.
        if (buf_.size() + size > kBuf || size >= kDirect) {
            flush();
            if (size >= kDirect) {
                put(data, size);
                return err_;
            }
        }
        buf_.append(data, size);
        return err_;
    }
    Status finish() override {
        flush();
        // A close error is reported only when no write failed before it, so the first cause is the
        // one kept.
        if (fd_ >= 0 && ::close(fd_) != 0 && err_.ok()) err_ = Status::Io(sysError("writing " + name_, errno));
        // Marking the descriptor closed keeps the destructor from closing it a second time. A
        // repeated finish then only returns the stored error.
        fd_ = -1;
        return err_;
    }
    // Flushes and closes like finish but discards the result, so a file or device keeps what was
    // already written.
    void abort() override { ignore(finish(), "aborting"); }


private:
    static constexpr std::size_t kBuf = 256 * 1024;
    static constexpr std::size_t kDirect = 64 * 1024;  // written without copying
    void flush() {
        if (!buf_.empty()) put(buf_.data(), buf_.size());
        buf_.clear();
    }
    void put(const char* p, std::size_t n) {
        // Partial writes are resumed from where they stopped, and a call interrupted by a signal
        // is retried. The loop stops at the first real error.
        while (n > 0 && err_.ok()) {
            const ssize_t w = ::write(fd_, p, n);
            if (w < 0) {
                if (errno == EINTR) continue;
                const int e = errno;
                // A full disk is reported as NoSpace so callers can tell it apart from other I/O
                // errors.
                err_ = e == ENOSPC ? Status::NoSpace(sysError("writing " + name_, e))
                                   : Status::Io(sysError("writing " + name_, e));
                return;
            }
            p += w;
            n -= static_cast<std::size_t>(w);
        }
    }
    int fd_;
    std::string name_;
    std::string buf_;
    Status err_;
};

// Buffered writes into a spooler job.
class QueueOutput : public PrinterOutput {
public:
    explicit QueueOutput(std::unique_ptr<SpoolJob> job) : job_(std::move(job)) { buf_.reserve(kBuf); }
    Status write(const char* data, std::size_t size) override {
        if (!err_.ok()) return err_;
        buf_.append(data, size);
        // Data reaches the job in chunks of at least 64 KiB. Only finish sends a smaller
        // remainder.
        if (buf_.size() >= kBuf) flush();
        return err_;
    }
    Status finish() override {
        flush();
        if (!err_.ok()) {
            // After a failed write the job is dropped rather than finished, so the queue never
            // prints a partial job.
            job_->abort();
            return err_;
        }
        return job_->finish();
    }
    void abort() override { job_->abort(); }

private:
    static constexpr std::size_t kBuf = 64 * 1024;
    void flush() {
        // The buffer is cleared even after an error, so failed data does not pile up. Once an
        // error is stored, nothing more is sent to the job.
        if (err_.ok() && !buf_.empty()) err_ = job_->write(buf_.data(), buf_.size());
        buf_.clear();
    }
    std::unique_ptr<SpoolJob> job_;
    std::string buf_;
    Status err_;
};

bool exists(const std::string& path) {
    std::error_code ec;
    // Any filesystem error counts as the path not existing.
    return std::filesystem::exists(path, ec);
}

}  // namespace

std::string describe(const PrinterTarget& t) {
    switch (t.kind) {
        case PrinterTarget::Kind::Queue: return "CUPS queue " + t.name;
        case PrinterTarget::Kind::Device: return "device " + t.name;
        case PrinterTarget::Kind::File: return "file " + t.name;
    }
    return t.name;
}

Status resolvePrinter(std::string_view configuredName, PrinterPlatform& pf, PrinterTarget& out) {
    // Only the trimmed name is tested. A "/" anywhere in it makes it a file path before any
    // spooler call.
    std::string name = trim(configuredName);
    if (name.find('/') != std::string::npos) {
        out = {PrinterTarget::Kind::File, name};
        return Status::Ok();
    }
    if (name.empty()) name = "LPT1";
    const std::string up = upperAscii(name);
    // The prefix test looks at the first seven characters as they stand, so "DEFAULT2" also
    // selects the default queue.
    if (name.compare(0, 7, "DEFAULT") == 0) {
        std::string def;
        Status s = pf.spooler.defaultQueue(def);
        if (!s.ok()) return s;
        out = {PrinterTarget::Kind::Queue, def};
        return Status::Ok();
    }
    QueueInfo q;
    Status s = pf.spooler.queue(name, q);
    // A real queue wins over the port fallback, so a queue named LPT1 is used even when /dev/lp0
    // exists.
    if (s.ok()) {
        out = {PrinterTarget::Kind::Queue, q.name};
        return Status::Ok();
    }
    if (up == "LPT1" || up == "LPT2") {
        // Example: with deviceDir "/dev", "lpt2" becomes "/dev/lp1".
        const std::string dev = pf.deviceDir + (up == "LPT1" ? "/lp0" : "/lp1");
        if (exists(dev)) {
            out = {PrinterTarget::Kind::Device, dev};
            return Status::Ok();
        }
        // The combined message is given only when the spooler said NotFound. Other spooler errors,
        // such as CUPS not running, are returned as they are.
        if (s.code() == Code::NotFound)
            return Status::NotFound("there is no CUPS printer queue named " + name + " and no parallel port " +
                                    dev);
    }
    return s;
}

Status printerReady(const PrinterTarget& t, PrinterPlatform& pf) {
    if (t.kind == PrinterTarget::Kind::Queue) {
        QueueInfo q;
        Status s = pf.spooler.queue(t.name, q);
        if (!s.ok()) return s;
        if (q.stopped) return Status::Busy("the CUPS queue " + t.name + " is stopped");
        if (!q.acceptingJobs) return Status::Busy("the CUPS queue " + t.name + " does not accept jobs");
        return Status::Ok();
    }
    // For a file or device that already exists, write permission is enough.
    if (exists(t.name)) {
        if (::access(t.name.c_str(), W_OK) != 0) return Status::Io(sysError("cannot write " + describe(t), errno));
        return Status::Ok();
    }
    // A device is never created, so a missing one is not ready.
    if (t.kind == PrinterTarget::Kind::Device) return Status::NotFound("no " + describe(t));
    std::filesystem::path dir = std::filesystem::path(t.name).parent_path();
    // A bare file name such as "out.prn" has no parent, so the current directory is the one that
    // must accept the new file.
    if (dir.empty()) dir = ".";
    if (::access(dir.c_str(), W_OK) != 0)
        return Status::Io(sysError("cannot create " + describe(t) + " in " + dir.string(), errno));
    return Status::Ok();
}

Status openPrinterOutput(const PrinterTarget& t, PrinterPlatform& pf, const std::string& title, JobFormat format,
                         std::unique_ptr<PrinterOutput>& out) {
    if (t.kind == PrinterTarget::Kind::Queue) {
        std::unique_ptr<SpoolJob> job;
        Status s = pf.spooler.startJob(t.name, title, format, job);
        if (!s.ok()) return s;
        out = std::make_unique<QueueOutput>(std::move(job));
        return Status::Ok();
    }
    // Only a file is created or truncated, with mode 0644. A device must already exist and is
    // opened for writing only.
    const int flags = t.kind == PrinterTarget::Kind::File ? (O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC)
                                                          : (O_WRONLY | O_CLOEXEC);
    const int fd = ::open(t.name.c_str(), flags, 0644);
    if (fd < 0) return Status::Io(sysError("cannot open " + describe(t) + " for writing", errno));
    // The target's readable name is kept for the output's error messages.
    out = std::make_unique<FdOutput>(fd, describe(t));
    return Status::Ok();
}

}  // namespace st
