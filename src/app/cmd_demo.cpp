#include <cstdio>

#include "app/commands.h"

namespace st {

int cmdDemo(int, char**) {
    std::fprintf(stderr, "st: the demo command is not built yet\n");
    return 2;
}

}  // namespace st
