#include <cstdio>

#include "app/commands.h"

namespace st {

int cmdBackup(int, char**) {
    std::fprintf(stderr, "st: the backup command is not built yet\n");
    return 2;
}

}  // namespace st
