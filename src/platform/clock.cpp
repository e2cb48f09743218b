#include "platform/clock.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

namespace st::clock {

Date today() {
    if (const char* fixed = std::getenv("ST_TODAY")) {
        std::string s = fixed;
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
