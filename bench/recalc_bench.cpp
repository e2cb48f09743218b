// Start-up recalculation throughput: a generated register of N assets
// acquired over 1995-2025 with mixed methods and rates, then `st recalc`
// twice in its directory: first with no year records (every year of every
// asset is created, in both year tables for assets with a separate tax
// schedule), then again with all years present (the steady start-up pass).
// Prints the time and the assets per second of both runs, the processor
// time (user + system) that the figures are compared by, and whether the
// second run left the year tables byte for byte as they were.  Runs 10 000
// and 50 000 assets unless sizes are given.
//
//   bench_recalc_bench [--dir directory] [assets ...]
//
// The directory (a fresh temporary one per size by default) is left in place
// when given (one size only), removed otherwise.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/commands.h"
#include "platform/clock.h"
#include "store/field_writer.h"
#include "store/layouts.h"
#include "store/table.h"

using namespace st;

namespace {

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool generate(int count) {
    Descriptor d;
    if (!parseDescriptor(stDescriptor("st", false, false), &d).ok()) return false;
    Status s = Table::create("st.dbf", d.fields);
    if (!s.ok()) {
        std::fprintf(stderr, "%s\n", s.message().c_str());
        return false;
    }
    std::unique_ptr<Table> t;
    if (!Table::open("st.dbf", OpenMode::Exclusive, &t).ok()) return false;
    std::mt19937 rng(20250630);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const char* rates[] = {"1.50", "2.50", "4.50", "7.00", "10.00", "14.00", "18.00", "20.00", "25.00", "30.00", "100.00"};
    for (int i = 0; i < count; ++i) {
        if (!t->appendBlank()) return false;
        char idx[16];
        std::snprintf(idx, sizeof idx, "B%07d", i + 1);
        const int year = pick(1995, 2025);
        const int month = year == 2025 ? pick(1, 6) : pick(1, 12);
        const Date data = Date::of(year, month, pick(1, 28));
        const long long cents = (long long)pick(500, 500000) * 100 + pick(0, 99);
        const Decimal cena = Decimal::fromCents(cents);
        const Decimal amo = Decimal::of(rates[pick(0, 10)]);
        Decimal amoP = Decimal::of(rates[pick(0, 10)]);
        if (pick(0, 19) == 0) amoP = amo;  // about 5% without a separate tax schedule
        const Decimal base = pick(0, 9) == 0 ? ROUND(cena * Decimal::of("0.8"), 2) : cena;
        FieldWriter w(*t);
        w.put("INDEKS", idx);
        w.put("DATA", data);
        w.put("DATA_PZ", data);
        w.put("NAZWA", std::string("SRODEK ") + idx);
        w.put("CENA", cena);
        w.put("PODSTAWA", base);
        w.put("AMO", amo);
        w.put("METODA", pick(0, 3) == 0 ? "D" : "L");
        w.put("AMO_P", amoP);
        w.put("PODSTAWA_P", base);
        w.put("METODA_P", pick(0, 3) == 0 ? "D" : "L");
        if (pick(0, 99) == 0) w.put("DATA_OD", Date::of(year, month, 1).addDays(40));
        if (Status u = w.unlock(); !u.ok()) {
            std::fprintf(stderr, "%s\n", u.message().c_str());
            return false;
        }
    }
    t->close();
    return true;
}

// Processor time of this process (user + system), in seconds.
double cpuSeconds() {
    struct rusage ru {};
    ::getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// The processor seconds of one `st recalc`; -1 when it failed.
double timedRecalc(const char* label, int count) {
    char arg0[] = "recalc";
    char* argv[] = {arg0, nullptr};
    std::printf("%s: ", label);
    std::fflush(stdout);
    const double start = clock::monotonicSeconds(), cpuStart = cpuSeconds();
    const int rc = cmdRecalc(1, argv);
    const double secs = clock::monotonicSeconds() - start, cpu = cpuSeconds() - cpuStart;
    std::printf("%s: exit %d, %.2f s elapsed, %.0f assets/s (processor time %.2f s, %.0f assets/s)\n", label, rc,
                secs, count / secs, cpu, count / cpu);
    return rc == 0 ? cpu : -1;
}


struct Result {
    int count = 0;
    double firstCpu = -1, steadyCpu = -1;
    bool ok = false;
};

Result runOne(int count, const std::filesystem::path& dir) {
    Result r;
    r.count = count;
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    std::printf("register of %d assets in %s, today 2025-06-30\n", count, dir.c_str());
    if (!generate(count)) {
        std::fprintf(stderr, "could not generate the register\n");
        std::filesystem::current_path(old);
        return r;
    }
    r.firstCpu = timedRecalc("first run (no year records)", count);
    const std::string book = readBytes("st_rok.dbf"), tax = readBytes("st_rok_p.dbf");
    r.steadyCpu = timedRecalc("second run (all years present)", count);
    const bool same = readBytes("st_rok.dbf") == book && readBytes("st_rok_p.dbf") == tax;
    std::printf("year tables after the second run: %s (%zu and %zu bytes)\n", same ? "unchanged" : "CHANGED",
                book.size(), tax.size());
    std::filesystem::current_path(old);
    r.ok = r.firstCpu >= 0 && r.steadyCpu >= 0 && same;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path given;
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--dir" && i + 1 < argc)
            given = argv[++i];
        else
            counts.push_back(std::atoi(argv[i]));
    }
    if (counts.empty()) counts = {10000, 50000};
    if (!given.empty() && counts.size() > 1) {
        std::fprintf(stderr, "--dir takes one size only\n");
        return 2;
    }
    ::setenv("ST_TODAY", "2025-06-30", 1);

    std::vector<Result> results;
    for (int count : counts) {
        std::filesystem::path dir = given;
        if (given.empty()) {
            char tmpl[] = "/tmp/st-recalc-bench-XXXXXX";
            if (!::mkdtemp(tmpl)) return 1;
            dir = tmpl;
        } else {
            std::filesystem::create_directories(dir);
        }
        results.push_back(runOne(count, dir));
        if (given.empty()) std::filesystem::remove_all(dir);
    }
    std::printf("\n%10s %18s %18s\n", "assets", "first pass cpu s", "steady pass cpu s");
    bool ok = true;
    for (const Result& r : results) {
        std::printf("%10d %18.2f %18.2f%s\n", r.count, r.firstCpu, r.steadyCpu, r.ok ? "" : "  FAILED");
        ok = ok && r.ok;
    }
    return ok ? 0 : 1;
}
