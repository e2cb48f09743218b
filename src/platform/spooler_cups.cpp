// The spooler on the system's CUPS print server.
//
// Queue look-ups are single IPP requests (Get-Printer-Attributes on the
// printer, then on the class of that name), so an unknown name is answered at
// once without browsing the network for printers.
#include <cups/cups.h>

#include <cstring>

#include "platform/spooler.h"

namespace st {

namespace {

// A null from cupsServer() is shown as localhost, so the message always names a server.
std::string serverName() {
    const char* s = cupsServer();
    return s ? s : "localhost";
}

// Call this right after the failing CUPS call, because cupsLastErrorString() describes only the
// most recent request.
std::string notRunning() {
    return "the CUPS print server is not running or cannot be reached (" + serverName() + "): " +
           cupsLastErrorString();
}

// Owns one blocking connection to the configured CUPS server, opened with a 30000 ms timeout; h
// stays null when the connection fails, so every user checks h before using it. Copying is deleted
// so the connection is closed exactly once.
struct Http {
    http_t* h = nullptr;
    Http() {
        h = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
    }
    ~Http() {
        if (h) httpClose(h);
    }
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;
};

// Takes the first string value of the named attribute whatever its value tag. A missing attribute
// or a non-string value gives an empty string, which callers treat as "not given".
std::string attrText(ipp_t* resp, const char* name) {
    ipp_attribute_t* a = ippFindAttribute(resp, name, IPP_TAG_ZERO);
    const char* v = a ? ippGetString(a, 0, nullptr) : nullptr;
    return v ? v : "";
}

// Get-Printer-Attributes on /printers/NAME or /classes/NAME.
ipp_t* askQueue(http_t* http, const std::string& name, const char* kind) {
    ipp_t* req = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    char uri[1024];
    // The host in the URI is always localhost; the request itself goes over the given connection
    // to whichever server that reached.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/%s/%s", kind,
                     name.c_str());
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    // Only the three attributes that queue() reads are asked for.
    static const char* const attrs[] = {"printer-name", "printer-state", "printer-is-accepting-jobs"};
    ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, attrs);
    // The caller owns the response, which may be null; the IPP status is read afterwards with
    // cupsLastError().
    return cupsDoRequest(http, req, "/");
}

bool isNotFound(ipp_status_t s) { return s == IPP_STATUS_ERROR_NOT_FOUND; }

// One print job streamed over a connection of its own, so creating the job, sending the document
// and cancelling it all share one link. It is built with id 0 and given the real id by setId()
// once the job exists. done_ makes finish() and abort() single-shot, and the destructor aborts any
// job that was neither finished nor aborted.
class CupsJob : public SpoolJob {
public:
    CupsJob(std::string queue, int id) : queue_(std::move(queue)), id_(id) {}
    ~CupsJob() override {
        if (!done_) abort();
    }
    http_t* http() { return http_.h; }

    Status write(const char* data, std::size_t size) override {
        if (done_) return Status::Invalid("print job already closed");
        while (size > 0) {
            // Data goes in pieces of at most 65536 bytes: for example 150000 bytes are sent as
            // 65536, 65536 and 18928. If any piece fails, the method stops, and the pieces already
            // sent stay sent.
            const std::size_t n = size > 65536 ? 65536 : size;
            if (cupsWriteRequestData(http_.h, data, n) != HTTP_STATUS_CONTINUE)
                return Status::Io("sending to the print queue " + queue_ + " failed: " + cupsLastErrorString());
            data += n;
            size -= n;
        }
        return Status::Ok();
    }
    Status finish() override {
        if (done_) return Status::Invalid("print job already closed");
        // done_ is set before the request, so even a refused finish is not followed by a cancel
        // from the destructor.
        done_ = true;
        const ipp_status_t s = cupsFinishDocument(http_.h, queue_.c_str());
        // Statuses up to IPP_STATUS_OK_CONFLICTING count as success; anything above is a refusal.
        if (s > IPP_STATUS_OK_CONFLICTING)
            return Status::Io("the print queue " + queue_ + " refused the job: " + cupsLastErrorString());
        return Status::Ok();
    }
    void abort() override {
        if (done_) return;
        done_ = true;
        if (http_.h) {
            // Closing the request first lets the cancel go through the same link.
            cupsFinishDocument(http_.h, queue_.c_str());
            // Cancels with purge 0, so the job is cancelled but not purged from the server's
            // history.
            cupsCancelJob2(http_.h, queue_.c_str(), id_, 0);
        }
    }
    int id() const override { return id_; }
    void setId(int id) { id_ = id; }

private:
    Http http_;
    std::string queue_;
    int id_;
    bool done_ = false;
};

}  // namespace

