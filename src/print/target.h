// Where a print goes: the configured printer name turned into a CUPS queue,
// a printer device or a file, and a byte output opened on it.
//
// How names are understood (the user's side is in the README):
//   - a name containing "/" is a file; what the back-end produces is written
//     into it (an existing file is overwritten);
//   - an empty name means "LPT1";
//   - a name whose first seven characters, trimmed, are "DEFAULT" is the
//     CUPS default queue;
//   - "LPT1" and "LPT2" (any case) are the CUPS queue of that name when there
//     is one, otherwise the parallel-port device lp0 / lp1 when present;
//   - any other name is the CUPS queue of that name.
// Every failure names its real cause: no such queue, CUPS not running, no
// default printer, a device or file that cannot be written.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "base/status.h"
#include "platform/spooler.h"

namespace st {

struct PrinterTarget {
    enum class Kind { Queue, Device, File };
    Kind kind = Kind::Queue;
    std::string name;  // queue name, device path or file path
};

// What the dispatch needs from the machine: the spooler and the directory
// of the port devices ("/dev"; tests point it elsewhere).
struct PrinterPlatform {
    Spooler& spooler;
    std::string deviceDir = "/dev";
};

// The configured name made a target (see above).
Status resolvePrinter(std::string_view configuredName, PrinterPlatform& pf, PrinterTarget& out);

// The printer-ready test: a queue that exists and is neither stopped nor
// refusing jobs; a device or file that can be opened for writing (a file
// that does not exist yet: its directory can take it).  Ok means ready.
Status printerReady(const PrinterTarget& t, PrinterPlatform& pf);

// A byte stream to the target.  finish() reports whether everything arrived
// (the queue accepted the job, the file was written whole); abort() drops a
// queue job (a file or device keeps what was written).
class PrinterOutput {
public:
    virtual ~PrinterOutput() = default;
    virtual Status write(const char* data, std::size_t size) = 0;
    Status write(std::string_view s) { return write(s.data(), s.size()); }
    virtual Status finish() = 0;
    virtual void abort() = 0;
};

Status openPrinterOutput(const PrinterTarget& t, PrinterPlatform& pf, const std::string& title, JobFormat format,
                         std::unique_ptr<PrinterOutput>& out);

// A readable name of a target for messages: "CUPS queue X", "device
// /dev/lp0", "file /tmp/x".
std::string describe(const PrinterTarget& t);

}  // namespace st
