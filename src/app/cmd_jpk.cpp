// `st jpk --year YYYY [--variant kr|pkpir|ewp] [--purpose 1|2] [--out FILE]`:
// the register of a year as the statutory JPK file, from the data directory
// (the current directory).  The report goes to standard output.
//
// Exit status: 0 written; 1 refused or failed (the message on standard
// error says why: a setting to fill, a table that cannot be read, a write
// that failed; nothing is left behind); 2 wrong arguments.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/commands.h"
#include "jpk/export.h"
#include "platform/clock.h"

namespace st {

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: st jpk --year YYYY [--variant kr|pkpir|ewp] [--purpose 1|2] [--out FILE]\n"
                 "  writes the register of the year as the JPK file (default variant kr,\n"
                 "  purpose 1 = first filing, 2 = correction; default file JPK/JPK_ST_YYYY.xml)\n");
}

bool number(const char* text, int lo, int hi, int* out) {
    char* end = nullptr;
    long n = std::strtol(text, &end, 10);
    if (!end || *end || n < lo || n > hi) return false;
    *out = static_cast<int>(n);
    return true;
}

}  // namespace

int cmdJpk(int argc, char** argv) {
    jpk::ExportOptions opt;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "-h" || a == "--help") {
            usage();
            return 0;
        } else if (a == "--year" && hasValue) {
            if (!number(argv[++i], 1990, 2999, &opt.year)) {
                std::fprintf(stderr, "st jpk: --year takes a year from 1990 to 2999\n");
                return 2;
            }
        } else if (a == "--variant" && hasValue) {
            if (!jpk::parseVariant(argv[++i], &opt.variant)) {
                std::fprintf(stderr, "st jpk: --variant is kr, pkpir or ewp\n");
                return 2;
            }
        } else if (a == "--purpose" && hasValue) {
            if (!number(argv[++i], 1, 2, &opt.purpose)) {
                std::fprintf(stderr, "st jpk: --purpose is 1 (first filing) or 2 (correction)\n");
                return 2;
            }
        } else if (a == "--out" && hasValue) {
            opt.out = argv[++i];
        } else {
            std::fprintf(stderr, "st jpk: unexpected argument '%s'\n", argv[i]);
            usage();
            return 2;
        }
    }
    if (opt.year == 0) {
        usage();
        return 2;
    }
    jpk::ExportResult r = jpk::exportJpk(opt);
    if (!r.status.ok()) {
        std::fprintf(stderr, "st jpk: %s\n", r.status.message().c_str());
        return 1;
    }
    for (const std::string& line : r.report) std::printf("%s\n", line.c_str());
    return 0;
}

}  // namespace st
