// Alt+B in the print viewer: the table of the selected work area copied into
// a new table file, every record that is not marked deleted, the same
// fields.  The name is the user's ("KOPIA" gives kopia.dbf in the working
// directory; a name with an extension is used as it is).
//
// A name that is the file of a table open in any work area is refused
// (Invalid): replacing it would throw away the register's own data.  The
// areas' selection, orders and records are as before afterwards, and the
// source table's pending change is written first.
#pragma once
#include <string>

#include "base/status.h"

namespace st {

class WorkAreas;

// NotFound when no table is open in the selected area.
Status copyCurrentTable(WorkAreas& areas, const std::string& name);

}  // namespace st
