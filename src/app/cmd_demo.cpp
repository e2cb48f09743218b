// `st demo DIR [--assets N]`: creates a demonstration data directory.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/commands.h"
#include "app/demo.h"
#include "base/ui.h"

namespace st {

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: st demo DIR [--assets N]\n"
                 "  creates DIR with a company record and a register of a few dozen assets;\n"
                 "  --assets N adds N generated assets (for trying large registers)\n");
}

// `text` as one word of a POSIX shell command: as it is when it holds only
// characters no shell treats specially, otherwise in single quotes (a single
// quote inside written as '\'').
std::string shellWord(const std::string& text) {
    bool plain = !text.empty();
    for (char c : text)
        plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          std::strchr("_/.,:+@%-", c) != nullptr);
    if (plain) return text;
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

int cmdDemo(int argc, char** argv) {
    std::string dir;
    DemoOptions opt;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            usage();
            return 0;
        }
        if (std::strcmp(argv[i], "--assets") == 0 && i + 1 < argc) {
            char* end = nullptr;
            long n = std::strtol(argv[++i], &end, 10);
            if (!end || *end || n < 0 || n > 90000) {
                std::fprintf(stderr, "st demo: --assets takes a number from 0 to 90000\n");
                return 2;
            }
            opt.extraAssets = static_cast<int>(n);
            continue;
        }
        if (dir.empty() && argv[i][0] != '-') {
            dir = argv[i];
            continue;
        }
        std::fprintf(stderr, "st demo: unexpected argument '%s'\n", argv[i]);
        usage();
        return 2;
    }
    if (dir.empty()) {
        usage();
        return 2;
    }
    QuietUi ui;
    Status s = makeDemoDirectory(dir, opt, ui);
    if (!s.ok()) {
        std::fprintf(stderr, "st demo: %s\n", s.message().c_str());
        return 1;
    }
    std::printf("%s: demonstration register created; start it with: cd %s && st\n", dir.c_str(),
                shellWord(dir).c_str());
    return 0;
}

}  // namespace st
