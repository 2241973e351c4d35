/*
 * Converts among calendar fields, Unix milliseconds and OLE dates, whose whole part counts days
 * from 1899-12-30 and whose fraction is the time of day. Days go through DaysFromCivil and
 * CivilFromDays, which count from 1970-01-01 and are shifted by kUnixEpochDay. SplitOle and
 * JoinOle handle the fraction and the backwards day numbering before day zero. LocalNowOle keeps a
 * per-thread cache of the current second.
 */
#include "base/ole_date.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace velq {
namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;
// OLE day number of 1970-01-01.
constexpr std::int64_t kUnixEpochDay = 25'569;
// Far enough beyond years 1..9999 (about -693594 .. 2958465) to reject before rounding.
constexpr double kOleLimit = 4.0e6;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Counts years from March, so a leap day falls at the end of the year; January and February
    // belong to the year before.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // This is the day of the year counted from 1 March: for January, m + 9 = 10 gives (153*10 +
    // 2)/5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

// OLE day numbers below zero count the day backwards but the time of day forwards:
// -1.25 is 1899-12-29 06:00. Splits into the signed day and the milliseconds of the day.
bool SplitOle(double ole, std::int64_t& ole_day, std::int64_t& ms_of_day) {
    if (!std::isfinite(ole) || std::fabs(ole) > kOleLimit)
        return false;
    // Rounding to the nearest millisecond can carry into the next day: 0.9999999999 gives a total
    // of 86400000, so day 1 and 0 ms.
    const auto total = static_cast<std::int64_t>(std::llround(std::fabs(ole) * kMsPerDay));
    const std::int64_t days = total / kMsPerDay;
    ms_of_day = total % kMsPerDay;
    ole_day = ole < 0 ? -days : days;
    return true;
}

double JoinOle(std::int64_t ole_day, std::int64_t ms_of_day) {
    // The fraction is added to a day at or after zero and subtracted from a negative one,
    // mirroring SplitOle.
    const double fraction = static_cast<double>(ms_of_day) / static_cast<double>(kMsPerDay);
    return ole_day >= 0 ? static_cast<double>(ole_day) + fraction
                        : static_cast<double>(ole_day) - fraction;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2) {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    return kDays[month - 1];
}

} // namespace

bool IsValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

bool IsValidTime(int hour, int minute, int second, int millisecond) {
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
           millisecond >= 0 && millisecond < 1000;
}

std::optional<double> EncodeOleDate(const DateTimeParts& parts) {
    if (!IsValidDate(parts.year, parts.month, parts.day) ||
        !IsValidTime(parts.hour, parts.minute, parts.second, parts.millisecond))
        return std::nullopt;
    // 1970-01-01 gives DaysFromCivil 0, so its OLE day is 25569.
    const std::int64_t ole_day = DaysFromCivil(parts.year, static_cast<unsigned>(parts.month),
                                               static_cast<unsigned>(parts.day)) +
                                 kUnixEpochDay;
    const std::int64_t ms =
        ((static_cast<std::int64_t>(parts.hour) * 60 + parts.minute) * 60 + parts.second) * 1000 +
        parts.millisecond;
    return JoinOle(ole_day, ms);
}

std::optional<DateTimeParts> DecodeOleDate(double ole) {
    std::int64_t ole_day = 0;
    std::int64_t ms = 0;
    if (!SplitOle(ole, ole_day, ms))
        return std::nullopt;
    DateTimeParts parts;
    CivilFromDays(ole_day - kUnixEpochDay, parts.year, parts.month, parts.day);
    // The limit in SplitOle is looser than years 1..9999, so the year is checked again here.
    if (parts.year < 1 || parts.year > 9999)
        return std::nullopt;
    parts.millisecond = static_cast<int>(ms % 1000);
    ms /= 1000;
    parts.second = static_cast<int>(ms % 60);
    ms /= 60;
    parts.minute = static_cast<int>(ms % 60);
    parts.hour = static_cast<int>(ms / 60);
    return parts;
}

double OleDateFromUnixMs(std::int64_t unix_ms) {
    // Division truncates toward zero, so negative times are floored here: -1 ms gives day -1 and
    // 86399999 ms, which is 1969-12-31 23:59:59.999.
    std::int64_t days = unix_ms / kMsPerDay;
    std::int64_t ms = unix_ms % kMsPerDay;
    if (ms < 0) {
        ms += kMsPerDay;
        --days;
    }
    return JoinOle(days + kUnixEpochDay, ms);
}

std::int64_t UnixMsFromOleDate(double ole) {
    std::int64_t ole_day = 0;
    std::int64_t ms = 0;
    if (!SplitOle(ole, ole_day, ms)) {
        // NaN has no direction and gives 0; infinities and other out-of-range values clamp to plus
        // or minus kOleLimit days.
        if (std::isnan(ole))
            return 0;
        ole_day =
            ole < 0 ? -static_cast<std::int64_t>(kOleLimit) : static_cast<std::int64_t>(kOleLimit);
        ms = 0;
    }
    return (ole_day - kUnixEpochDay) * kMsPerDay + ms;
}

double LocalNowOle() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    // These are the milliseconds within the current second; a clock before 1970 gives a negative
    // remainder, which is clamped to 0.
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    if (ms < 0)
        ms = 0;
    // Every quote line asks: the local time of the current second is worked out once.
    thread_local std::time_t cached_second = -1;
    thread_local double cached_ole = 0;
    if (t != cached_second) {
        std::tm local{};
        // localtime_r is the POSIX reentrant form and fills a local tm, matching the per-thread
        // cache.
        localtime_r(&t, &local);
        DateTimeParts parts;
        parts.year = local.tm_year + 1900;
        parts.month = local.tm_mon + 1;
        parts.day = local.tm_mday;
        parts.hour = local.tm_hour;
        parts.minute = local.tm_min;
        // A leap second (tm_sec 60) would fail IsValidTime, so it is held at 59.
        parts.second = local.tm_sec > 59 ? 59 : local.tm_sec;
        cached_ole = EncodeOleDate(parts).value_or(0.0);
        cached_second = t;
    }
    // 0 marks a date that EncodeOleDate refused; it is returned as is, without milliseconds.
    return cached_ole == 0 ? 0.0 : cached_ole + static_cast<double>(ms) / 86'400'000.0;
}

} // namespace velq
