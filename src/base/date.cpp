/*
 * Converts between a y/m/d date, its yyyymmdd and dd.mm.yyyy text forms and a serial day number.
 * The empty date (y==0) maps to blank text and serial 0. Both parsers accept only dates that
 * valid() accepts, and fromSerial inverts serial().
 */
#include "base/date.h"

#include <cstdio>

namespace st {
namespace {
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
bool allDigits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}
int num(std::string_view s) {
    int n = 0;
    // Callers check allDigits first, so each character is a digit.
    for (char c : s) n = n * 10 + (c - '0');
    return n;
}
}  // namespace

int Date::daysInMonth(int y, int m) {
    static const int dm[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12) return 0;
    // 1900 is divisible by 100 but not 400, so its February has 28 days; 2000's has 29.
    return m == 2 && leap(y) ? 29 : dm[m - 1];
}

bool Date::valid(int y, int m, int d) {
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= daysInMonth(y, m);
}

Date Date::fromDtos(std::string_view s) {
    // A wrong length, a non-digit or an impossible date such as "20230230" gives the empty date.
    if (s.size() != 8 || !allDigits(s)) return {};
    int y = num(s.substr(0, 4)), m = num(s.substr(4, 2)), d = num(s.substr(6, 2));
    if (!valid(y, m, d)) return {};
    return {y, m, d};
}

std::optional<Date> Date::fromDmy(std::string_view s) {
    bool blank = true;
    for (char c : s)
        if (c != ' ' && c != '.') blank = false;
    // Any text of only blanks and dots, including the empty string and dmy()'s own "  .  .    ",
    // reads back as the empty date.
    if (blank) return Date{};
    if (s.size() != 10 || s[2] != '.' || s[5] != '.') return std::nullopt;
    auto dd = s.substr(0, 2), mm = s.substr(3, 2), yy = s.substr(6, 4);
    if (!allDigits(dd) || !allDigits(mm) || !allDigits(yy)) return std::nullopt;
    int y = num(yy), m = num(mm), d = num(dd);
    if (!valid(y, m, d)) return std::nullopt;
    return Date{y, m, d};
}

std::string Date::dtos() const {
    if (empty()) return std::string(8, ' ');
    char b[16];
    std::snprintf(b, sizeof b, "%04d%02d%02d", y, m, d);
    return b;
}

std::string Date::dmy() const {
    if (empty()) return "  .  .    ";
    char b[16];
    std::snprintf(b, sizeof b, "%02d.%02d.%04d", d, m, y);
    return b;
}

std::string Date::year4() const { return empty() ? "    " : dtos().substr(0, 4); }
std::string Date::month2() const { return empty() ? "  " : dtos().substr(4, 2); }

long Date::serial() const {
    if (empty()) return 0;
    // Days from 0001-01-01 (proleptic Gregorian), day 1 = 0001-01-01.
    long yy = y - 1;
    // Days in all whole years before y. 0001-01-01 gives yy=0 and serial 1; 0002-01-01 gives
    // 365+1=366.
    long days = yy * 365 + yy / 4 - yy / 100 + yy / 400;
    for (int i = 1; i < m; ++i) days += daysInMonth(y, i);
    return days + d;
}

Date Date::fromSerial(long n) {
    if (n <= 0) return {};
    // A year has at most 366 days, so this guess never passes the true year, and the loop below
    // only moves forward. For n=366, the guess is year 1 and the loop moves it to year 2.
    int y = int((n - 1) / 366) + 1;
    while (Date{y + 1, 1, 1}.serial() <= n) ++y;
    long rest = n - Date{y, 1, 1}.serial();
    int m = 1;
    // rest is the zero-based day within the year; rest=0 gives January 1.
    while (rest >= daysInMonth(y, m)) {
        rest -= daysInMonth(y, m);
        ++m;
    }
    return {y, m, int(rest) + 1};
}

}  // namespace st
