#pragma once
// The maths of the chart's time window and pane axes: zoom width, the scroll bar and the
// window it shows, the vertical fit of a pane, candle widths, the labels of the time and
// volume axes and the points a view must look at. Plain functions over numbers; times are OLE
// dates.
#include <cstddef>
#include <span>
#include <optional>
#include <string>
#include <vector>

namespace velq {

// How the horizontal axis counts: bar indexes (compact), days or minutes (time-proportional,
// daily or shorter periods).
enum class WindowUnit { Bars, Days, Minutes };
WindowUnit UnitFor(bool time_proportional, int period);

// Width of a zoom from the x values under the press and the release; nullopt when the
// result is not positive (nothing changes).
std::optional<long long> ZoomWidth(WindowUnit unit, double x_pressed, double x_released);

// A span of x values in window units (whole days, or minutes, or bars).
long long SpanInUnits(WindowUnit unit, double span);

struct ScrollSetup {
    bool enabled = false;
    long long minimum = 0, maximum = 0, position = 0;
};

// The scroll bar over data_min..data_max with window width `width` (W); `fixed` is the
// fixed-width setting, `zoomed` the zoom state, `position` an x value to show (or none),
// `was_at_max` whether the bar was at its end before.
ScrollSetup SetUpScrollBar(WindowUnit unit, double data_min, double data_max, long long width,
                           bool fixed, bool zoomed, std::optional<double> position,
                           bool was_at_max);

struct XWindow {
    double lo = 0, hi = 0;
};
// The x range shown for scroll position p.
XWindow WindowAt(WindowUnit unit, double data_min, long long p, long long width);

// Vertical fit of values min..max: a 4 % margin (of the span, or of max when flat), none on
// a fixed side. nullopt when nothing was seen.
struct ValueRange {
    double min = 0, max = 0;
};
std::optional<ValueRange> FitValues(double min, double max, bool fixed_min, bool fixed_max);

// Candle width in pixels for n candles over axis_pixels: within 2..7; nullopt for n <= 0.
std::optional<int> CandleWidth(double axis_pixels, long long n);

// Label of a time-axis point given the previous label's time (nullopt for the first).
std::string TimeAxisLabel(double time, std::optional<double> previous, bool daily);
// A volume axis label: millions as "%.0f M" / "%.1f M", thousands as "%.0f K".
std::string VolumeAxisLabel(double value);
// "yyyymmddhhnn" of a time, for comparing label parts.
std::string StampTextForLabels(double time);

// The first index whose x is not below lo, minus one, and the index reached for hi, plus
// one, both kept within the series: the points a view of lo..hi must look at.
struct IndexRange {
    std::size_t first = 0, last = 0; // inclusive; empty when first > last
    bool Empty() const { return first > last; }
};
IndexRange VisibleIndexes(std::span<const double> x, double lo, double hi);

} // namespace velq
