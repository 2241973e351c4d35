/*
 * Converts between civil dates, day numbers counted from 1970-01-01, and wall-clock seconds using
 * integer arithmetic only, with no time zones. Only LocalNow and UtcNow read the system clock, so
 * the rest gives the same result for any given moment. ParseStamp reuses the date-to-day round
 * trip to reject dates that do not exist.
 */
#include "calendar.h"

#include <chrono>
#include <ctime>

namespace velq::sim {

// The year is shifted to start in March so the leap day falls at its end. Trace for 1970-01-01: y
// = 1969, era 4, yoe 369, mp 10, doy 306, doe = 134685 + 92 - 3 + 306 = 135080; 4 * 146097 +
// 135080 - 719468 = 0.
std::int64_t DayNumber(int year, int month, int day) {
    // Days-from-civil (proleptic Gregorian).
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned mp = static_cast<unsigned>(month > 2 ? month - 3 : month + 9);
    const unsigned doy = (153 * mp + 2) / 5 + static_cast<unsigned>(day) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<std::int64_t>(era) * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

CivilTime CivilFromDay(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    CivilTime t;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // mp counts months from March, so January and February belong to the next calendar year.
    t.year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (t.month <= 2 ? 1 : 0));
    return t;
}

int Weekday(std::int64_t day_number) {
    // 1970-01-01 was a Thursday (3 with Monday = 0).
    const std::int64_t w = (day_number + 3) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}

bool IsBusinessDay(std::int64_t day_number) {
    // Only weekdays count; holidays are not considered.
    return Weekday(day_number) < 5;
}

std::int64_t WallSeconds(const CivilTime& t) {
    return DayNumber(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

CivilTime CivilFromWallSeconds(std::int64_t seconds) {
    std::int64_t day = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Rounds down for times before 1970: -1 second gives day -1 at 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --day;
    }
    CivilTime t = CivilFromDay(day);
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

namespace {
CivilTime FromTm(const std::tm& tm) {
    CivilTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    // A leap second of 60 is clamped to 59 so the field stays in ParseStamp's range.
    t.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
    return t;
}
} // namespace

CivilTime LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return FromTm(tm);
}

CivilTime UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    return FromTm(tm);
}

// Lengths 9, 11 and 13 also pass: the odd last digit is ignored, because each field is read only
// when the full pair is present.
bool ParseStamp(std::string_view text, CivilTime& out) {
    if (text.size() < 8 || text.size() > 14)
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    auto num = [&](std::size_t pos, std::size_t len) {
        int v = 0;
        for (std::size_t i = pos; i < pos + len && i < text.size(); ++i)
            v = v * 10 + (text[i] - '0');
        return v;
    };
    CivilTime t;
    t.year = num(0, 4);
    t.month = num(4, 2);
    t.day = num(6, 2);
    t.hour = text.size() >= 10 ? num(8, 2) : 0;
    t.minute = text.size() >= 12 ? num(10, 2) : 0;
    t.second = text.size() >= 14 ? num(12, 2) : 0;
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 || t.minute > 59 || t.second > 59)
        return false;
    // The round trip rejects days past the end of the month: 20230230 comes back as March 2 and
    // fails.
    const CivilTime check = CivilFromDay(DayNumber(t.year, t.month, t.day));
    if (check.day != t.day || check.month != t.month)
        return false;
    out = t;
    return true;
}

} // namespace velq::sim
