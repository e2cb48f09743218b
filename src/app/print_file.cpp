#include "app/print_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/fs.h"
#include "print/channel.h"

namespace st {


Status writePrintFile(const std::string& path, const std::function<Status(PrintSink&)>& fill) {
    const std::string temp = path + ".tmp";
    JobFileSink sink;
    Status s = sink.open(temp);
    if (!s.ok()) return s;
    s = fill(sink);
    const Status closed = sink.close();
    if (s.ok()) s = closed;
    if (s.ok() && std::rename(temp.c_str(), path.c_str()) != 0) s = Status::Io(path + ": " + std::strerror(errno));
    if (!s.ok()) std::remove(temp.c_str());
    return s;
}

}  // namespace st
