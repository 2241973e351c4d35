/*
 * Turns chart window settings into numbers, with no state of its own. UnitFor picks how x is
 * counted and SpanInUnits converts an x span into that unit. ZoomWidth, SetUpScrollBar and
 * WindowAt build on it: a mouse drag becomes a window width, the width becomes a scroll bar, and a
 * bar position becomes an x range again. FitValues and CandleWidth serve the panes. The label
 * functions format axis text through the date helpers, and VisibleIndexes bounds the points a view
 * reads.
 */
#include "charts/model/chart_navigation.h"

#include "base/numbers.h"
#include "charts/history/chart_period.h"
#include "charts/history/data_collection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velq {

WindowUnit UnitFor(bool time_proportional, int period) {
    if (!time_proportional)
        return WindowUnit::Bars;
    return IsIntraday(period) ? WindowUnit::Minutes : WindowUnit::Days;
}

// A NaN or infinite span gives 0, which ZoomWidth treats as no zoom. For bars and days the
// fraction is truncated toward zero, so 2.9 days counts as 2.
long long SpanInUnits(WindowUnit unit, double span) {
    if (!std::isfinite(span))
        return 0;
    if (unit == WindowUnit::Minutes) {
        // Whole days, hours and minutes of the span (milliseconds rounded first).
        const long long ms = std::llround(span * 86400000.0);
        // x is in days, so a span of 0.5 becomes 43 200 000 ms, which is 720 minutes. Integer
        // division drops leftover seconds: 90 s gives 1 minute.
        return ms / 60000;
    }
    return static_cast<long long>(span);
}

std::optional<long long> ZoomWidth(WindowUnit unit, double x_pressed, double x_released) {
    const long long w = SpanInUnits(unit, x_released - x_pressed);
    // A zoom to the left or without width would make an empty or inverted window.
    if (w <= 0)
        return std::nullopt;
    return w;
}

ScrollSetup SetUpScrollBar(WindowUnit unit, double data_min, double data_max, long long width,
                           bool fixed, bool zoomed, std::optional<double> position,
                           bool was_at_max) {
    ScrollSetup s;
    // The bar exists only with a fixed width or while zoomed, and never for a width of 0 or less.
    s.enabled = fixed || zoomed;
    if (!s.enabled || width <= 0) {
        s.enabled = false;
        return s;
    }
    // Flat data leaves minimum, maximum and position at 0, so the final test disables the bar.
    if (data_max != data_min) {
        s.maximum = SpanInUnits(unit, data_max - data_min);
        // The lowest position still shows a full window. Data spanning 100 days with width 30
        // gives positions 30..100. A width not below the span gives minimum 0.
        s.minimum = width < s.maximum ? width : 0;
        if (position)
            s.position = unit == WindowUnit::Bars ? static_cast<long long>(*position)
                                                  : SpanInUnits(unit, *position - data_min);
        else if (was_at_max)
            s.position = s.maximum;
        else
            s.position = s.maximum;
        // std::max keeps clamp's upper bound from falling below its lower bound, which clamp
        // requires, even when data_max < data_min makes maximum negative.
        s.position = std::clamp(s.position, s.minimum, std::max(s.minimum, s.maximum));
    }
    // A window that already covers all the data gets no bar.
    s.enabled = width < s.maximum;
    return s;
}

// p is the right edge of the window. Bars: p=100, width=30 gives 70..100, floored at 0. Minutes: p
// and width are divided by 1440 minutes per day, so p=1440, width=60 gives hi=data_min+1 and
// lo=hi-1/24.
XWindow WindowAt(WindowUnit unit, double data_min, long long p, long long width) {
    XWindow w;
    switch (unit) {
    case WindowUnit::Bars:
        w.hi = static_cast<double>(p);
        w.lo = std::max(0.0, w.hi - static_cast<double>(width));
        break;
    case WindowUnit::Days:
        w.hi = data_min + static_cast<double>(p);
        w.lo = w.hi - static_cast<double>(width);
        if (w.lo <= 0)
            w.lo = 0;
        break;
    case WindowUnit::Minutes:
        w.hi = data_min + static_cast<double>(p) / 1440.0;
        w.lo = w.hi - static_cast<double>(width) / 1440.0;
        break;
    }
    return w;
}

