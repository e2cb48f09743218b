// The program's commands, one function each, dispatched by main().
#pragma once

namespace st {

// `st [3]`: the interactive register in the current directory.
int cmdRun(int argc, char** argv);
// `st recalc`: the start-up recalculation of the current directory, in batch.
int cmdRecalc(int argc, char** argv);
// `st backup`: the day's backup archive of the current directory.
int cmdBackup(int argc, char** argv);
// `st demo DIR`: creates a demonstration data directory.
int cmdDemo(int argc, char** argv);
// `st report N ... --out FILE`: one statement of the report menu, in batch.
int cmdReport(int argc, char** argv);

}  // namespace st
