// The group dictionary `st_grupy` (area 19) and its picker.
#pragma once
#include <string>

namespace st {

struct App;

// Field check of the group field: shows the group list positioned on the
// typed group; Enter takes the highlighted group into M_GRUPA (true), Esc
// refuses the field (false).  Creates the dictionary when missing and, on a
// station that has it to itself, rebuilds its index and restores the eleven
// default groups when it is empty or lacks group "X".
bool GRUPA_HELP(App& app);

// Opens the dictionary in area 19 (creating and filling it as GRUPA_HELP
// does) without showing anything; false with the message said when it cannot
// be opened shared.  Reports use this to read group names.
bool openGroups(App& app);

}  // namespace st
