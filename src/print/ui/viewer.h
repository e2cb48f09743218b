// The print preview: `VIEW_DRUK` writes a statement into the station's
// print-job file and shows it; `READTEXT` is the viewer itself.
//
// The viewer shows rows 0-23 (text in black on grey) and a status line on
// row 24; keys:
//   Up/Down, PgUp/PgDn        one line / one page (nothing at either end)
//   Ctrl+PgUp / Ctrl+PgDn     first / last page
//   Right/Left                8 columns (1 .. 801), End/Home 40 columns,
//                             Enter back to column 1
//   F5                        print the whole file
//   Alt+F5                    print the lines from one text to another
//   Ctrl+F5                   print with empty lines in front
//   Alt+T / Alt+W             copy into TXT\ (Alt+W then opens the editor)
//   Alt+B                     copy the current table into a new table file
//   Alt+P                     mark the file for a PDF and close the viewer
//   Alt+E                     mail the file (when mail is set up)
//   Alt+K                     calculator
//   Esc                       close
// After each print the file is shown again from its start.
#pragma once
#include <string>
#include <string_view>

#include "print/statements.h"
#include "print/ui/print_ui.h"

namespace st {

// Shows the file (legacy name); returns 0.  Nothing is shown when it cannot
// be opened.
int READTEXT(PrintUi& ui, const std::string& file);

// Writes the statement `proc` (looked up in `table`; an empty name only
// shows the file) into `file` or its fallback name, shows it, and makes the
// PDF when it was asked for.  Returns true.
bool VIEW_DRUK(PrintUi& ui, const StatementTable& table, std::string_view proc, const std::string& file,
               StatementArgs args = {});

// The editor reached with Alt+W.  Returns true.
bool MEDIT(PrintUi& ui, const std::string& file);

// The base name Alt+W copies to: the print file's name without its
// directory and extension ("rob\wydruk01.prn" gives "wydruk01").
std::string editCopyName(std::string_view file);

// The copy target in "TXT\": the name as given when it contains ".TXT"
// (any case), else with ".TXT" added.
std::string txtCopyTarget(std::string_view name);

// Whether PDF export is enabled (the hook; unset: "PDF.TXT" or a companion
// program, pdfExportEnabled()).
bool pdfEnabled(PrintUi& ui);

}  // namespace st