std::optional<ValueRange> FitValues(double min, double max, bool fixed_min, bool fixed_max) {
    // The negated comparison also rejects NaN, so an inverted or non-finite range counts as
    // nothing seen.
    if (!(min <= max) || !std::isfinite(min) || !std::isfinite(max))
        return std::nullopt;
    // Range 100..200 gives m=4, so the axis runs 96..204. A flat 50 gives m=2, so 48..52.
    double m = std::fabs(max - min) * 0.04;
    if (m == 0)
        m = std::fabs(max) * 0.04;
    if (m == 0)
        m = 1; // all values 0: an axis of zero height could not place a single pixel
    ValueRange r{min, max};
    if (!fixed_min)
        r.min -= m;
    if (!fixed_max)
        r.max += m;
    // This is needed when both sides are fixed and min equals max: 5..5 becomes 5..5.2.
    if (r.max <= r.min)
        r.max = r.min + m;
    return r;
}

std::optional<int> CandleWidth(double axis_pixels, long long n) {
    if (n <= 0 || !(axis_pixels > 0))
        return std::nullopt;
    // 600 pixels and 100 candles give 4. 1000 candles give 0.4, which is raised to 2. The int cast
    // truncates, so 5.9 becomes 5.
    const double w = axis_pixels / (1.5 * static_cast<double>(n));
    return static_cast<int>(std::clamp(w, 2.0, 7.0));
}

std::string TimeAxisLabel(double time, std::optional<double> previous, bool daily) {
    const std::string ymd = StampTextForLabels(time);
    const std::string prev = previous ? StampTextForLabels(*previous) : std::string();
    // Labels compare prefixes of "yyyymmddhhnn": 4 characters for the year, 6 for the month, 8 for
    // the day and 10 for the hour. Without a previous label, prev is empty and counts as a year
    // change, so the first label shows the full date.
    const bool year_changed = prev.empty() || prev.compare(0, 4, ymd, 0, 4) != 0;
    if (daily) {
        if (year_changed)
            return FormatOleDate(time, "dd mmm") + "\n" + FormatOleDate(time, "yyyy");
        if (prev.compare(0, 6, ymd, 0, 6) == 0)
            return FormatOleDate(time, "dd");
        return FormatOleDate(time, "dd mmm");
    }
    if (year_changed)
        return FormatOleDate(time, "hh:nn") + "\n" + FormatOleDate(time, "dd/mm/yy");
    if (prev.compare(0, 10, ymd, 0, 10) == 0)
        return FormatOleDate(time, "nn");
    if (prev.compare(0, 8, ymd, 0, 8) == 0)
        return FormatOleDate(time, "hh:nn");
    return FormatOleDate(time, "hh:nn") + "\n" + FormatOleDate(time, "dd/mm");
}

std::string StampTextForLabels(double time) {
    return FormatOleDate(time, "yyyymmddhhnn");
}

std::string VolumeAxisLabel(double value) {
    char buf[64];
    // fabs lets negatives use the same scale: -2 500 000 gives "-2.5 M" and 3 000 000 gives "3 M".
    // For 12 345, %.0f rounds to "12 K".
    const double a = std::fabs(value);
    if (a >= 1e6) {
        const double m = value / 1e6;
        std::snprintf(buf, sizeof buf, m == std::floor(m) ? "%.0f M" : "%.1f M", m);
        return buf;
    }
    if (a >= 1e3) {
        std::snprintf(buf, sizeof buf, "%.0f K", value / 1e3);
        return buf;
    }
    return FormatDouble(value);
}

IndexRange VisibleIndexes(std::span<const double> x, double lo, double hi) {
    // {1, 0} is the empty range.
    IndexRange r{1, 0};
    if (x.empty() || !(lo <= hi))
        return r;
    const auto first = std::lower_bound(x.begin(), x.end(), lo);
    const auto last = std::upper_bound(x.begin(), x.end(), hi);
    std::size_t f = static_cast<std::size_t>(first - x.begin());
    std::size_t l = static_cast<std::size_t>(last - x.begin());
    // Going one left of lower_bound, and using upper_bound (one past the last x ≤ hi), takes in
    // the neighbours just outside the window. For x = 0..4 with lo=1.5 and hi=2.5 the result is
    // 1..3. A window right of all data, lo=10, gives {4,4}.
    f = f > 0 ? f - 1 : 0;
    l = std::min(l, x.size() - 1);
    return {f, l};
}

} // namespace velq
