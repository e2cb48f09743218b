// DRUK_MENU: the report menu (F9 in the browser).
//
// The seven statements as a light-bar menu; for the chosen one the account
// filter (in a register that keeps account numbers per asset, all but the
// depreciation history), the parameter form, the page settings, and then its
// runs, each handed to the preview: the group summary first where the
// statement has one, then the full run.  Esc in the menu or the parameter
// form prints nothing.  On return the screen, colour, cursor (off), the work
// areas with their orders and records are as they were.
#pragma once
#include "reports/runs.h"

namespace st {

struct App;

struct ReportMenuDeps {
    // Runs a statement job and shows what it wrote (the viewer).
    Preview preview;
};

void DRUK_MENU(App& app, const ReportMenuDeps& deps);

}  // namespace st
