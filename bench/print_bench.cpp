// The print path on large files.
//
//   build*/bench_print_bench [MB] [PAGES]
//
// 1. The viewer's page moves on a generated print file of MB megabytes
//    (default 100): each key's move (Down, PgDn, Up, PgUp, Ctrl+PgDn,
//    Ctrl+PgUp, and page moves at the middle and the end of the file) timed
//    one by one (the best of three from the same page); the worst, the 99th
//    percentile and the mean per move, and the resident memory
//    before and after, next to the same on a 1 MB file.
// 2. The raw back-end writing the whole file into a file, next to a plain
//    block copy of the same file (what `cat` does).
// 3. The rendering back-end: PAGES statement pages (default 2000) drawn into
//    a PDF file; pages per second.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "print/cairo_device.h"
#include "print/pager.h"
#include "print/raw.h"
#include "print/render.h"
#include "print/target.h"
#include "text/codepage.h"

using namespace st;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kPcl = "\x1b&l0O\x1b(10U\x1b(s0P\x1b(s20H\x1b(s10V\x1b(s0S\x1b(s0B\x1b(s4101T\x1b(s2Q";

// A statement-like print file: set-up, pages of 60 lines of 150 characters
// with a form feed after each page.
void makeFile(const std::string& path, std::uint64_t bytes) {
    std::ofstream f(path, std::ios::binary);
    f << kPcl;
    std::uint64_t written = kPcl.size();
    char line[256];
    for (long n = 1; written < bytes; ++n) {
        const int len = std::snprintf(line, sizeof line,
                                      "\r\n%06ld  Zesta\x98 komputerowy %-30s %12ld.%02ld %12ld.%02ld %12ld.%02ld |", n,
                                      "Dzia\x88 ksi\xa9gowo\x98" "ci", n * 37 % 100000, n % 100, n * 11 % 100000,
                                      n % 97, n * 7 % 1000000, n % 89);
        f.write(line, len);
        written += static_cast<std::uint64_t>(len);
        if (n % 60 == 0) {
            f << "\r\n\f";
            written += 3;
        }
    }
    f << "\r\n\f\r\n";
}

long rssKb() {
    std::ifstream in("/proc/self/status");
    std::string k;
    long v = 0;
    while (in >> k) {
        if (k == "VmRSS:") {
            in >> v;
            return v;
        }
    }
    return 0;
}

struct MoveStats {
    double worstUs = 0, totalUs = 0;
    int moves = 0;
    std::vector<double> all;
    void add(double us) {
        worstUs = std::max(worstUs, us);
        totalUs += us;
        ++moves;
        all.push_back(us);
    }
    double p99() {
        std::sort(all.begin(), all.end());
        return all.empty() ? 0 : all[all.size() * 99 / 100];
    }
};

