/*
 * Answers queue look-ups and job starts from in-memory state (queues_, default_, down_ and
 * refuse_) instead of a print server, and records each started job in jobs so its title, format,
 * bytes and finished or aborted flags can be checked afterwards. The not-found and refusal
 * messages use the same wording as the CUPS spooler. FakeJob writes straight into the Job entry it
 * refers to, so whatever a caller does through the SpoolJob interface shows up in jobs at once.
 */
#include "platform/spooler.h"

namespace st {

namespace {

class FakeJob : public SpoolJob {
public:
    FakeJob(FakeSpooler::Job& job, int id) : job_(job), id_(id) {}
    ~FakeJob() override {
        // A job dropped without finish() or abort() is recorded as aborted, as the CUPS job's
        // destructor cancels it.
        if (!job_.finished && !job_.aborted) job_.aborted = true;
    }
    Status write(const char* data, std::size_t size) override {
        job_.bytes.append(data, size);
        return Status::Ok();
    }
    Status finish() override {
        job_.finished = true;
        return Status::Ok();
    }
    void abort() override { job_.aborted = true; }
    int id() const override { return id_; }

private:
    FakeSpooler::Job& job_;
    int id_;
};

}  // namespace

Status FakeSpooler::queue(const std::string& name, QueueInfo& out) {
    if (down_) return Status::Io("the CUPS print server is not running (fake)");
    auto it = queues_.find(name);
    if (it == queues_.end()) return Status::NotFound("there is no CUPS printer queue named " + name);
    out = it->second;
    return Status::Ok();
}

Status FakeSpooler::defaultQueue(std::string& out) {
    if (down_) return Status::Io("the CUPS print server is not running (fake)");
    if (default_.empty()) return Status::NotFound("CUPS has no default printer");
    out = default_;
    return Status::Ok();
}

Status FakeSpooler::startJob(const std::string& queue, const std::string& title, JobFormat format,
                             std::unique_ptr<SpoolJob>& out) {
    if (down_) return Status::Io("the CUPS print server is not running (fake)");
    auto it = queues_.find(queue);
    if (it == queues_.end()) return Status::NotFound("there is no CUPS printer queue named " + queue);
    // Refuses either when the whole spooler is set to refuse or when that queue is not accepting
    // jobs.
    if (refuse_ || !it->second.acceptingJobs)
        return Status::Io("the print queue " + queue + " refused the job");
    jobs.push_back(Job{queue, title, format, {}, false, false});
    // Ids are 1-based positions in jobs: the third job started gets id 3.
    out = std::make_unique<FakeJob>(jobs.back(), static_cast<int>(jobs.size()));
    return Status::Ok();
}

}  // namespace st
