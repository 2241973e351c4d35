#pragma once
// The text of the values hint: for the pointer's x, the value of every visible line of
// every visible study (open, high, low and close for candles), under the time at that x.
// No Qt: the window hands over what its studies show.
#include "charts/model/chart_model.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velq {

struct HintLine {
    std::string caption;
    SeriesKind kind = SeriesKind::Line;
    const HostSeries* series = nullptr;
};

struct HintStudy {
    std::string title;
    std::vector<HintLine> lines; // the visible ones, in line order
};

struct HintSeparators {
    char thousands = '.';
    char decimal = ',';
};

// Thousands separators, at most four decimals, trailing zeros and a trailing decimal
// separator removed: 1234.5 -> "1.234,5".
std::string FormatHintValue(double value, HintSeparators sep = {});

// The point drawn at or left of x whose next point lies right of it (the last point when x
// is right of all); nullopt when x is left of the first point.
std::optional<std::size_t> PointAtX(std::span<const double> xs, double x);

// The format of the time at the top of the hint for a period code.
const char* HintTimeFormat(int period);

// x: the pointer on the main horizontal axis; x2: on the second one (point-and-figure
// columns); time_text: the time at x, already formatted. Lines end with CR LF. Empty when
// no line has a point there.
std::string BuildValuesHint(const std::vector<HintStudy>& studies, double x, double x2,
                            const std::string& time_text, bool time_proportional,
                            HintSeparators sep = {});

} // namespace velq
