// Cost of showing the 80 x 25 screen and of decoding keys.
//
//   build-*/bench_screen_bench [ROUNDS]
//
// Frame encoding (what the terminal is sent): an unchanged screen, one
// changed cell, a moved highlight bar (one grid row recoloured), and a
// screen where every cell changed; bytes per frame and time per frame.  Key
// decoding: bytes of a typical mix of keys per second.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/keydecode.h"
#include "platform/terminal.h"
#include "text/codepage.h"

using namespace st;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20000;
    const CodePage& cp = CodePage::cp852();
    Frame base;
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            base.at(r, c) = Cell{static_cast<std::uint8_t>(0x80 + (r * 80 + c) % 128), 0x06};

    struct Case {
        const char* name;
        void (*change)(Frame&, int);
    } cases[] = {
        {"unchanged", [](Frame&, int) {}},
        {"one cell", [](Frame& f, int i) { f.at(3, 4).ch = static_cast<std::uint8_t>('a' + i % 26); }},
        {"highlight bar", [](Frame& f, int i) {
             int row = 17 + i % 6, prev = 17 + (i + 5) % 6;
             for (int c = 0; c < 80; ++c) f.at(prev, c).attr = 0x06, f.at(row, c).attr = 0x60;
         }},
        {"every cell", [](Frame& f, int i) {
             for (auto& cell : f.cells) cell.attr = static_cast<std::uint8_t>(i % 2 ? 0x1F : 0x70);
         }},
    };
    for (const auto& c : cases) {
        FrameEncoder enc(cp.glyphs());
        Frame f = base;
        enc.encode(f);
        size_t bytes = 0;
        auto t0 = Clock::now();
        for (int i = 0; i < rounds; ++i) {
            c.change(f, i);
            bytes += enc.encode(f).size();
        }
        double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / rounds;
        std::printf("frame %-14s %8.1f bytes/frame %8.2f us/frame\n", c.name,
                    static_cast<double>(bytes) / rounds, us);
    }

    std::string input;
    for (int i = 0; i < 1000; ++i)
        input += "abc\x1b[A\x1b[1;5C\x1b[15;3~\xc4\x85\x1bk\r\x1b[6~";
    KeyDecoder dec({[&cp](char32_t ch) { return cp.fromUnicode(ch); }, 30});
    long long keys = 0;
    auto t0 = Clock::now();
    const int decRounds = std::max(1, rounds / 200);
    for (int r = 0; r < decRounds; ++r) {
        dec.feed(input, r);
        while (dec.hasKey()) {
            dec.takeKey();
            ++keys;
        }
    }
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("key decoding %.1f MB/s, %.1f M keys/s\n",
                static_cast<double>(input.size()) * decRounds / s / 1e6, keys / s / 1e6);
    return 0;
}
