/*
 * Turns a print-job file into a PDF under the PDF directory. It finds the source, settles the
 * document name and makes the directory when it is missing. Files that carry ESC/P codes are first
 * converted, and the PDF is drawn from that copy. The chosen source is read line by line into a
 * PdfDocument that writes to a file sink, and the sink is committed only after the document has
 * been finished.
 */
#include "print/pdf_export.h"
#include "base/text.h"

#include <sys/stat.h>

#include "base/text.h"
#include "base/ui.h"
#include "platform/fs.h"
#include "print/escp_copy.h"
#include "print/jobfile.h"
#include "print/pdf_document.h"
#include "text/strfun.h"

namespace st {

namespace {

// LOGO.data when it is there and has the size of the picture.
std::string logoFile() {
    // Empty when the file cannot be found, is not a regular file, or its byte count differs from
    // kLogoBytes; the caller passes that empty path on to the document options.
    std::string path = fs::find("LOGO.data");
    if (path.empty()) return {};
    struct stat sb{};
    if (::stat(path.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode)) return {};
    return static_cast<std::uint64_t>(sb.st_size) == kLogoBytes ? path : std::string();
}

}  // namespace

std::string pdfDefaultName(std::string_view file) {
    std::string f(file);
    for (char& c : f)
        if (c == '\\') c = '/';
    if (auto slash = f.rfind('/'); slash != std::string::npos) f.erase(0, slash + 1);
    // A dot at position 0 is kept, so ".prn" stays whole, while "a.b.prn" gives "a.b".
    if (auto dot = f.rfind('.'); dot != std::string::npos && dot > 0) f.erase(dot);
    return f;
}

std::string pdfFileName(std::string_view typed) {
    std::string name = trim(typed);
    for (char& c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32) c = '_';
    // These two names would point at a directory rather than a file.
    if (name == "." || name == "..") name = "_";
    return name;
}

bool pdfNeedsEscpCopy(std::string_view printer, std::string_view plik) {
    if (printer.substr(0, 7) == "PACKARD") return false;
    const std::string u = upperAscii(plik);
    return u.find("ROB\\") != std::string::npos || u.find("ROB/") != std::string::npos;
}

Status TWORZ_PDF(Ui& ui, const PdfExport& job, std::string* pdfPath) {
    const std::string source = fs::find(job.plik);
    if (source.empty()) return Status::NotFound("Brak pliku " + job.plik);
    std::string name = pdfFileName(job.name);
    // A name that is blank, and so empty after trimming, falls back to the job file's own name.
    if (name.empty()) name = pdfDefaultName(job.plik);

    // 1. The directory and the document's name.
    if (fs::find("PDF").empty())
        if (Status st = fs::makeDir("PDF"); !st.ok()) return st;
    const std::string output = fs::resolve("PDF\\" + name + ".PDF");
    // The path is handed out before anything is written, so the caller has it even when a later
    // step fails.
    if (pdfPath) *pdfPath = output;

    // 2. The source: the ESC/P conversion copy, or the file itself.
    std::string drawFrom = source;
    if (pdfNeedsEscpCopy(job.printer, job.plik)) {
        drawFrom = fs::resolve("ROB\\PDF" + STR2(job.station) + ".TXT");
        if (Status st = escpConversionCopy(source, drawFrom); !st.ok()) return st;
        ui.timed("Tworze " + output + " z " + drawFrom, 2);
    } else {
        ui.timed("Tworze " + output, 1);
    }

    // 3-7. The pages and the closing objects.
    JobLineReader in;
    if (Status st = in.open(drawFrom); !st.ok()) return st;
    ByteFileSink out;
    if (Status st = out.open(output); !st.ok()) return st;
    PdfDocument doc(out, PdfDocumentOptions{job.created, logoFile()});
    std::string line;
    while (in.next(line)) doc.addLine(line);
    // A read failure is returned rather than finishing a PDF that was cut short.
    if (!in.error().ok()) return in.error();
    if (Status st = doc.finish(); !st.ok()) return st;
    return out.commit();
}

}  // namespace st
