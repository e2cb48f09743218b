/*
 * All output is collected in memory first, so a failing `fill` never touches the target file.
 */
#include "app/print_file.h"

#include "platform/outfile.h"
#include "print/sink.h"

namespace st {

Status writePrintFile(const std::string& path, const std::function<Status(PrintSink&)>& fill) {
    MemorySink sink;
    if (Status s = fill(sink); !s.ok()) return s;
    return replaceFile(path, sink.bytes);
}

}  // namespace st
