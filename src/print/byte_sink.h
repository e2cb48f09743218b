// Where a generated document's bytes go: a string (golden tests, the mail
// attachment check) or a file that replaces its target only when complete.
#pragma once
#include <string>
#include <string_view>

#include "base/status.h"
#include "platform/outfile.h"

namespace st {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void write(std::string_view bytes) = 0;
    // The first write error (Ok when none).
    virtual Status status() const = 0;
};

class StringSink : public ByteSink {
public:
    void write(std::string_view b) override { bytes.append(b); }
    Status status() const override { return Status::Ok(); }
    std::string bytes;
};

class ByteFileSink : public ByteSink {
public:
    Status open(const std::string& path) { return file_.open(path); }
    void write(std::string_view b) override { file_.write(b); }
    Status status() const override { return file_.status(); }
    Status commit() { return file_.commit(); }

private:
    OutFile file_;
};

}  // namespace st
