// "Today" and the wall clock.  ST_TODAY=YYYY-MM-DD fixes today's date for
// tests and demonstrations; the time of day stays real.
#pragma once
#include "base/date.h"

namespace st::clock {

Date today();
int secondsOfMinute();   // 0..59, used for scratch-file names
double monotonicSeconds();

}  // namespace st::clock