// Asks for /printers/NAME and then /classes/NAME over one connection. NOT_FOUND for a printer
// moves on to the class, and any other error ends the look-up at once. An empty name is answered
// as not found without contacting the server.
Status CupsSpooler::queue(const std::string& name, QueueInfo& out) {
    if (name.empty()) return Status::NotFound("no printer name");
    Http http;
    if (!http.h) return Status::Io(notRunning());
    for (const char* kind : {"printers", "classes"}) {
        ipp_t* resp = askQueue(http.h, name, kind);
        const ipp_status_t s = cupsLastError();
        if (resp && s <= IPP_STATUS_OK_CONFLICTING) {
            // Reset first so that no field from an earlier use of out survives.
            out = QueueInfo{};
            out.name = attrText(resp, "printer-name");
            // If the server omits printer-name, the name that was asked for is kept.
            if (out.name.empty()) out.name = name;
            ipp_attribute_t* st = ippFindAttribute(resp, "printer-state", IPP_TAG_ENUM);
            // A missing state attribute is read as "not stopped".
            out.stopped = st && ippGetInteger(st, 0) == IPP_PSTATE_STOPPED;
            ipp_attribute_t* acc = ippFindAttribute(resp, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
            // A missing printer-is-accepting-jobs is read as accepting.
            out.acceptingJobs = !acc || ippGetBoolean(acc, 0);
            ippDelete(resp);
            return Status::Ok();
        }
        if (resp) ippDelete(resp);
        if (!isNotFound(s)) {
            // These two statuses are reported like a failed connection.
            if (s == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || s == IPP_STATUS_ERROR_INTERNAL)
                return Status::Io(notRunning());
            return Status::Io(std::string("CUPS could not tell about the printer ") + name + ": " +
                              cupsLastErrorString());
        }
    }
    // Reached only when both the printer and the class look-ups answered NOT_FOUND.
    return Status::NotFound("there is no CUPS printer queue named " + name);
}

// Sends CUPS-Get-Default. An empty name or NOT_FOUND means there is no default printer, and every
// other failure is reported as the server not running.
Status CupsSpooler::defaultQueue(std::string& out) {
    Http http;
    if (!http.h) return Status::Io(notRunning());
    ipp_t* req = ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
    static const char* const attrs[] = {"printer-name"};
    ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, attrs);
    ipp_t* resp = cupsDoRequest(http.h, req, "/");
    const ipp_status_t s = cupsLastError();
    if (resp && s <= IPP_STATUS_OK_CONFLICTING) {
        out = attrText(resp, "printer-name");
        ippDelete(resp);
        if (!out.empty()) return Status::Ok();
        return Status::NotFound("CUPS has no default printer");
    }
    if (resp) ippDelete(resp);
    if (isNotFound(s)) return Status::NotFound("CUPS has no default printer");
    return Status::Io(notRunning());
}

Status CupsSpooler::startJob(const std::string& queue, const std::string& title, JobFormat format,
                             std::unique_ptr<SpoolJob>& out) {
    // The CupsJob constructor opens the connection, so creating the job and starting the document
    // go over the link that later writes use.
    auto job = std::make_unique<CupsJob>(queue, 0);
    if (!job->http()) return Status::Io(notRunning());
    const int id = cupsCreateJob(job->http(), queue.c_str(), title.c_str(), 0, nullptr);
    if (id <= 0)
        return Status::Io("the print queue " + queue + " refused the job: " + cupsLastErrorString());
    job->setId(id);
    // Raw bytes are sent untouched for the printer; any other format is sent as PDF.
    const char* mime = format == JobFormat::Raw ? CUPS_FORMAT_RAW : CUPS_FORMAT_PDF;
    // The final argument 1 marks this as the job's last document, so finish() completes the job.
    if (cupsStartDocument(job->http(), queue.c_str(), id, title.c_str(), mime, 1) != HTTP_STATUS_CONTINUE) {
        // Saved before abort(), whose own CUPS calls would replace the last error text.
        const std::string why = cupsLastErrorString();
        job->abort();
        return Status::Io("the print queue " + queue + " refused the document: " + why);
    }
    // Ownership passes to the caller only on success; on every earlier return the job is destroyed
    // here.
    out = std::move(job);
    return Status::Ok();
}

}  // namespace st
