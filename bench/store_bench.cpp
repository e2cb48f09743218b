// Throughput of the table layer on a generated year table (the st_ROK layout,
// 100 000 records, about 38 MB):
//   - appends filling every field, with the "indeks+rok" index kept up,
//   - a full scan decoding every field,
//   - building the "indeks+rok" index from all records,
//   - 100 000 seeks, 10 000 key changes with index upkeep,
// next to the time of `cat` on the file, `LC_ALL=C sort` on the same keys as
// text and pgdbf printing the file (when installed).
//
// Each figure is given as wall time and as CPU time (user + system) of the
// process doing the work, which stays meaningful on a loaded machine.
//
// Usage: bench_store_bench [records] [directory]
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "store/table.h"

using namespace st;

namespace {

// Seconds on the steady clock; only differences of two readings are used, so the clock's epoch
// does not matter.
double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// CPU seconds of `who`, user plus system: seconds and microseconds are summed separately, so 1 s
// 600000 µs user and 0 s 500000 µs system give 1 + 1.1 = 2.1 s.
double cpuOf(int who) {
    rusage ru{};
    getrusage(who, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

struct Span {
    double wall = 0, cpu = 0;
};

// Both readings are taken when the timer is built, so `timer = Timer()` restarts it; stop() only
// reads and leaves the start as it was.
struct Timer {
    double w0 = now(), c0 = cpuOf(RUSAGE_SELF);
    Span stop() const { return {now() - w0, cpuOf(RUSAGE_SELF) - c0}; }
};

// 36 fields whose widths add up to 383; the 384 printed after the appends is a constant, so it
// must be changed by hand when this layout changes.
std::vector<FieldDef> yearLayout() {
    std::vector<FieldDef> f = {
        {"INDEKS", 'C', 8, 0},      {"ROK", 'C', 4, 0},         {"AMO", 'N', 6, 2},
        {"WI_BO", 'N', 12, 2},      {"WI_ZW", 'N', 12, 2},      {"WI_ZW_DATA", 'D', 8, 0},
        {"WI_ZW_NRD", 'C', 12, 0},  {"WI_ZW2", 'N', 12, 2},     {"WI_ZW2_DAT", 'D', 8, 0},
        {"WI_ZW2_NRD", 'C', 12, 0}, {"WI_ZM", 'N', 12, 2},      {"WI_ZM_DATA", 'D', 8, 0},
        {"WI_ZM_NRD", 'C', 12, 0},  {"WI_BZ", 'N', 12, 2},      {"UM_BO", 'N', 12, 2},
        {"UM_ZW", 'N', 12, 2},      {"UM_ZW_DATA", 'D', 8, 0},  {"UM_ZW_NRD", 'C', 12, 0},
        {"UM_ZM", 'N', 12, 2},      {"UM_ZM_DATA", 'D', 8, 0},  {"UM_ZM_NRD", 'C', 12, 0},
        {"UM_RO", 'N', 12, 2},      {"UM_BZ", 'N', 12, 2},
    };
    // "%02d" zero-pads the month, so m = 3 gives "UM_03", six characters that fit in n[8] with the
    // terminator.
    for (int m = 1; m <= 12; ++m) {
        char n[8];
        std::snprintf(n, sizeof n, "UM_%02d", m);
        f.push_back({n, 'N', 12, 2});
    }
    f.push_back({"BLOKADA", 'C', 1, 0});
    return f;
}

// RUSAGE_CHILDREN counts only children that have been waited for, and system() waits, so the
// difference holds this command and its shell; a nonzero exit turns both figures into -1, which
// reference() prints as n/a.
Span timeCommand(const std::string& cmd) {
    double w0 = now(), c0 = cpuOf(RUSAGE_CHILDREN);
    int rc = std::system(cmd.c_str());
    Span s{now() - w0, cpuOf(RUSAGE_CHILDREN) - c0};
    if (rc != 0) s.wall = s.cpu = -1;
    return s;
}

// Any failed step ends the run with exit status 1, so no figure is printed for a table left half
// done.
void check(const Status& st, const char* what) {
    if (!st) {
        std::fprintf(stderr, "%s: %s\n", what, st.message().c_str());
        std::exit(1);
    }
}

// The rate is taken per CPU second so that it stays comparable on a loaded machine; zero CPU time
// prints 0 rather than dividing by zero.
void report(const char* what, Span t, long n) {
    std::printf("%-44s %7.3f s %7.3f s  %10.0f records/s\n", what, t.wall, t.cpu, t.cpu > 0 ? double(n) / t.cpu : 0.0);
}

void reference(const char* what, Span t) {
    if (t.wall < 0)
        std::printf("%-44s %9s\n", what, "n/a");
    else
        std::printf("%-44s %7.3f s %7.3f s\n", what, t.wall, t.cpu);
}

}  // namespace

// atol gives 0 for a non-numeric count; without a directory argument a temporary one is made and
// removed at the end.
int main(int argc, char** argv) {
    const long n = argc > 1 ? std::atol(argv[1]) : 100000;
    std::string dir = argc > 2 ? argv[2] : "";
    bool ownDir = dir.empty();
    if (ownDir) {
        char tmpl[] = "/tmp/st_store_bench_XXXXXX";
        // mkdtemp fills in the XXXXXX of tmpl in place, and the result is copied into dir before
        // tmpl goes out of scope.
        dir = mkdtemp(tmpl);
    }
    const std::string dbf = dir + "/st_rok.dbf", ntx = dir + "/st_rok.ntx", keysTxt = dir + "/keys.txt";
    check(Table::create(dbf, yearLayout()), "create");

    // Keys: assets in random order, several years each.
    std::mt19937 rng(42);
    // With assets = n / 5 + 1, each asset code appears about five times: for n = 100000 there are
    // 20001 codes, "S0000000" to "S0020000", each paired with a year from 2000 to 2025.
    std::vector<std::string> indeks(static_cast<size_t>(n)), rok(static_cast<size_t>(n));
    const long assets = n / 5 + 1;
    for (long i = 0; i < n; ++i) {
        char b[16];
        std::snprintf(b, sizeof b, "S%07ld", long(rng() % uint32_t(assets)));
        indeks[size_t(i)] = b;
        rok[size_t(i)] = std::to_string(2000 + rng() % 26);
    }
    // Amounts run from -1000000 to 98999999 cents (-10000.00 to 989999.99); days stop at 28, so
    // every month gives a valid date.
    std::vector<Decimal> amounts(1000);
    for (auto& a : amounts) a = Decimal::fromCents(long(rng() % 100000000) - 1000000);
    std::vector<std::string> docs(997);
    for (size_t i = 0; i < docs.size(); ++i) docs[i] = "FV/" + std::to_string(rng() % 100000) + "/26";
    std::vector<Date> dayPool(1000);
    for (auto& d : dayPool) d = Date::of(2000 + int(rng() % 26), 1 + int(rng() % 12), 1 + int(rng() % 28));

    std::unique_ptr<Table> t;
    check(Table::open(dbf, OpenMode::Exclusive, &t), "open");
    // The index exists before the first append, so every append in step 1 keeps it up.
    check(t->createIndex(ntx, "indeks+rok"), "index");
    const auto& fields = t->fields();

    // 1. Appends filling every field, index kept up (the values are made
    // beforehand, so that only the table layer is timed).
    Timer timer;
    // Fields 0 and 1 are the two key fields; the width-6 numeric gets i % 10000 cents, and the
    // others cycle through the pools shifted by the field number so that neighbouring fields
    // differ, e.g. i = 5, f = 3 takes amounts[8].
    for (long i = 0; i < n; ++i) {
        check(t->appendBlank(), "append");
        for (size_t f = 0; f < fields.size(); ++f) {
            const auto& fd = fields[f];
            Status st;
            if (f == 0) st = t->put(fd.name, indeks[size_t(i)]);
            else if (f == 1) st = t->put(fd.name, rok[size_t(i)]);
            else if (fd.type == 'N') st = t->put(fd.name, fd.width == 6 ? Decimal::fromCents(long(i % 10000)) : amounts[size_t(i + long(f)) % amounts.size()]);
            else if (fd.type == 'D') st = t->put(fd.name, dayPool[size_t(i + long(f)) % dayPool.size()]);
            else st = t->put(fd.name, docs[size_t(i + long(f)) % docs.size()]);
            check(st, "put");
        }
        // The unlock is made once per record inside the timed loop, so its cost is part of the
        // append figure.
        check(t->unlock(), "unlock");
    }
    // The flush falls inside the timed span, so buffered writes are counted; verification follows
    // the stop and is not timed.
    check(t->flush(), "flush");
    Span tAppend = timer.stop();
    check(t->verifyIndex(1), "verify after appends");
    t->close();

    struct stat sb;
    stat(dbf.c_str(), &sb);
    std::printf("table: %ld records, %.1f MB, record length %d\n\n", n, double(sb.st_size) / 1e6, 384);

    // 2. Full scan decoding every field (physical order, shared open).
    check(Table::open(dbf, OpenMode::Shared, &t), "open shared");
    std::vector<int> idx;
    // Positions are looked up by name once, before timing, so the scan loops use only numbers.
    for (auto& f : t->fields()) idx.push_back(t->fieldIndex(f.name));
    Decimal sum;
    long dates = 0, chars = 0, rows = 0;
    timer = Timer();
    // Sums and counts are printed at the end, so every decoded value is used.
    for (check(t->goTop(), "top"); !t->eof(); check(t->skip(), "skip")) {
        for (size_t f = 0; f < idx.size(); ++f) {
            char type = fields[f].type;
            if (type == 'N') sum += t->numAt(idx[f]);
            else if (type == 'D') dates += t->dateAt(idx[f]).d;
            else chars += long(t->raw(idx[f]).size());
        }
        ++rows;
    }
    Span tScan = timer.stop();
    t->close();

    // Same scan, exclusive open (no sharing checks).
    check(Table::open(dbf, OpenMode::Exclusive, &t), "open exclusive");
    timer = Timer();
    long rows2 = 0;
    Decimal sum2;
    // dates and chars keep adding up across both scans, so the printed check covers both; rows2
    // counts this scan alone.
    for (check(t->goTop(), "top"); !t->eof(); check(t->skip(), "skip")) {
        for (size_t f = 0; f < idx.size(); ++f) {
            char type = fields[f].type;
            if (type == 'N') sum2 += t->numAt(idx[f]);
            else if (type == 'D') dates += t->dateAt(idx[f]).d;
            else chars += long(t->raw(idx[f]).size());
        }
        ++rows2;
    }
    Span tScanEx = timer.stop();

    // 3. Building the index from all records.
    timer = Timer();
    // The build writes a second file, ntx + "2"; afterwards only the index kept up during the
    // appends is attached again for the seeks and the changes.
    check(t->createIndex(ntx + "2", "indeks+rok"), "build");
    Span tBuild = timer.stop();
    check(t->verifyIndex(1), "verify built");
    t->closeIndexes();
    check(t->attachIndex(ntx), "attach");

    // 4. Seeks of existing keys.
    std::vector<std::string> probes(static_cast<size_t>(n));
    // Probes are drawn with replacement from the stored asset codes, so each one names a stored
    // code.
    for (long i = 0; i < n; ++i) probes[size_t(i)] = indeks[rng() % size_t(n)];
    long hits = 0;
    timer = Timer();
    for (long i = 0; i < n; ++i) hits += t->seek(probes[size_t(i)]).found() ? 1 : 0;
    Span tSeek = timer.stop();

    // 5. Key changes with index upkeep.
    const long changes = n / 10;
    timer = Timer();
    // Record numbers start at 1; each change sets a year from 2030 to 2049, odd i also changes
    // INDEKS, and the flush after every change puts its index upkeep into the timing.
    for (long i = 0; i < changes; ++i) {
        check(t->go(uint32_t(1 + rng() % uint32_t(n))), "go");
        check(t->put("ROK", std::to_string(2030 + rng() % 20)), "put");
        if (i % 2) check(t->put("INDEKS", indeks[rng() % size_t(n)]), "put");
        check(t->flush(), "flush");
    }
    Span tChange = timer.stop();
    check(t->verifyIndex(1), "verify after changes");
    t->close();

    // 6. Shared appends (lock, count re-read, record lock per append).
    const long sharedN = n / 10;
    check(Table::open(dbf, OpenMode::Shared, &t), "open shared");
    check(t->attachIndex(ntx), "attach shared");
    timer = Timer();
    for (long i = 0; i < sharedN; ++i) {
        check(t->appendBlank(), "shared append");
        check(t->put("INDEKS", indeks[size_t(i)]), "put");
        check(t->put("ROK", "2040"), "put");
        check(t->put("UM_RO", amounts[size_t(i) % amounts.size()]), "put");
        check(t->unlock(), "unlock");

    }
    Span tShared = timer.stop();
    t->close();

    // References.
    {
        std::ofstream out(keysTxt);
        // Each line is INDEKS followed straight by ROK, e.g. "S00012342013", the same
        // concatenation the index expression names.
        for (long i = 0; i < n; ++i) out << indeks[size_t(i)] << rok[size_t(i)] << '\n';
    }
    Span tCat = timeCommand("cat " + dbf + " > /dev/null");
    Span tSort = timeCommand("LC_ALL=C sort " + keysTxt + " > /dev/null");
    Span tPgdbf{-1, -1};
    // pgdbf is timed only when `command -v` finds it; otherwise its figures stay -1 and print as
    // n/a.
    if (std::system("command -v pgdbf > /dev/null 2>&1") == 0) tPgdbf = timeCommand("pgdbf " + dbf + " > /dev/null 2>&1");

    std::printf("%-44s %9s %9s  %10s\n", "", "wall", "cpu", "(by cpu)");
    report("append + fill 38 fields, index upkeep", tAppend, n);
    report("full scan decoding every field (shared)", tScan, rows);
    report("full scan decoding every field (exclusive)", tScanEx, rows2);
    report("build \"indeks+rok\" index", tBuild, n);
    report("seek", tSeek, n);
    report("key change with index upkeep", tChange, changes);
    report("append, shared open, 3 fields", tShared, sharedN);
    std::printf("\nreferences:\n");
    reference("cat of the table", tCat);
    reference("LC_ALL=C sort of the keys as text", tSort);
    reference("pgdbf printing the table", tPgdbf);
    // Only the divisor is guarded: it gives 0 when b is not positive, and a missing pgdbf (a = -1)
    // gives a negative figure.
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("\ngoals (wall / cpu):\n");
    std::printf("  full scan vs pgdbf:     %5.1fx / %5.1fx faster (goal >= 10x)\n", ratio(tPgdbf.wall, tScan.wall),
                ratio(tPgdbf.cpu, tScan.cpu));
    std::printf("  index build vs sort:    %5.2fx / %5.2fx of its time (goal <= 2x)\n", ratio(tBuild.wall, tSort.wall),
                ratio(tBuild.cpu, tSort.cpu));
    std::printf("  %ld appends with index: %5.3f s / %5.3f s (goal < 0.5 s)\n", n, tAppend.wall, tAppend.cpu);
    std::printf("(checks: rows %ld, hits %ld, sum %s, %ld %ld)\n", rows, hits, sum.str(2).c_str(), dates, chars);
    // Only a directory made by this run is removed; a directory given as an argument keeps its
    // files.
    if (ownDir) std::system(("rm -rf " + dir).c_str());
    return 0;
}
