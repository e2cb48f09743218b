// The seven-year view: the monthly depreciation of the current asset for the
// current calendar year and the six before it, one column per year.
#pragma once

namespace st {

struct App;

// Draws the view over rows 0..14 from the year table in `area` (12 book,
// 22 tax).  Takes no input.  Always true.
bool UMORZ_LATA(App& app, int area = 12);

}  // namespace st
