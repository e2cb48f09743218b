// The asset's JPK data (Alt+J in the asset card): what the statutory file
// needs and `st` does not hold (KST symbol, acquisition type, acceptance
// document, intangible flag, disposal reason and document), kept in the side
// table st_jpk.  Empty items take the export's defaults and are reported as
// warnings there.
#pragma once
#include <string_view>

namespace st {

struct App;

// Edits the JPK data of the asset with this index (stored in st).  True
// when something was saved.
bool KARTOTEKAJPK(App& app, std::string_view indeks);

}  // namespace st
