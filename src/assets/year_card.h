// The year card of an asset: one year record of the book (area 12) or tax
// (area 22) year table, shown above the grid and changed by hand, with live
// totals, the lock flag and the date checks.  Also the year buffers' load
// and clear.
#pragma once
#include <string>
#include <string_view>

#include "base/date.h"
#include "base/decimal.h"

namespace st {

struct App;
struct YearBuffers;
struct YearRecord;
class Form;
class Table;

// mode 1: display, 2: input.  area 12 (book) or 22 (tax).  Always true.
bool KARTOTEKAROK(App& app, int mode, int area = 12);

// Loads the year buffers from the current record of the year table in
// `area` (clears them at the end of the table).  Restores the selected area.
bool CZYT_ROK(App& app, int area = 12);
// The same from a year record already read from the year table `rok`.
bool CZYT_ROK(App& app, const YearRecord& r, const Table& rok);
// Clears the year buffers.
bool ZER_ROK(App& app);

// Draws the year form over rows 0..14 and adds its input fields (gross
// value movements, rate, depreciation movements, the twelve months) to `f`
// in input order; the lock field is added by the caller.  Reads nothing.
void UMORZ_ROK(App& app, Form& f, int area = 12);

// Recomputes the live totals of the year buffers and shows them; with
// month "12" (leaving December forwards) queues an Enter that ends the form
// when some month holds an amount and "WRZOS.TXT" does not exist.  Always
// true.
bool UM_ROK(App& app, std::string_view month = {});

// Live totals of the year buffers: closing gross value, the year's
// depreciation and the closing accumulated depreciation.
struct YearTotals {
    Decimal wiBz, umRo, umBz, net;
};
YearTotals yearTotals(const YearBuffers& y);

// The lock field normalised: "B" or "T" (either case) becomes "BK" in the
// book view, "BP" in the tax view; anything else becomes blank.
std::string FUN_BLOKADA(std::string_view value, std::string_view amorKp);

// What BLOKADA stores on saving: "B" when M_BLOKADA holds the lock of the
// active view ("K" book, "P" tax), blank otherwise.
std::string storedLock(std::string_view mBlokada, std::string_view amorKp);

// True when the date is empty or lies in the year given as 4 characters.
bool SPR_DATA(Date date, std::string_view year);

// Whether leaving December ends the year form (an Enter is queued that passes
// over the lock field): some month holds an amount and the marker file
// "WRZOS.TXT" does not exist.
bool decemberEndsForm(const YearBuffers& y, bool wrzosMarker);

}  // namespace st
