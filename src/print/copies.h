// Copies of a print-job file and the line-range search, as the viewer's
// print and copy keys use them.  All read the source line by line (a line
// ends at CR LF, see print/jobfile.h) and never hold the whole file.
//
//   COPY_TXT(src, dst, fromText, toText)   the lines from the first one that
//       begins with fromText to the first later one that begins with toText
//       (texts compared left-trimmed and in upper case), the ESC/P set-up in
//       front, each line followed by CR LF, one more CR LF at the end.  An
//       empty toText copies to the end of the file.
//   COPY_TXT(src, dst, blankLines, printerName)   the printer's set-up,
//       `blankLines` empty lines, every line of the source with CR LF, one
//       more CR LF.
//   KOP_TXT(src, dst)        every line of the source followed by CR LF.
//   TWORZ_TXT(text, dst)     a one-line file: the text and CR LF.
//   CZYT_TXT_(src, fromText, toText)   the numbers of the first line whose
//       text (trimmed, upper case) begins with fromText and of the first
//       line from there on that begins with toText, each right-aligned in 6
//       characters; no start gives 1, no end (or an empty toText) 999999.
//
// A source that cannot be opened leaves an empty target; the status tells
// why (the screens stay silent about it, batch commands report it).  File
// names are used as given (fs::resolve gives the names on disk).
#pragma once
#include <string>
#include <string_view>

#include "base/status.h"

namespace st {

Status COPY_TXT(const std::string& src, const std::string& dst, std::string_view fromText,
                std::string_view toText);
Status COPY_TXT(const std::string& src, const std::string& dst, int blankLines, std::string_view printerName);
Status KOP_TXT(const std::string& src, const std::string& dst);
Status TWORZ_TXT(std::string_view text, const std::string& dst);
std::string CZYT_TXT_(const std::string& src, std::string_view fromText, std::string_view toText);

// The highest line number the range operations count to; a range ending
// there means "to the end of the file".
inline constexpr long kLastLine = 999999;

}  // namespace st
