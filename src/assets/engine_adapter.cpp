#include "assets/engine_adapter.h"

#include "context/app.h"

namespace st {

EngineContext engineContext(App& app) {
    return makeEngineContext(app.areas, app.dataDir);
}

}  // namespace st
