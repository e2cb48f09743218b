// The `st backup` command on its own, for bench/backup_bench.sh: the same code
// the program runs, in a binary that needs nothing else of the program.
//   bench_backup_bench backup
#include "app/commands.h"

int main(int argc, char** argv) {
    if (argc < 2) return st::cmdBackup(1, argv);
    return st::cmdBackup(argc - 1, argv + 1);
}
