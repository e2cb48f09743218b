// The demonstration register: `st demo DIR` creates DIR with a company record
// and a few dozen assets across the groups, so that a new user sees a living
// register at the first start.  Benchmarks use the same generator for large
// registers.
//
// The assets are dated relative to today (the clock honours ST_TODAY), so the
// register always shows: fully depreciated assets from earlier years, assets
// liquidated last year and this year, assets with a separate tax schedule (a
// tax rate or tax base that differs from the book one), land that is not
// depreciated, one-off write-offs and long-lived buildings.  Names are Polish,
// stored in code page 852 as the register stores all its text.
#pragma once
#include <string>
#include <string_view>

#include "base/status.h"

namespace st {

class Ui;

struct DemoOptions {
    int extraAssets = 0;        // generated assets beyond the catalogue (benchmarks)
    bool computeYears = true;   // run the book and tax computation for every asset
    unsigned seed = 20200315;   // for the generated assets
};

// Creates `dir` (it must not exist, or be an empty directory) with FIRMA.DBF,
// the register tables and their index files, the group dictionary and the
// assets.  The current directory is left as it was.
Status makeDemoDirectory(const std::string& dir, const DemoOptions& opt, Ui& ui);

// UTF-8 text with Polish letters in the register's code page 852 (other
// characters above ASCII become '?').
std::string utf8ToCp852(std::string_view utf8);

}  // namespace st
