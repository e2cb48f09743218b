// Entry point: dispatches the batch commands or starts the register.
#include <cstring>

#include "app/commands.h"

int main(int argc, char** argv) {
    if (argc > 1) {
        // Each batch command receives the arguments shifted by one, so the command's name becomes
        // its argv[0].
        if (std::strcmp(argv[1], "recalc") == 0) return st::cmdRecalc(argc - 1, argv + 1);
        if (std::strcmp(argv[1], "backup") == 0) return st::cmdBackup(argc - 1, argv + 1);
        if (std::strcmp(argv[1], "demo") == 0) return st::cmdDemo(argc - 1, argv + 1);
        if (std::strcmp(argv[1], "print") == 0) return st::cmdPrint(argc - 1, argv + 1);
        if (std::strcmp(argv[1], "view") == 0) return st::cmdView(argc - 1, argv + 1);
        if (std::strcmp(argv[1], "pdf") == 0) return st::cmdPdf(argc - 1, argv + 1);
    }
    // No argument, or an unknown first one, starts the interactive register with the unshifted
    // arguments.
    return st::cmdRun(argc, argv);
}
