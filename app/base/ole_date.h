#pragma once
// OLE automation dates: days since 1899-12-30 as a double, fraction = time of day.
#include <cstdint>
#include <optional>

namespace velq {

struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

bool IsValidDate(int year, int month, int day);
bool IsValidTime(int hour, int minute, int second, int millisecond = 0);

// nullopt for an invalid calendar date or time (31 February, hour 24, ...).
std::optional<double> EncodeOleDate(const DateTimeParts& parts);
// Rounds to the nearest millisecond; nullopt outside years 1..9999 or non-finite input.
std::optional<DateTimeParts> DecodeOleDate(double ole);

double OleDateFromUnixMs(std::int64_t unix_ms);
std::int64_t UnixMsFromOleDate(double ole);

// The local date and time now as an OLE date (to the millisecond; cheap to call often).
double LocalNowOle();

} // namespace velq
