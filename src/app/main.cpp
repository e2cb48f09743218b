// Entry point: dispatches the batch commands or starts the register.
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::string cmd = argc > 1 ? argv[1] : "";
    std::fprintf(stderr, "st: nothing to run yet (%s)\n", cmd.c_str());
    return 0;
}
