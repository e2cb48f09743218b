// Writing a print-job file: the bytes a print sink receives go into a file
// (new-line writes put CR LF before their text), written beside the target
// and put in its place once complete.
#pragma once
#include <functional>
#include <string>

#include "base/status.h"

namespace st {

class PrintSink;

// Runs `fill` with a sink on the file `path` (as given; the caller resolves
// names).  When `fill` fails or a write fails, that error is returned and
// the target is left as it was.
Status writePrintFile(const std::string& path, const std::function<Status(PrintSink&)>& fill);

}  // namespace st
