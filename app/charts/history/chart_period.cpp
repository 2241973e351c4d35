/*
 * Describes the chart periods, keyed by even codes from 0 to 50, and does the time arithmetic on
 * OLE dates that bucketing needs. It converts dates to whole milliseconds, finds where a time's
 * bar starts, tells whether a time opens a new bar, and says which periods can be rebuilt from
 * another. Month-based periods go through DecodeOleDate and EncodeOleDate. The other periods work
 * on millisecond counts, so bar edges compare exactly.
 */
#include "charts/history/chart_period.h"

#include "base/ole_date.h"

#include <array>
#include <cmath>

namespace velq {
namespace {

constexpr long long kMsPerDay = 86400000;
constexpr long long kMsPerMinute = 60000;

constexpr std::string_view kDmy = "dd/mm/yy";
constexpr std::string_view kHn = "hh:nn";

// Entry i has code 2*i, which FindPeriod relies on. For month and year periods, StartsNewBar does
// not use the bar_days value.
const std::array<PeriodInfo, 26> kPeriods = {{
    {0, "ALLTICK", "Velquote", 0, kDmy, kHn},
    {2, "1MIN", "1 Min.", 1.0 / 1440, kDmy, kHn},
    {4, "2MIN", "2 Min.", 2.0 / 1440, kDmy, kHn},
    {6, "3MIN", "3 Min.", 3.0 / 1440, kDmy, kHn},
    {8, "4MIN", "4 Min.", 4.0 / 1440, kDmy, kHn},
    {10, "5MIN", "5 Min.", 5.0 / 1440, kDmy, kHn},
    {12, "10MIN", "10 Min.", 10.0 / 1440, kDmy, kHn},
    {14, "15MIN", "15 Min.", 15.0 / 1440, kDmy, kHn},
    {16, "20MIN", "20 Min.", 20.0 / 1440, kDmy, kHn},
    {18, "30MIN", "30 Min.", 30.0 / 1440, kDmy, kHn},
    {20, "1HOUR", "1 Ora", 1.0 / 24, kDmy, kHn},
    {22, "2HOUR", "2 Ore", 2.0 / 24, kDmy, kHn},
    {24, "4HOUR", "4 Ore", 4.0 / 24, kDmy, kHn},
    {26, "8HOUR", "8 Ore", 8.0 / 24, kDmy, kHn},
    {28, "12HOUR", "12 Ore", 12.0 / 24, kDmy, kHn},
    {30, "13HOUR", "13 Ore", 13.0 / 24, kDmy, kHn},
    {32, "1DAY", "1 Giorno", 1, kDmy, ""},
    {34, "1WEEK", "1 Sett.", 7, kDmy, ""},
    {36, "2WEEK", "2 Sett.", 14, kDmy, ""},
    {38, "1MONTH", "1 Mese", 31, "mmm yy", ""},
    {40, "2MNTS", "2 Mesi", 61, "mmm yy", ""},
    {42, "3MNTS", "3 Mesi", 91, "mmm yy", ""},
    {44, "4MNTS", "4 Mesi", 122, "mmm yy", ""},
    {46, "6MNTS", "6 Mesi", 183, "mmm yy", ""},
    {48, "1YEAR", "1 Anno", 366, "yyyy", ""},
    {50, "USRDEF", "Libero", 1.0 / 1440, kDmy, kHn},
}};

// 0 = Sunday ... 6 = Saturday; day 0 (1899-12-30) was a Saturday.
int Weekday(long long day) {
    // Adding 7 before the last modulo keeps negative days in range. Example: day 1 gives (1+7+6)%7
    // = 0, a Sunday.
    return static_cast<int>(((day % 7) + 7 + 6) % 7);
}

struct YearMonth {
    int year;
    int month;
};

YearMonth MonthOf(long long day) {
    const auto parts = DecodeOleDate(static_cast<double>(day));
    // A day that does not decode falls back to December 1899, the month of day 0.
    if (!parts)
        return {1899, 12};
    return {parts->year, parts->month};
}

long long FirstOfMonth(int year, int month) {
    // month may run past 12: carry into the year.
    year += (month - 1) / 12;
    month = (month - 1) % 12 + 1;
    DateTimeParts p;
    p.year = year;
    p.month = month;
    p.day = 1;
    const auto ole = EncodeOleDate(p);
    // A date that does not encode yields day 0.
    return ole ? static_cast<long long>(*ole) : 0;
}

long long FloorDiv(long long a, long long b) {
    long long q = a / b;
    // C++ division truncates toward zero; this rounds toward minus infinity, so -1 ms falls in day
    // -1 and not day 0.
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

long long OleToMs(double ole) {
    // Non-finite or very distant dates map to 0 ms rather than going through the rounding.
    if (!std::isfinite(ole) || std::fabs(ole) > 3.0e6)
        return 0;
    return std::llround(ole * static_cast<double>(kMsPerDay));
}

double MsToOle(long long ms) {
    return static_cast<double>(ms) / static_cast<double>(kMsPerDay);
}

const PeriodInfo* FindPeriod(int code) {
    // Odd codes and codes outside 0 to 50 have no entry.
    if (code < 0 || code > 50 || code % 2 != 0)
        return nullptr;
    return &kPeriods[static_cast<std::size_t>(code / 2)];
}

std::optional<int> PeriodFromKeyword(std::string_view keyword) {
    for (const PeriodInfo& p : kPeriods)
        if (p.keyword == keyword)
            return p.code;
    return std::nullopt;
}

double BarStart(int period, double time) {
    const long long ms = OleToMs(time);
    // With FloorDiv, of_day stays between 0 and one day's milliseconds even for negative dates.
    const long long day = FloorDiv(ms, kMsPerDay);
    const long long of_day = ms - day * kMsPerDay;
    const long long minute = of_day / kMsPerMinute;
    auto at_minute = [&](long long m) { return MsToOle(day * kMsPerDay + m * kMsPerMinute); };
    switch (period) {
    // Periods of 1 to 4 minutes start at the minute of the time itself; StartsNewBar decides how
    // many minutes a bar spans.
    case 2:
    case 4:
    case 6:
    case 8:
        return at_minute(minute);
    case 10:
        return at_minute(minute / 5 * 5);
    case 12:
        return at_minute(minute / 10 * 10);
    case 14:
        return at_minute(minute / 15 * 15);
    case 16:
        return at_minute(minute / 20 * 20);
    case 18:
        return at_minute(minute / 30 * 30);
    // Every hour-based period, from 1 to 13 hours, starts on the hour.
    case 20:
    case 22:
    case 24:
    case 26:
    case 28:
    case 30:
        return at_minute(minute / 60 * 60);
    case 32:
        return static_cast<double>(day);
    case 34:
    // Weeks start on Monday, and a Sunday starts at itself. Example: a Wednesday (wd 3) goes back
    // 2 days to Monday; a Saturday (wd 6) goes back 5.
    case 36: {
        const int wd = Weekday(day);
        return static_cast<double>(wd == 0 ? day : day - (wd - 1));
    }
    case 38:
    case 40:
    case 42:
    case 44:
    case 46:
    case 48: {
        const YearMonth ym = MonthOf(day);
        long long first = FirstOfMonth(ym.year, ym.month);
        const int wd = Weekday(first);
        // Month-based bars start on the month's first weekday: a Saturday 1st moves to Monday the
        // 3rd, and a Sunday 1st to Monday the 2nd.
        if (wd == 6)
            first += 2;
        else if (wd == 0)
            first += 1;
        return static_cast<double>(first);
    }
    default:
        // Tick-by-tick (0), user-defined (50) and unknown periods keep the time itself as the bar
        // start.
        return time;
    }
}

bool StartsNewBar(int period, double bar_start, double time, double user_days) {
    const long long s = OleToMs(bar_start);
    const long long t = OleToMs(time);
    // Month-based periods compare calendar months. One month opens a bar on any month change and
    // one year on a year change. The others open a bar once the day reaches the first of the month
    // that lies that many months after the bar start's month.
    if (period >= 38 && period <= 48) {
        const YearMonth a = MonthOf(FloorDiv(s, kMsPerDay));
        const YearMonth b = MonthOf(FloorDiv(t, kMsPerDay));
        if (period == 38)
            return a.year != b.year || a.month != b.month;
        if (period == 48)
            return a.year != b.year;
        const int months = period == 40 ? 2 : period == 42 ? 3 : period == 44 ? 4 : 6;
        const long long next = FirstOfMonth(a.year, a.month + months);
        return FloorDiv(t, kMsPerDay) >= next;
    }
    double length = 0;
    if (period == kPeriodUser)
        length = user_days > 0 ? user_days : 1.0 / 1440;
    else if (const PeriodInfo* info = FindPeriod(period))
        length = info->bar_days;
    const long long length_ms = std::llround(length * static_cast<double>(kMsPerDay));
    // A time within 1 ms of the bar's end already opens the next bar. Example: a 5-minute bar from
    // 10:00 is 300000 ms long, so 10:04:59.999 starts a new one.
    return t >= s + length_ms - 1;
}

bool CanReaggregate(int from, int to) {
    // from is the held period and to the wanted one. No period builds ALLTICK, 1 day or the
    // user-defined period. Daily and longer data (32 and up) build only weeks and longer periods.
    auto range = [from](int lo, int hi) { return from >= lo && from <= hi; };
    auto any = [from](std::initializer_list<int> codes) {
        for (int c : codes)
            if (c == from)
                return true;
        return false;
    };
    switch (to) {
    case 2:
        return from == 0;
    case 4:
    case 6:
    case 10:
        return any({0, 2});
    case 8:
        return any({0, 2, 4});
    case 12:
        return any({0, 2, 4, 10});
    case 14:
        return any({0, 2, 6, 10});
    case 16:
        // 20 minutes are not a whole number of 3-minute bars.
        return any({0, 2, 4, 8, 10, 12});
    case 18:
        return any({0, 2, 4, 6, 10, 12, 14});
    case 20:
        return from == 0 || range(2, 18);
    case 22:
    case 30:
        return from == 0 || range(2, 20);
    case 24:
        return from == 0 || range(2, 22);
    case 26:
    case 28:
        return from == 0 || range(2, 24);
    case 34:
        return from == 32;
    case 36:
        return any({32, 34});
    case 38:
        return range(32, 36);
    case 40:
    case 42:
        return range(32, 38);
    case 44:
        return range(32, 40);
    case 46:
        return range(32, 42);
    case 48:
        return range(32, 46);
    default:
        return false;
    }
}

} // namespace velq
