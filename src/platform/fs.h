// File names and the few file operations the program needs.
//
// The program spells one file in several ways ("st_ROK", "st_rok.dbf",
// "ROB\wydruk01.prn"); on disk every name is trimmed, lower case and uses '/'.
// Existence tests ignore case altogether, so a file copied in from another
// system as "ST.DBF" is still found, and `resolve` gives the name it really
// has on disk so that it is opened rather than shadowed by a new lower-case
// file.
#pragma once
#include <string>
#include <string_view>

#include "base/status.h"

namespace st::fs {

// The forms below that take a `base` work under that directory instead of the
// current one ("" or "." = the current directory); what they return includes it.

// Surrounding blanks removed, ASCII letters in lower case, '\' turned into '/'.
std::string normalize(std::string_view name);

// The existing file or directory whose name matches `name` (after
// normalize) without regard to case, component by component; an exact match
// is preferred.  Empty when there is none.
std::string find(std::string_view name);
std::string findIn(const std::string& base, std::string_view name);

// find(name), or, when nothing on disk matches, normalize(name) with its
// directory part as found on disk: the name to open, create or replace.
std::string resolve(std::string_view name);
std::string resolveIn(const std::string& base, std::string_view name);

// True if the file exists, tested three ways: the name with all blanks
// removed in upper case, the same in lower case, and the name as given in
// upper case.  Every form is looked up without regard to case.
bool FILE_X(std::string_view name);

// The regular file (not a directory) that findIn gives for `name`; empty
// when there is none.
std::string findFileIn(const std::string& base, std::string_view name);
// A marker file: whether `base` holds a regular file called `name` (its
// blanks left out) in any letter case.  Every marker-file test goes here.
bool markerIn(const std::string& base, std::string_view name);

// Creates a directory; Ok when it already exists.
Status makeDir(std::string_view name);
// Deletes a file (in whatever case it has on disk); Ok when there is none.
Status remove(std::string_view name);
// Renames a file, replacing `to` if it exists.  NotFound when `from` is missing.
Status rename(std::string_view from, std::string_view to);
// Copies a file.  The copy is written beside `to` and renamed over it only
// once complete, so a failed copy never leaves a half-written `to`.
Status copy(std::string_view from, std::string_view to);

}  // namespace st::fs
