#pragma once
// Chart periods: codes 0-50 (even), their wire keywords and names, the bucketing of a time
// into its bar and the test of whether a time opens a new bar. Times are OLE dates.
#include <optional>
#include <string_view>

namespace velq {

inline constexpr int kPeriodTick = 0;
inline constexpr int kPeriodMinute = 2;
inline constexpr int kPeriodDay = 32;
inline constexpr int kPeriodMonth = 38;
inline constexpr int kPeriodYear = 48;
inline constexpr int kPeriodUser = 50;

struct PeriodInfo {
    int code;
    std::string_view keyword; // on the wire
    std::string_view name;    // in titles and option lists
    double bar_days;          // bar length in days (0: every trade is a point)
    std::string_view date_format;
    std::string_view time_format; // empty for daily and longer periods
};

// nullptr for an odd or out-of-range code.
const PeriodInfo* FindPeriod(int code);
std::optional<int> PeriodFromKeyword(std::string_view keyword);
inline bool IsIntraday(int code) {
    return code < kPeriodDay;
}

// Start of the bar holding `time`. A time within a millisecond of midnight counts as the
// next day. user_minutes is the bar length of the user-defined period (0: one minute).
double BarStart(int period, double time);

// Does `time` open a new bar after the bar starting at `bar_start`?
bool StartsNewBar(int period, double bar_start, double time, double user_days = 0);

// Can bars of period `from` be re-bucketed into period `to` without asking the service?
bool CanReaggregate(int from, int to);

// Milliseconds since the OLE epoch, rounded; and back.
long long OleToMs(double ole);
double MsToOle(long long ms);

} // namespace velq
