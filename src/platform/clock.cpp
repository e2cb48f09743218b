/*
 * Supplies today's date and the local wall-clock time, either of which can be fixed through
 * ST_TODAY or ST_NOW. A value that does not match the expected form is ignored and the system
 * clock is used. now() tries ST_NOW through parseLocalTime first, then builds the real local time,
 * taking only the date from today() when ST_TODAY is set.
 */
#include "platform/clock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace st::clock {

Date today() {
    if (const char* fixed = std::getenv("ST_TODAY")) {
        std::string s = fixed;
        // Only the exact ten-character form with dashes at positions 4 and 7 is accepted. The
        // digits are joined into eight for fromDtos, and an empty Date falls back to the real
        // clock.
        if (s.size() == 10 && s[4] == '-' && s[7] == '-') {
            Date d = Date::fromDtos(s.substr(0, 4) + s.substr(5, 2) + s.substr(8, 2));
            if (!d.empty()) return d;
        }
    }
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return Date::of(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

bool parseLocalTime(const char* text, LocalTime& out) {
    if (!text) return false;
    int y, mo, d, h, mi, s, n = 0;
    // %n records how many characters were consumed. Requiring 19 rejects shorter fields, such as a
    // one-digit month.
    if (std::sscanf(text, "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &n) != 6 || n != 19)
        return false;
    if (!Date::valid(y, mo, d) || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0) return false;
    const std::string rest = text + n;
    int offset = 0;
    if (rest != "Z") {
        int oh, om, m = 0;
        if (rest.size() != 6 || (rest[0] != '+' && rest[0] != '-') ||
            std::sscanf(rest.c_str() + 1, "%2d:%2d%n", &oh, &om, &m) != 2 || m != 5 || oh > 23 || om > 59)
            return false;
        // For example, "-05:30" gives -(5 * 60 + 30) = -330 minutes.
        offset = (oh * 60 + om) * (rest[0] == '-' ? -1 : 1);
    }
    out = LocalTime{Date::of(y, mo, d), h, mi, s, offset};
    return true;
}

LocalTime now() {
    LocalTime t;
    if (parseLocalTime(std::getenv("ST_NOW"), t)) return t;
    std::time_t raw = std::time(nullptr);
    std::tm tm{};
    localtime_r(&raw, &tm);
    t.date = Date::of(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    // Only the date is replaced; the time of day stays real.
    if (std::getenv("ST_TODAY")) t.date = today();
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    // tm_gmtoff is in seconds east of UTC.
    t.utcOffsetMinutes = static_cast<int>(tm.tm_gmtoff / 60);
    return t;
}

int secondsOfMinute() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_sec;
}

double monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace st::clock
