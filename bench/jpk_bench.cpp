// JPK export throughput: the demo register with N generated assets (10 000
// by default), its years computed, then the export of the current year in
// every variant, each run five times.  Prints the best and the median time
// per variant, the rows and the size of the file.  The goal: 10 000 assets
// in under one second.
//
//   bench_jpk_bench [assets] [directory]
//
// The directory (a fresh temporary one by default) is left in place when
// given, removed otherwise.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/demo.h"
#include "base/ui.h"
#include "jpk/export.h"
#include "platform/clock.h"

using namespace st;

int main(int argc, char** argv) {
    const int assets = argc > 1 ? std::atoi(argv[1]) : 10000;
    std::string dir;
    bool keep = argc > 2;
    if (keep) {
        dir = argv[2];
    } else {
        char tmpl[] = "/tmp/st-jpkbench-XXXXXX";
        if (!::mkdtemp(tmpl)) return 1;
        dir = std::string(tmpl) + "/data";
    }
    QuietUi ui;
    DemoOptions opt;
    opt.extraAssets = assets;
    const double t0 = clock::monotonicSeconds();
    if (Status s = makeDemoDirectory(dir, opt, ui); !s.ok()) {
        std::fprintf(stderr, "demo: %s\n", s.message().c_str());
        return 1;
    }
    std::printf("register of %d generated assets made in %.2f s\n", assets, clock::monotonicSeconds() - t0);
    {
        std::ofstream ini(dir + "/vat.ini", std::ios::binary);
        ini << "[JPK]\r\nNIP=5260250274\r\nKodUrzedu=1471\r\nWojewodztwo=MAZOWIECKIE\r\nPowiat=Warszawa\r\n"
               "Gmina=Warszawa\r\nNrDomu=1\r\nMiejscowosc=Warszawa\r\nKodPocztowy=00-950\r\n";
    }
    const int year = clock::today().y;
    for (jpk::Variant v : {jpk::Variant::Kr, jpk::Variant::Pkpir, jpk::Variant::Ewp}) {
        std::vector<double> times;
        size_t rows = 0;
        uintmax_t bytes = 0;
        for (int run = 0; run < 5; ++run) {
            jpk::ExportOptions eo;
            eo.dataDir = dir;
            eo.year = year;
            eo.variant = v;
            const double s = clock::monotonicSeconds();
            jpk::ExportResult r = jpk::exportJpk(eo);
            times.push_back(clock::monotonicSeconds() - s);
            if (!r.status.ok()) {
                std::fprintf(stderr, "export: %s\n", r.status.message().c_str());
                return 1;
            }
            rows = r.rows.rows.size();
            bytes = std::filesystem::file_size(r.file);
        }
        std::sort(times.begin(), times.end());
        std::printf("%-16s %6zu rows  %8.1f KB  best %.3f s  median %.3f s\n", jpk::variantName(v), rows,
                    bytes / 1024.0, times.front(), times[times.size() / 2]);
    }
    if (!keep) std::filesystem::remove_all(std::filesystem::path(dir).parent_path());
    return 0;
}
