#include "assets/form_support.h"

#include "context/app.h"
#include "context/state.h"
#include "engine/depreciation.h"
#include "store/areas.h"
#include "store/table.h"

namespace st::forms {

std::string viewTitle(const App& app) {
    return app.state.AMOR_KP == "K" ? "Amortyzacja ksiegowa" : "Amortyzacja podatkowa";
}

bool marker(const App& app, std::string_view name) {
    return markerFileExists(app.dataDir.empty() ? std::string(".") : app.dataDir, name);
}

}  // namespace st::forms
