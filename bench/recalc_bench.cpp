// Start-up recalculation throughput: a generated register of N assets (10 000
// by default) acquired over 1995-2025 with mixed methods and rates, then
// `st recalc` twice in its directory: first with no year records (every year
// of every asset is created, in both year tables for assets with a separate
// tax schedule), then again with all years present.  Prints the time and the
// assets per second of both runs, and whether the second run left the year
// tables byte for byte as they were.
//
//   bench_recalc_bench [assets] [directory]
//
// The directory (a fresh temporary one by default) is left in place when
// given, removed otherwise.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "app/commands.h"
#include "platform/clock.h"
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
        t->put("INDEKS", idx);
        t->put("DATA", data);
        t->put("DATA_PZ", data);
        t->put("NAZWA", std::string("SRODEK ") + idx);
        t->put("CENA", cena);
        t->put("PODSTAWA", base);
        t->put("AMO", amo);
        t->put("METODA", pick(0, 3) == 0 ? "D" : "L");
        t->put("AMO_P", amoP);
        t->put("PODSTAWA_P", base);
        t->put("METODA_P", pick(0, 3) == 0 ? "D" : "L");
        if (pick(0, 99) == 0) t->put("DATA_OD", Date::of(year, month, 1).addDays(40));
        t->unlock();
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
    return rc == 0 ? secs : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    std::filesystem::path dir;
    const bool keep = argc > 2;
    if (keep) {
        dir = argv[2];
        std::filesystem::create_directories(dir);
    } else {
        char tmpl[] = "/tmp/st-recalc-bench-XXXXXX";
        if (!::mkdtemp(tmpl)) return 1;
        dir = tmpl;
    }
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    ::setenv("ST_TODAY", "2025-06-30", 1);

    std::printf("register of %d assets in %s, today 2025-06-30\n", count, dir.c_str());
    if (!generate(count)) {
        std::fprintf(stderr, "could not generate the register\n");
        return 1;
    }
    const double first = timedRecalc("first run (no year records)", count);
    const std::string book = readBytes("st_rok.dbf"), tax = readBytes("st_rok_p.dbf");
    const double second = timedRecalc("second run (all years present)", count);
    const bool same = readBytes("st_rok.dbf") == book && readBytes("st_rok_p.dbf") == tax;
    std::printf("year tables after the second run: %s (%zu and %zu bytes)\n", same ? "unchanged" : "CHANGED",
                book.size(), tax.size());

    std::filesystem::current_path(old);
    if (!keep) std::filesystem::remove_all(dir);
    return first > 0 && second > 0 && same ? 0 : 1;
}
