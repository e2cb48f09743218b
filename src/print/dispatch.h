// The printer dispatch `FILETOPRINTER` without its dialogs: the line range,
// the label-printer path, the printer name and type read afresh from the
// settings file on every print, and the choice of back-end.
//
//   - a file whose name contains "ELTRON"/"eltron" or "ZEBRA" (any case) is
//     sent unchanged as a raw job to the queue "ELTRON";
//   - printer type exactly "WIN32": the pages are rendered (print/render.h)
//     into a PDF document that goes to the printer (a CUPS queue, or the
//     file named as printer); a document with nothing on it is dropped;
//   - any other type: the raw back-end (print/raw.h) sends the bytes.
// The printer name is understood as print/target.h says.
#pragma once
#include <string>
#include <string_view>

#include "base/status.h"
#include "print/target.h"

namespace st {

class CodePage;

struct PrintSettings {
    std::string printerName;  // "PRINTERNAME" as configured
    std::string printerType;  // "PRINTERTYPE"
};

// Reads both settings from the settings file now (GETCFGVALUE, this
// computer's section falling back to "System").
PrintSettings readPrintSettings(std::string_view section = {});

struct PrintOutcome {
    bool sent = false;        // something went to the printer
    std::string message;      // why nothing was sent (empty when nothing is wrong)
    bool alert = false;       // the message is an alert to show (a failure, not a choice)
    std::string where;        // describe() of the target
    int pages = 0;            // rendered pages (type WIN32)
    long lines = 0;           // lines sent or drawn
};

// Prints lines fromLine..toLine (texts as CZYT_TXT_ gives them; empty = 0 and
// 999999) of `file` (the name as on disk) with a left margin of `margin`
// characters.  `cp` is the data's code page.
PrintOutcome printFile(PrinterPlatform& pf, const std::string& file, std::string_view fromLine,
                       std::string_view toLine, int margin, const PrintSettings& settings, const CodePage& cp);

// The label-printer test on a file name.
bool isLabelPrinterFile(std::string_view fileName);

}  // namespace st
