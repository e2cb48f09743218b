// The raw back-end `PRNTYPEFILE`: the print-job file's lines sent unchanged
// to a printer (a CUPS queue as a raw job, a port device or a file); the
// printer itself interprets the escape codes.
//
// The output starts with one CR LF.  Lines are counted from 1 at each CR (an
// LF right after it belongs to the same line end); lines from..to inclusive
// are written, each as `margin` blanks followed by its bytes, line end
// included.  from 0 or 1 means the first line; to kLastLine (999999) or
// more means the end of the file.  The file is read in blocks of 20480
// bytes (256 kB when the whole file goes out without a margin) and never
// held whole; a line longer than a block is passed on in pieces.
#pragma once
#include <string>

#include "base/status.h"

namespace st {

class PrinterOutput;

inline constexpr std::size_t kRawBlock = 20480;

// `lines` (when given) receives the number of lines written.
Status PRNTYPEFILE(const std::string& file, int margin, long from, long to, PrinterOutput& out,
                   long* lines = nullptr);

}  // namespace st
