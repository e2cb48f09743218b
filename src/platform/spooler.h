// The print spooler: named print queues, the default queue, and jobs sent to
// a queue as a stream of bytes (raw printer data, or a PDF document that the
// queue's filters turn into printer data).
//
//   Spooler         the interface the print dispatch uses
//   CupsSpooler     the system's print server (libcups).  The server is the
//                   one libcups finds: the CUPS_SERVER environment variable,
//                   the user's client.conf, or the local default socket.
//   FakeSpooler     in memory, for tests: queues are declared by the test,
//                   finished jobs are kept with their bytes.
//
// Looking a queue up separates "no such queue" (NotFound) from "could not
// ask" (Io: the print server is not running or refused the question), so a
// caller can tell the user the real cause.
#pragma once
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/status.h"

namespace st {

enum class JobFormat { Raw, Pdf };

struct QueueInfo {
    std::string name;
    bool stopped = false;          // the queue is paused
    bool acceptingJobs = true;     // the queue takes new jobs
    bool ready() const { return !stopped && acceptingJobs; }
};

// One job being sent.  write() may be called any number of times; finish()
// closes the document and reports whether the server accepted the job;
// abort() (or destroying an unfinished job) cancels it.
class SpoolJob {
public:
    virtual ~SpoolJob() = default;
    virtual Status write(const char* data, std::size_t size) = 0;
    virtual Status finish() = 0;
    virtual void abort() = 0;
    virtual int id() const = 0;
};

class Spooler {
public:
    virtual ~Spooler() = default;
    // The queue of that name (exact name, as the server knows it).
    virtual Status queue(const std::string& name, QueueInfo& out) = 0;
    // The name of the default queue; NotFound when none is set.
    virtual Status defaultQueue(std::string& out) = 0;
    // Starts a job on a queue.
    virtual Status startJob(const std::string& queue, const std::string& title, JobFormat format,
                            std::unique_ptr<SpoolJob>& out) = 0;
};

class CupsSpooler : public Spooler {
public:
    Status queue(const std::string& name, QueueInfo& out) override;
    Status defaultQueue(std::string& out) override;
    Status startJob(const std::string& queue, const std::string& title, JobFormat format,
                    std::unique_ptr<SpoolJob>& out) override;
};

class FakeSpooler : public Spooler {
public:
    struct Job {
        std::string queue, title;
        JobFormat format = JobFormat::Raw;
        std::string bytes;
        bool finished = false, aborted = false;
    };
    // Test set-up.
    void addQueue(QueueInfo q) { queues_[q.name] = q; }
    void setDefault(std::string name) { default_ = std::move(name); }
    void setServerDown(bool down) { down_ = down; }
    void setRefuseJobs(bool refuse) { refuse_ = refuse; }

    Status queue(const std::string& name, QueueInfo& out) override;
    Status defaultQueue(std::string& out) override;
    Status startJob(const std::string& queue, const std::string& title, JobFormat format,
                    std::unique_ptr<SpoolJob>& out) override;

    std::deque<Job> jobs;  // every job started, in order (references stay valid)

private:
    std::map<std::string, QueueInfo> queues_;
    std::string default_;
    bool down_ = false, refuse_ = false;
};

}  // namespace st
