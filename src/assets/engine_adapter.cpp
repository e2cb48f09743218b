#include "assets/engine_adapter.h"

#include "base/ui.h"
#include "context/app.h"

namespace st {

EngineContext engineContext(App& app) {
    return makeEngineContext(app.areas, app.dataDir);
}

bool reportEngineFailure(App& app, const EngineContext& ctx) {
    if (ctx.failure.ok()) return true;
    app.ui.alert(std::string(kEngineFailed) + ctx.failure.message());
    return false;
}

}  // namespace st
