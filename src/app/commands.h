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
// `st print FILE [--from N] [--to M] [--margin K]`: prints a print-job file
// on the configured printer; 0 printed, 1 nothing sent (reason on stderr).
int cmdPrint(int argc, char** argv);
// `st view FILE`: shows a print-job file in the viewer.
int cmdView(int argc, char** argv);
// `st pdf FILE [NAME] [--printer NAME]`: the PDF export of a print-job file.
int cmdPdf(int argc, char** argv);

}  // namespace st
