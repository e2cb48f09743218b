#include <cstdio>

#include "app/commands.h"

namespace st {

int cmdRecalc(int, char**) {
    std::fprintf(stderr, "st: the recalc command is not built yet\n");
    return 2;
}

}  // namespace st
