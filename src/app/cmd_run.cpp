#include <cstdio>

#include "app/commands.h"

namespace st {

int cmdRun(int, char**) {
    std::fprintf(stderr, "st: the run command is not built yet\n");
    return 2;
}

}  // namespace st
