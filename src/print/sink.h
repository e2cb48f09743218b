// Where a statement writes its output.  The print channel behind it is the
// station's print-job file (print/channel.h); tests use the memory sink.
//
// Two kinds of writes, as the print-job file format has them: a new-line
// write puts CR LF before its text, a same-line write appends its text as it
// is.  A file therefore starts with whatever is written first without a line
// break (the printer set-up string) and every later line follows a CR LF.
#pragma once
#include <string>
#include <string_view>

#include "base/status.h"

namespace st {

class PrintSink {
public:
    virtual ~PrintSink() = default;
    virtual void newLine(std::string_view text) = 0;   // CR LF, then the text
    virtual void sameLine(std::string_view text) = 0;  // the text, no line break
    // The first write error since the sink was opened (Ok when none).
    virtual Status status() const = 0;
};

// Collects the bytes in memory (golden tests, small copies).
class MemorySink : public PrintSink {
public:
    void newLine(std::string_view text) override {
        bytes.append("\r\n");
        bytes.append(text);
    }
    void sameLine(std::string_view text) override { bytes.append(text); }
    Status status() const override { return Status::Ok(); }

    std::string bytes;
};

}  // namespace st