template <class F>
double timed(F&& f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

void viewerMoves(const std::string& path, const char* label) {
    Pager p;
    if (!p.open(path).ok()) {
        std::printf("cannot open %s\n", path.c_str());
        return;
    }
    const long before = rssKb();
    struct Key {
        const char* name;
        void (*move)(Pager&);
    } keys[] = {
        {"Down", [](Pager& q) { q.down(); }},
        {"PgDn", [](Pager& q) { q.pageDown(); }},
        {"Up", [](Pager& q) { q.up(); }},
        {"PgUp", [](Pager& q) { q.pageUp(); }},
        {"Ctrl+PgDn", [](Pager& q) { q.bottom(); }},
        {"Ctrl+PgUp", [](Pager& q) { q.top(); }},
    };
    MoveStats all;
    double rawWorst = 0;
    std::printf("  %-10s %10s %10s %10s\n", "key", "worst us", "p99 us", "mean us");
    for (const Key& k : keys) {
        MoveStats s;
        for (int round = 0; round < 200; ++round) {
            // Alternate between the start, the end and the middle of the file.
            if (round % 3 == 1) p.bottom();
            if (round % 3 == 2) p.fill(p.REWIND(1, p.TEXT_EOF() / 2));
            // The move timed three times from the same page, the best kept:
            // a single timing may include the process being preempted by
            // the others sharing the machine (raw worst shown apart).
            const std::uint64_t start = p.TEX1()[0];
            double best = 1e18;
            for (int rep = 0; rep < 3; ++rep) {
                p.fill(start);
                const double us = timed([&] { k.move(p); });
                rawWorst = std::max(rawWorst, us);
                best = std::min(best, us);
            }
            s.add(best);
        }
        for (double us : s.all) all.add(us);
        std::printf("  %-10s %10.1f %10.1f %10.1f\n", k.name, s.worstUs, s.p99(), s.totalUs / s.moves);
    }
    std::printf("  %s: %d moves, worst %.1f us, p99 %.1f us, mean %.1f us (single timings: worst %.1f us);"
                " RSS %ld kB before, %ld kB after\n",
                label, all.moves, all.worstUs, all.p99(), all.totalUs / all.moves, rawWorst, before, rssKb());
}

class FileOutput : public PrinterOutput {
public:
    explicit FileOutput(const std::string& path) : f_(std::fopen(path.c_str(), "wb")) {
        std::setvbuf(f_, nullptr, _IOFBF, 1 << 18);
    }
    ~FileOutput() override {
        if (f_) std::fclose(f_);
    }
    Status write(const char* d, std::size_t n) override {
        std::fwrite(d, 1, n, f_);
        return Status::Ok();
    }
    Status finish() override { return Status::Ok(); }
    void abort() override {}

private:
    std::FILE* f_;
};

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t mb = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100;
    const int pages = argc > 2 ? std::atoi(argv[2]) : 2000;
    const std::string dir = (std::filesystem::temp_directory_path() / ("st-print-bench-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    const std::string big = dir + "/big.prn", small = dir + "/small.prn";
    makeFile(big, mb << 20);
    makeFile(small, 1 << 20);
    std::printf("print file: %llu MB (%s)\n", static_cast<unsigned long long>(std::filesystem::file_size(big) >> 20),
                big.c_str());

    std::printf("\n1. viewer page moves\n");
    viewerMoves(small, "1 MB file");
    viewerMoves(big, "big file");

    std::printf("\n2. raw back-end into a file (the page cache warm)\n");
    {
        // Warm the cache, then copy like cat.
        std::vector<char> buf(1 << 17);
        auto copy = [&] {
            std::FILE* in = std::fopen(big.c_str(), "rb");
            std::FILE* out = std::fopen((dir + "/cat.out").c_str(), "wb");
            std::size_t n;
            while ((n = std::fread(buf.data(), 1, buf.size(), in)) > 0) std::fwrite(buf.data(), 1, n, out);
            std::fclose(in);
            std::fclose(out);
        };
        copy();
        const double catUs = timed(copy);
        Status sent;
        const double rawUs = timed([&] {
            FileOutput out(dir + "/raw.out");
            sent = PRNTYPEFILE(big, 0, 0, 999999, out);
        });
        if (!sent.ok()) {
            std::fprintf(stderr, "raw back-end: %s\n", sent.message().c_str());
            return 1;
        }
        const double mbs = static_cast<double>(std::filesystem::file_size(big)) / (1 << 20);
        std::printf("  block copy: %.0f MB/s   raw back-end: %.0f MB/s   (raw at %.0f%% of the copy)\n",
                    mbs / (catUs / 1e6), mbs / (rawUs / 1e6), 100.0 * catUs / rawUs);
    }

    std::printf("\n3. rendering back-end into PDF\n");
    {
        const std::string job = dir + "/pages.prn";
        makeFile(job, static_cast<std::uint64_t>(pages) * 61 * 150);
        RenderResult r;
        Status drawn;
        const double us = timed([&] {
            CairoPdfDevice dev(dir + "/pages.pdf");
            drawn = W32TYPEFILE(job, dev, 0, 0, 999999, CodePage::cp852(), &r);
        });
        if (!drawn.ok()) {
            std::fprintf(stderr, "rendering back-end: %s\n", drawn.message().c_str());
            return 1;
        }

        std::printf("  %d pages, %ld lines in %.2f s: %.0f pages/s; PDF %llu kB; RSS %ld kB\n", r.pages, r.lines,
                    us / 1e6, r.pages / (us / 1e6),
                    static_cast<unsigned long long>(std::filesystem::file_size(dir + "/pages.pdf") >> 10), rssKb());
    }
    std::filesystem::remove_all(dir);
    return 0;
}
