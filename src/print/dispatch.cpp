/*
 * Decides how a file is printed and runs the print. The line range is parsed and checked, and the
 * file is tested for reading. Label files then go raw to the "ELTRON" queue, type WIN32 renders
 * into a temporary PDF and sends that, and any other type streams the bytes through the raw
 * back-end. A sending path ends in finishOutput, which aborts or finishes the output and sets
 * `sent`; an early return through failed() leaves `sent` false.
 */
#include "print/dispatch.h"
#include "base/text.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "print/cairo_device.h"
#include "print/copies.h"
#include "print/raw.h"
#include "print/render.h"
#include "util/config.h"
#include "util/ini.h"

namespace st {

namespace {

constexpr const char* kRenderTitle = "Win32Prn(Doc name in Printer Properties)";

// A blank or empty text gives `missing` (0 for the start, 999999 for the end); any other text
// gives the whole part of its value, so "    12" gives 12.
long lineNumber(std::string_view text, long missing) {
    std::size_t b = text.find_first_not_of(' ');
    if (b == std::string_view::npos) return missing;
    return static_cast<long>(valueOfText(text).wholePart());
}

PrintOutcome failed(std::string message, bool alert) {
    PrintOutcome o;
    o.message = std::move(message);
    o.alert = alert;
    return o;
}

// Sends a whole file unchanged.
Status sendFile(const std::string& file, PrinterOutput& out) {
    // The file is copied in 64 KB chunks until end of file or the first output error. A read error
    // is reported only when output has not failed.
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return Status::Io("Open Error: " + file + ": " + std::strerror(errno));
    std::vector<char> buf(64 * 1024);
    Status st;
    std::size_t n;
    while (st.ok() && (n = std::fread(buf.data(), 1, buf.size(), f)) > 0) st = out.write(buf.data(), n);
    if (st.ok() && std::ferror(f)) st = Status::Io("reading " + file + ": " + std::strerror(errno));
    std::fclose(f);
    return st;
}

// A failed send aborts the job instead of finishing it. Either failure is reported as "StartDoc()
// failed" with the detail after ";;".
PrintOutcome finishOutput(PrinterOutput& out, Status st, PrintOutcome o) {
    if (!st.ok()) {
        out.abort();
        return failed("StartDoc() failed;;" + st.message(), true);
    }
    Status fin = out.finish();
    if (!fin.ok()) return failed("StartDoc() failed;;" + fin.message(), true);
    o.sent = true;
    return o;
}

// A temporary file for the rendered document, removed when done.
struct TempPdf {
    std::string path;
    TempPdf() {
        // mkstemps replaces the six X's and keeps the 4-character ".pdf" suffix, creating the
        // file. The descriptor is closed because cairo opens the path itself.
        std::string tmpl = (std::filesystem::temp_directory_path() / "st-print-XXXXXX.pdf").string();
        const int fd = ::mkstemps(tmpl.data(), 4);
        if (fd >= 0) {
            ::close(fd);
            path = tmpl;
        }
    }
    ~TempPdf() {
        if (!path.empty()) ::unlink(path.c_str());
    }
};

}  // namespace

bool isLabelPrinterFile(std::string_view fileName) {
    return fileName.find("ELTRON") != std::string_view::npos || fileName.find("eltron") != std::string_view::npos ||
           upperAscii(fileName).find("ZEBRA") != std::string::npos;
}

PrintSettings readPrintSettings(std::string_view section) {
    PrintSettings s;
    s.printerName = GETCFGVALUE("PRINTERNAME", section).text;
    s.printerType = GETCFGVALUE("PRINTERTYPE", section).text;
    return s;
}

PrintOutcome printFile(PrinterPlatform& pf, const std::string& file, std::string_view fromLine,
                       std::string_view toLine, int margin, const PrintSettings& settings, const CodePage& cp) {
    const long from = lineNumber(fromLine, 0);
    const long to = lineNumber(toLine, kLastLine);
    // An empty or inverted range, such as from 20 to 20, is refused without an alert.
    if (from >= to) return failed("the range starts at line " + std::to_string(from) + ", not before its end " +
                                  std::to_string(to), false);

    // The file is opened by each back-end; a file that cannot be read stops
    // the print before any printer or job is touched.
    if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
        std::fclose(f);
    } else {
        return failed("Open Error: " + file + ";;" + std::strerror(errno), true);
    }

    if (isLabelPrinterFile(file)) {
        PrinterTarget t{PrinterTarget::Kind::Queue, "ELTRON"};
        QueueInfo q;
        Status s = pf.spooler.queue(t.name, q);
        if (!s.ok()) return failed("Cannot Create Printer;;" + s.message(), true);
        std::unique_ptr<PrinterOutput> out;
        s = openPrinterOutput(t, pf, file, JobFormat::Raw, out);
        if (!s.ok()) return failed("StartDoc() failed;;" + s.message(), true);
        PrintOutcome o;
        o.where = describe(t);
        return finishOutput(*out, sendFile(file, *out), o);
    }

    PrinterTarget target;
    Status s = resolvePrinter(settings.printerName, pf, target);
    if (!s.ok()) return failed("Cannot Create Printer;;" + s.message(), true);
    PrintOutcome o;
    o.where = describe(target);

    if (settings.printerType == "WIN32") {
        TempPdf tmp;
        if (tmp.path.empty())
            return failed("Cannot Create Printer;;no room for a temporary file: " + std::string(std::strerror(errno)),
                          true);
        RenderResult rr;
        {
            // The inner block destroys the device, releasing its cairo objects, before the PDF is
            // read and sent.
            CairoPdfDevice dev(tmp.path);
            s = W32TYPEFILE(file, dev, margin, from, to, cp, &rr);
        }
        if (!s.ok()) {
            // A message that begins with "StartDoc() failed" loses those 17 characters and the two
            // after them, so the shared prefix is not repeated before ";;".
            const bool startDoc = s.message().rfind("StartDoc() failed", 0) == 0;
            return failed(startDoc ? "StartDoc() failed;;" + s.message().substr(19) : s.message(), true);
        }
        // A render that drew nothing sends no job, and this is not shown as an alert.
        if (!rr.printed) return failed("nothing to print in lines " + std::to_string(from) + " to " + std::to_string(to), false);
        std::unique_ptr<PrinterOutput> out;
        s = openPrinterOutput(target, pf, kRenderTitle, JobFormat::Pdf, out);
        if (!s.ok()) return failed("StartDoc() failed;;" + s.message(), true);
        o.pages = rr.pages;
        o.lines = rr.lines;
        return finishOutput(*out, sendFile(tmp.path, *out), o);
    }

    std::unique_ptr<PrinterOutput> out;
    s = openPrinterOutput(target, pf, file, JobFormat::Raw, out);
    if (!s.ok()) return failed("StartDoc() failed;;" + s.message(), true);
    long lines = 0;
    // The raw back-end writes the range straight into the open job and reports how many lines it
    // sent.
    s = PRNTYPEFILE(file, margin, from, to, *out, &lines);
    o.lines = lines;
    return finishOutput(*out, s, o);
}

}  // namespace st
