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
    return markerFileExists(app.dataDir.empty() ? std::string(".") : app.dataDir, name);
}

bool refused(App& app, const Status& s) {
    if (s.ok()) return false;
    if (s.busy())
        app.ui.brief(kRecordBusy);
    else
        app.ui.alert(std::string(kNotSaved) + s.message());
    return true;
}

std::string fieldsImage(const Table& t, const std::vector<const char*>& fields) {
    std::string image;
    for (const char* f : fields)
        if (t.hasField(f)) image += t.str(f);
    return image;
}

std::string changedFields(const Table& t, const std::vector<const char*>& fields, const std::string& image) {
    std::string out;
    size_t at = 0;
    for (const char* f : fields) {
        if (!t.hasField(f)) continue;
        const std::string now = t.str(f);
        if (image.compare(at, now.size(), now) != 0) out += std::string(f) + ": " + rtrim(now) + ";";
        at += now.size();
    }
    return out;
}

}  // namespace st::forms
