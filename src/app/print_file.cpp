#include "app/print_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/fs.h"
#include "print/sink.h"

namespace st {

namespace {

class FileSink : public PrintSink {
public:
    explicit FileSink(std::FILE* f, std::string name) : f_(f), name_(std::move(name)) {}
    void newLine(std::string_view text) override {
        write("\r\n");
        write(text);
    }
    void sameLine(std::string_view text) override { write(text); }
    Status status() const override { return err_; }

private:
    void write(std::string_view bytes) {
        if (!err_.ok() || bytes.empty()) return;
        if (std::fwrite(bytes.data(), 1, bytes.size(), f_) != bytes.size())
            err_ = Status::Io(name_ + ": " + std::strerror(errno));
    }
    std::FILE* f_;
    std::string name_;
    Status err_;
};

}  // namespace

Status writePrintFile(const std::string& path, const std::function<Status(PrintSink&)>& fill) {
    const std::string temp = path + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return Status::Io(path + ": " + std::strerror(errno));
    FileSink sink(f, path);
    Status s = fill(sink);
    if (s.ok()) s = sink.status();
    if (std::fflush(f) != 0 && s.ok()) s = Status::Io(path + ": " + std::strerror(errno));
    if (std::fclose(f) != 0 && s.ok()) s = Status::Io(path + ": " + std::strerror(errno));
    if (s.ok() && std::rename(temp.c_str(), path.c_str()) != 0) s = Status::Io(path + ": " + std::strerror(errno));
    if (!s.ok()) std::remove(temp.c_str());
    return s;
}

}  // namespace st
