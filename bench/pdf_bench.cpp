// PDF export of print-job files: the time of one export and the memory it
// takes, for statements of 10 000 and 100 000 lines (wide lines, Polish
// letters with their accent overlays, printer codes, for a "PACKARD" and for
// an ESC/P printer, which adds the conversion copy).
//
//   bench_pdf_bench [DIR]       (default: a fresh directory under /tmp)
//
// Memory is the growth of the peak resident size over the export, read from
// /proc/self/status (VmHWM, reset before each run through
// /proc/self/clear_refs), so it shows whether memory follows the file size.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/ui.h"
#include "print/pdf_export.h"

namespace {

std::string statementLine(int i) {
    static const char* const kLines[] = {
        "KOMP-01  SERWER PLIK\xe0W              01.02.2024  16800.00   4200.00   12600.00  20.00",
        "\x9d\xa2" "d\xab  \xbd\xa5\xa9 \x97\x98\x8d\xab\xbe\x86\x8f\xe3\xe4\xe0\xa2\xa4\xa5\xa8\xa9\x88 (100 % amortyzacji)",
        "\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4",
        "\x1b!\x05RAZEM GRUPA 4        NK\\R2024_01   123456.78   98765.43",
    };
    return std::string(kLines[i % 4]) + "  " + std::to_string(i);
}

void writeStatement(const std::string& path, int lines, bool packard) {
    std::ofstream out(path, std::ios::binary);
    out << (packard ? std::string("\x1b&l0O\x1b(10U\x1b(s0P\x1b(s20H\x1b(s10V\x1b(s0S\x1b(s0B\x1b(s4101T\x1b(s2Q")
                    : std::string("\x1b" "3 \r\n\x1b!\x05"));
    for (int i = 0; i < lines; ++i) out << "\r\n" << statementLine(i);
    out << "\r\n*** KONIEC ***\r\n\f\r\n";
}

long peakKb() {
    std::ifstream in("/proc/self/status");
    std::string key;
    long v = 0;
    while (in >> key) {
        if (key == "VmHWM:") {
            in >> v;
            return v;
        }
        in.ignore(1 << 12, '\n');
    }
    return 0;
}

void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : "";
    if (dir.empty()) {
        char tmpl[] = "/tmp/st-pdf-bench-XXXXXX";
        if (!::mkdtemp(tmpl)) return 1;
        dir = tmpl;
    }
    std::filesystem::create_directories(dir + "/rob");
    std::filesystem::current_path(dir);
    st::QuietUi ui;
    std::printf("%-8s %-8s %10s %8s %10s %12s %10s\n", "lines", "printer", "file KB", "pages", "PDF KB", "ms/export",
                "peak +KB");
    for (int lines : {10000, 100000}) {
        for (bool packard : {true, false}) {
            writeStatement("rob/wydruk01.prn", lines, packard);
            const auto fileKb = std::filesystem::file_size("rob/wydruk01.prn") / 1024;
            st::PdfExport job{"rob/wydruk01.prn", "bench", packard ? "PACKARD" : "EPSON", 1, {}};
            std::string path;
            // One warm-up, then the best of five.
            if (!st::TWORZ_PDF(ui, job, &path).ok()) return 1;
            double best = 1e9;
            long grow = 0;
            for (int r = 0; r < 5; ++r) {
                resetPeak();
                const long before = peakKb();
                const auto t0 = std::chrono::steady_clock::now();
                if (!st::TWORZ_PDF(ui, job, &path).ok()) return 1;
                const double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                best = std::min(best, ms);
                grow = std::max(grow, peakKb() - before);
            }
            std::printf("%-8d %-8s %10ju %8d %10ju %12.1f %10ld\n", lines, packard ? "PACKARD" : "EPSON",
                        static_cast<uintmax_t>(fileKb), (lines + 4 + 59) / 60,
                        static_cast<uintmax_t>(std::filesystem::file_size(path) / 1024), best, grow);
        }
    }
    if (argc <= 1) std::filesystem::remove_all(dir);
    return 0;
}
