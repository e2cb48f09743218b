// "Today" and the wall clock.  ST_TODAY=YYYY-MM-DD fixes today's date for
// tests and demonstrations; the time of day stays real.  ST_NOW=
// YYYY-MM-DDTHH:MM:SS+HH:MM (or "Z") fixes the whole moment, offset
// included, for documents that carry a time stamp (the PDF creation date).
#pragma once
#include "base/date.h"

namespace st::clock {

Date today();

// The local time of day with its offset from UTC.
struct LocalTime {
    Date date;
    int hour = 0, minute = 0, second = 0;
    int utcOffsetMinutes = 0;  // east of Greenwich positive (+60 in Polish winter)
};
// Now: ST_NOW when set and valid; otherwise the real local time (with the
// date of ST_TODAY when that is set).
LocalTime now();
// Parses "YYYY-MM-DDTHH:MM:SS" followed by "Z" or "+HH:MM" / "-HH:MM".
bool parseLocalTime(const char* text, LocalTime& out);
int secondsOfMinute();   // 0..59, used for scratch-file names
double monotonicSeconds();

}  // namespace st::clock
