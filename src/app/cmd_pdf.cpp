// `st pdf FILE [NAME] [--printer NAME]`: the PDF export of any print-job
// file, as the viewer makes it, without a screen.  Prints the PDF's path.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/commands.h"
#include "app/station.h"
#include "base/ui.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "print/pdf_export.h"

namespace st {

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: st pdf FILE [NAME] [--printer NAME]\n"
                 "  writes pdf/NAME.pdf from the print-job file FILE (NAME: the file's name\n"
                 "  without directory and extension); --printer sets the printer name that\n"
                 "  decides the ESC/P conversion of files in rob/ (default PACKARD)\n");
}

}  // namespace

int cmdPdf(int argc, char** argv) {
    std::string file, name, printer = "PACKARD   ";
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "-h") == 0 || std::strcmp(a, "--help") == 0) {
            usage();
            return 0;
        }
        if (std::strcmp(a, "--printer") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "st pdf: --printer needs a printer name\n");
                usage();
                return 1;
            }
            printer = argv[++i];
            if (printer.size() < 10) printer.resize(10, ' ');
            continue;
        }
        if (std::strncmp(a, "--", 2) == 0 || positional >= 2) {
            std::fprintf(stderr, "st pdf: unexpected argument '%s'\n", a);
            usage();
            return 1;
        }
        (positional++ == 0 ? file : name) = a;
    }
    if (file.empty()) {
        usage();
        return 1;
    }
    if (fs::find(file).empty()) {
        std::fprintf(stderr, "st pdf: %s: no such file\n", file.c_str());
        return 1;
    }

    // The station number names the conversion copy in rob/: the number this
    // run can claim, as an interactive run would, so that a station working
    // on the same directory keeps its own copy.
    StationClaim claim;
    const int base = fs::FILE_X("FIRMA.DBF") ? 1 : 11;
    const int station = fs::find("ROB").empty() ? base : claim.claim(stationLockFile("."), base);

    QuietUi ui;
    PdfExport job{file, name, printer, station, clock::now()};
    std::string path;
    Status st = TWORZ_PDF(ui, job, &path);
    if (!st.ok()) {
        std::fprintf(stderr, "st pdf: no PDF made: %s\n", st.message().c_str());
        return 1;
    }
    std::printf("%s\n", path.c_str());
    return 0;
}

}  // namespace st
