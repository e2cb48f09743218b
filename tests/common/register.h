// The three register tables opened as the start-up opens them (created when
// missing), without the start-up recalculation.
#pragma once
#include <gtest/gtest.h>

#include <utility>

#include "context/app.h"
#include "app/startup.h"
#include "store/areas.h"
#include "store/opening.h"

namespace st::testkit {

inline void openRegister(App& app) {
    const std::pair<int, const char*> tables[] = {{area::ROK, "st_ROK"}, {area::ROK_P, "st_ROK_p"}, {area::ST, "st"}};
    const char* aliases[] = {"rok", "rok_p", "st"};
    for (int i = 0; i < 3; ++i) {
        app.areas.select(tables[i].first);
        OpenContext ctx = openContext(app, tables[i].first);
        ASSERT_TRUE(OTWARCIEBAZY(ctx, tables[i].second, aliases[i]));
    }
}

}  // namespace st::testkit
