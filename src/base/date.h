// Calendar dates as the tables store them (D fields, yyyymmdd) and as the
// screens show them (dd.mm.yyyy).  A default Date is the empty date.
#pragma once
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace st {

struct Date {
    int y = 0, m = 0, d = 0;

    bool empty() const { return y == 0; }
    // "20200315" -> 15.03.2020; anything that is not a valid 8-digit date is empty.
    static Date fromDtos(std::string_view s);
    // "15.03.2020" (blanks or dots only = empty); nullopt for an invalid date.
    static std::optional<Date> fromDmy(std::string_view s);
    static Date of(int y, int m, int d) { return Date{y, m, d}; }
    static bool valid(int y, int m, int d);
    static int daysInMonth(int y, int m);

    std::string dtos() const;  // "yyyymmdd", 8 blanks when empty
    std::string dmy() const;   // "dd.mm.yyyy", "  .  .    " when empty
    std::string year4() const; // "yyyy", 4 blanks when empty
    std::string month2() const;  // "mm", 2 blanks when empty

    long serial() const;             // days since 0001-01-01; 0 when empty
    static Date fromSerial(long n);
    Date addDays(long n) const { return empty() ? *this : fromSerial(serial() + n); }

    auto operator<=>(const Date&) const = default;
    bool operator==(const Date&) const = default;
};

}  // namespace st
