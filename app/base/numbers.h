#pragma once
// Locale-free number reading and writing ('.' decimal separator, never the C locale).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velq {

// Whole text must be a number (an optional leading '+' or '-'); no blanks, no thousands
// separators. nullopt on anything else, overflow included.
std::optional<double> ParseDouble(std::string_view text);
std::optional<std::int64_t> ParseInt(std::string_view text);

// Shortest text that reads back to the same double ("12.5", "0.001", "1e+20").
std::string FormatDouble(double value);
// Fixed decimals, rounded half away from zero ("12.50").
std::string FormatFixed(double value, int decimals);
std::string FormatInt(std::int64_t value);

} // namespace velq
