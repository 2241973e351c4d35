#pragma once
// Reading a price history from CSV text (one bar per line) for the study tool.
#include "charts/history/bar.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velq {

struct OhlcvCsv {
    std::vector<Bar> bars;
    std::string error; // empty when the text was read whole
};

// Columns by header (date/time, open, high, low, close/price, volume, average; any case),
// or, without a header, date, open, high, low, close[, volume[, average]] or date, close.
// Separator ',', ';' or tab; '.' decimals. Dates: YYYY-MM-DD[ HH:MM[:SS]] (also with 'T'),
// YYYYMMDD, DD/MM/YYYY, or an OLE day number. A missing open/high/low takes the close, a
// missing average takes the close, a missing volume is 0. Bars must not go back in time.
// Lines and bars are capped (kMaxLineBytes, kMaxBars); an error names the line.
OhlcvCsv ReadOhlcvCsv(std::string_view text);

// The OLE date of a date text as above; false when it is not one.
bool ParseBarDate(std::string_view text, double& ole);
// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS".
std::string FormatBarDate(double ole);

constexpr std::size_t kMaxLineBytes = 4096;
constexpr std::size_t kMaxBars = 20'000'000;

} // namespace velq
