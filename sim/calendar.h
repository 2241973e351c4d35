#pragma once
// Civil dates and local wall-clock times as plain numbers, so the market and the histories
// can be computed (and tested) for any given "now".
#include <cstdint>
#include <string_view>

namespace velq::sim {

struct CivilTime {
    int year = 2000, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
};

// Days since 1970-01-01 and back.
std::int64_t DayNumber(int year, int month, int day);
CivilTime CivilFromDay(std::int64_t day_number);
// 0 = Monday ... 6 = Sunday.
int Weekday(std::int64_t day_number);
bool IsBusinessDay(std::int64_t day_number);

// Seconds since 1970-01-01 00:00 of the local wall clock (no time zone arithmetic).
std::int64_t WallSeconds(const CivilTime& t);
CivilTime CivilFromWallSeconds(std::int64_t seconds);

// The local wall clock now, and UTC now.
CivilTime LocalNow();
CivilTime UtcNow();

// "yyyymmdd" or "yyyymmddhhnnss" (also shorter stamps: missing parts are zero). false when
// not digits or not a valid calendar date.
bool ParseStamp(std::string_view text, CivilTime& out);

} // namespace velq::sim
