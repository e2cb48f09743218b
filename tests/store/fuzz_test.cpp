// Seeded mutation fuzzing of the table and index readers, a few seconds each:
// a valid file is damaged at random (bytes changed, cut, grown, header fields
// set to edge values) and opened, walked and read every way the program
// does.  Nothing may crash or hang, and a file that an opening reports as
// damaged must be left exactly as it was.  The seed is printed;
// ST_FUZZ_SEED repeats a run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>

#include "store/ntx.h"
#include "store/table.h"
#include "store_test_util.h"

namespace st::testkit {
namespace {

constexpr double kSecondsPerTarget = 3.0;

unsigned fuzzSeed() {
    const char* fixed = std::getenv("ST_FUZZ_SEED");
    const unsigned seed = fixed ? unsigned(std::strtoul(fixed, nullptr, 10)) : unsigned(std::random_device{}());
    std::printf("fuzz seed %u (ST_FUZZ_SEED=%u repeats it)\n", seed, seed);
    return seed;
}

// One random damage: most land in the first `hot` bytes (the header), where
// one byte changes the most.
std::string mutate(std::string s, std::mt19937& rng, size_t hot) {
    const int edits = 1 + int(rng() % 4);
    for (int e = 0; e < edits && !s.empty(); ++e) {
        const size_t span = rng() % 3 ? std::min(hot, s.size()) : s.size();
        const size_t at = rng() % span;
        switch (rng() % 7) {
            case 0: s[at] = char(rng()); break;
            case 1: s[at] = char(s[at] ^ (1 << (rng() % 8))); break;
            case 2: s.resize(at); break;                                       // cut short
            case 3: s.insert(at, std::string(1 + rng() % 40, char(rng()))); break;  // grown
            case 4: {  // a 16- or 32-bit field set to an edge value
                static const uint32_t edges[] = {0, 1, 0x7F, 0xFF, 0x100, 0x7FFF, 0xFFFF, 0x10000, 0x7FFFFFFF, 0xFFFFFFFF};
                uint32_t v = edges[rng() % 10];
                for (size_t k = 0; k < (rng() % 2 ? 2u : 4u) && at + k < s.size(); ++k) s[at + k] = char(v >> (8 * k));
                break;
            }
            case 5: s[at] = ' '; break;
            default: s[at] = '\x1A'; break;
        }
    }
    return s;
}

// Every way the program reads a table: each record, each field as text,
// number and date, in both directions.
void readAll(Table& t) {
    int steps = 0;
    for (Status m = t.goTop(); m.ok() && !t.eof() && steps < 5000; m = t.skip(1), ++steps)
        for (const FieldDef& f : t.fields()) {
            (void)t.str(f.name);
            (void)t.num(f.name);
            (void)t.date(f.name);
            (void)t.logical(f.name);
        }
    steps = 0;
    for (Status m = t.goBottom(); m.ok() && !t.bof() && steps < 5000; m = t.skip(-1), ++steps) (void)t.deleted();
    // A damaged table may answer either way: not crashing is the test.
    ignore(t.go(t.recCount() / 2 + 1), "any answer");
    ignore(t.refresh(), "any answer");
}

class Fuzz : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("t.dbf");
    std::string ntx = dir.file("t.ntx");

    // A valid table of `n` records with every field type, and its index.
    void makeSeed(int n) {
        ASSERT_TRUE(Table::create(path, {{"INDEKS", 'C', 8, 0},
                                         {"ROK", 'C', 4, 0},
                                         {"DATA", 'D', 8, 0},
                                         {"KWOTA", 'N', 12, 2},
                                         {"TAK", 'L', 1, 0}})
                        .ok());
        std::unique_ptr<Table> t;
        ASSERT_TRUE(Table::open(path, OpenMode::Exclusive, &t).ok());
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(t->appendBlank().ok());
            ASSERT_TRUE(t->put("INDEKS", "K" + std::to_string(1000 + i * 7 % n)).ok());
            ASSERT_TRUE(t->put("ROK", std::to_string(2000 + i % 25)).ok());
            ASSERT_TRUE(t->put("DATA", Date::of(2000 + i % 25, 1 + i % 12, 1 + i % 28)).ok());
            ASSERT_TRUE(t->put("KWOTA", Decimal::of(std::to_string(i * 13) + ".25")).ok());
            ASSERT_TRUE(t->put("TAK", i % 2 == 0).ok());
        }
        ASSERT_TRUE(t->createIndex(ntx, "indeks+rok").ok());
        t->close();
    }
};

TEST_F(Fuzz, TableReaderNeverCrashesNorWritesADamagedFile) {
    makeSeed(60);
    const std::string seed = readFile(path);
    std::mt19937 rng(fuzzSeed());
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(kSecondsPerTarget);
    long runs = 0, opened = 0;
    while (std::chrono::steady_clock::now() < until) {
        const std::string bad = mutate(seed, rng, 32 * 7);
        const OpenMode mode = rng() % 2 ? OpenMode::Shared : OpenMode::Exclusive;
        writeFile(path, bad);
        std::unique_ptr<Table> t;
        Status s = Table::open(path, mode, &t);
        ++runs;
        if (!s.ok()) {
            ASSERT_EQ(readFile(path), bad) << "run " << runs << ": written although reported: " << s.message();
            continue;
        }
        ++opened;
        readAll(*t);
        t->close();
        if (mode == OpenMode::Shared) {
            ASSERT_EQ(readFile(path), bad) << "run " << runs << ": a shared reader wrote";
        }

    }
    std::printf("%ld damaged tables, %ld of them opened\n", runs, opened);
    EXPECT_GT(runs, 100);
}

TEST_F(Fuzz, IndexReaderNeverCrashesNorWritesADamagedFile) {
    makeSeed(400);  // several pages, two levels
    const std::string seed = readFile(ntx);
    std::mt19937 rng(fuzzSeed());
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(kSecondsPerTarget);
    long runs = 0, sound = 0;
    while (std::chrono::steady_clock::now() < until) {
        // Damage in the header page or in the tree pages alike.
        const std::string bad = mutate(seed, rng, rng() % 2 ? 1024 : seed.size());
        writeFile(ntx, bad);
        ++runs;
        std::unique_ptr<Table> t;
        ASSERT_TRUE(Table::open(path, OpenMode::Shared, &t).ok());
        Status a = t->attachIndex(ntx);
        if (!a.ok()) {
            ASSERT_EQ(readFile(ntx), bad) << "run " << runs << ": " << a.message();
            continue;
        }
        if (t->verifyIndex(1).ok()) ++sound;
        // Every read the program makes through an index: seeks, walks both
        // ways.  Each answers or fails; none may crash or loop.
        for (const char* key : {"K1000", "K1200", "K1399    2010", "", "Z"}) ignore(t->seek(key).status(), "any answer");

        int steps = 0;
        for (Status m = t->goTop(); m.ok() && !t->eof() && steps < 2000; m = t->skip(1)) ++steps;
        steps = 0;
        for (Status m = t->goBottom(); m.ok() && !t->bof() && steps < 2000; m = t->skip(-1)) ++steps;
        t->close();
        ASSERT_EQ(readFile(ntx), bad) << "run " << runs << ": a reader wrote to the index";
    }
    std::printf("%ld damaged indexes, %ld of them still sound\n", runs, sound);
    EXPECT_GT(runs, 100);
}

}  // namespace
}  // namespace st::testkit
