/*
 * Helpers the asset forms share: the view title chosen by AMOR_KP, marker files looked up in the
 * data directory, the message a failed save Status gives, and the field list that the
 * changed-elsewhere message shows.
 */
#include "assets/form_support.h"

#include "base/ui.h"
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
    // An empty data directory means the current one.
    return markerFileExists(app.dataDir.empty() ? std::string(".") : app.dataDir, name);
}

bool refused(App& app, const Status& s) {
    if (s.ok()) return false;
    // A busy record gets the brief kRecordBusy note; any other failure gets an alert with
    // kNotSaved and the Status message.
    if (s.busy())
        app.ui.brief(kRecordBusy);
    else
        app.ui.alert(std::string(kNotSaved) + s.message());
    return true;
}

std::string fieldValues(const Table& t, const std::vector<const char*>& fields) {
    std::string out;
    for (const char* f : fields) {
        const FieldDef* def = t.field(f);
        // Date fields print as dmy; other fields print trimmed.
        out += std::string(f) + ": " + (def && def->type == 'D' ? t.date(f).dmy() : trim(t.str(f))) + ";";
    }
    return out;
}

}  // namespace st::forms
