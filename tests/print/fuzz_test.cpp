// A bounded, seeded mutation fuzz of the print-job readers: the escape-code
// reader, both back-ends, the line readers and the viewer's pages are fed
// damaged print files and must neither crash nor break their invariants.
// The seed is printed; ST_FUZZ_SEED repeats a run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>

#include "print/escape.h"
#include "print/jobfile.h"
#include "print/pager.h"
#include "print/raw.h"
#include "print/render.h"
#include "print_fixture.h"
#include "text/codepage.h"

namespace st {
namespace {

using printtest::writeFile;

std::string seedFile() {
    std::string f = printtest::kPcl;
    f += "\r\n\x1b" "3 \r\n\x1b!\x05" "TABELA AMORTYZACJI  Zak" "L\b/" "ad \xa5\xa9\r\n";
    f += "\x1b&d1D" "podkreslone\x1b&d@ \x1b(s3B" "gruby\x1b(s0B\r\n";
    f += "\x1bI;logo.bmp;10;20;300;400\r\n";
    for (int i = 0; i < 40; ++i) f += "  000" + std::to_string(i) + " Komputer          1234.56\r\n";
    f += "\f\r\nRAZEM\r\n\f\r\n";
    return f;
}

std::string mutate(std::string s, std::mt19937& rng) {
    static const char specials[] = {'\x1b', '\r', '\n', '\b', '\f', '(', 's', '&', 'd', 'I', ';', '0', '9', 'H', 'B'};
    std::uniform_int_distribution<int> op(0, 6);
    const int rounds = 1 + static_cast<int>(rng() % 8);
    for (int r = 0; r < rounds; ++r) {
        const std::size_t n = s.size();
        const std::size_t at = n ? rng() % n : 0;
        switch (op(rng)) {
            case 0: if (n) s[at] = static_cast<char>(rng()); break;
            case 1: s.insert(s.begin() + at, specials[rng() % sizeof specials]); break;
            case 2: if (n) s.erase(at, 1 + rng() % 16); break;
            case 3: if (n) s.insert(at, s.substr(rng() % n, rng() % 64)); break;
            case 4: s.resize(at); break;
            case 5: s.insert(at, std::string(1 + rng() % 3000, static_cast<char>('A' + rng() % 26))); break;
            case 6: s.insert(at, "\x1bI;" + std::string(rng() % 40, 'x')); break;
        }
    }
    return s;
}

TEST(PrintFuzz, DamagedPrintFilesNeverCrashTheReaders) {
    testkit::TempDataDir dir("printfuzz");
    const char* env = std::getenv("ST_FUZZ_SEED");
    const unsigned seed = env ? static_cast<unsigned>(std::strtoul(env, nullptr, 10)) : std::random_device{}();
    std::printf("print fuzz seed %u (ST_FUZZ_SEED=%u repeats it)\n", seed, seed);
    std::mt19937 rng(seed);
    writeFile("logo.bmp", "BM not really a bitmap");
    const std::string base = seedFile();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int runs = 0;
    while (runs < 4000 && std::chrono::steady_clock::now() < until) {
        ++runs;
        const std::string f = mutate(base, rng);
        writeFile("f.prn", f);
        SCOPED_TRACE("seed " + std::to_string(seed) + " run " + std::to_string(runs));

        // Escape reader: a sequence never claims more bytes than there are.
        for (std::size_t p = f.find('\x1b'); p != std::string::npos; p = f.find('\x1b', p + 1)) {
            EscSequence s;
            if (ESCREAD(std::string_view(f).substr(p), true, s) == EscRead::Ok) {
                ASSERT_LE(s.length, f.size() - p);
                ESCDECODE(s);
            }
        }

        // Raw back-end: the whole file goes out unchanged after one CR LF.
        printtest::MemoryOutput out;
        ASSERT_TRUE(PRNTYPEFILE("f.prn", 0, 0, 999999, out).ok());
        ASSERT_EQ(out.bytes, "\r\n" + f);
        printtest::MemoryOutput part;
        const long from = static_cast<long>(rng() % 60), to = from + static_cast<long>(rng() % 60);
        ASSERT_TRUE(PRNTYPEFILE("f.prn", static_cast<int>(rng() % 5), from, to, part).ok());
        ASSERT_LE(part.bytes.size(), 2 + f.size() + 5 * (f.size() + 1));

        // Rendering back-end on a recording device.
        printtest::RecordingDevice dev;
        RenderResult rr;
        ASSERT_TRUE(W32TYPEFILE("f.prn", dev, static_cast<int>(rng() % 5), from, to, CodePage::cp852(), &rr).ok());
        ASSERT_TRUE(rr.printed ? dev.ended : dev.aborted);

        // Line readers: the block reader gives the file back.
        JobLineReader reader;
        ASSERT_TRUE(reader.open("f.prn").ok());
        std::string line, joined;
        bool first = true;
        while (reader.next(line)) {
            if (!first) joined += "\r\n";
            joined += line;
            first = false;
        }
        const bool endsWithCrLf = f.size() >= 2 && f.compare(f.size() - 2, 2, "\r\n") == 0;
        ASSERT_EQ(endsWithCrLf ? joined + "\r\n" : joined, f);

        // Viewer pages: every row starts a line; moves stay inside the file.
        Pager pager;
        ASSERT_TRUE(pager.open("f.prn").ok());
        for (int k = 0; k < 12; ++k) {
            switch (rng() % 6) {
                case 0: pager.up(); break;
                case 1: pager.down(); break;
                case 2: pager.pageUp(); break;
                case 3: pager.pageDown(); break;
                case 4: pager.bottom(); break;
                case 5: pager.top(); break;
            }
            // Each row shows the file's bytes at its offset; offsets grow.
            const auto& tex1 = pager.TEX1();
            const auto& tex2 = pager.TEX2();
            for (int r = 0; r < Pager::WYSOKOSC_OKNA; ++r) {
                ASSERT_LE(tex1[r], f.size());
                ASSERT_EQ(f.compare(tex1[r], tex2[r].size(), tex2[r]), 0) << "row " << r;
                if (r > 0 && tex1[r] != f.size()) {
                    ASSERT_GT(tex1[r], tex1[r - 1]);
                }

            }
        }
    }
    std::printf("%d damaged files\n", runs);
    EXPECT_GT(runs, 100);
}

}  // namespace
}  // namespace st
