// The switch between the book and the tax view of depreciation (F1).
#pragma once

namespace st {

struct App;

// Menu "1. Amortyzacja ksiegowa" / "2. Amortyzacja podatkowa"; sets AMOR_KP
// to "K" or "P", Esc leaves it.  Always true.
bool WYBOR_KP(App& app);

}  // namespace st
