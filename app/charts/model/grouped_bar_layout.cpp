/*
 * Lays out a grouped bar chart from the outside in. Title lines fix the top margin and the legend
 * takes width from the right. The value range, rounded to a nice step, gives the tick texts, and
 * the widest of these sets the left margin. Only then are the plot rectangle, the zero line and
 * each bar placed. Text sizes come from the caller's measure; without a width function a text is
 * estimated at 0.6 of a line height per character.
 */
#include "charts/model/grouped_bar_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velq {

namespace {

std::string PlainNumber(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// Non-finite values count as 0, so they neither stretch the value range nor give a bar an
// unbounded height.
double Clean(double v) {
    return std::isfinite(v) ? v : 0.0;
}

} // namespace

// Divides the span into `wanted` parts and rounds one part up to 1, 2, 2.5, 5 or 10 times a power
// of ten. For example, 0..37 with 5 wanted gives raw 7.4 and power 1, so the step is 10. An empty,
// reversed or NaN span, or wanted below 1, gives 1.
double NiceStep(double low, double high, int wanted) {
    const double span = high - low;
    if (!(span > 0) || wanted < 1)
        return 1;
    const double raw = span / wanted;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (raw <= m * power)
            return m * power;
    return 10 * power;
}

GroupedBarLayout LayOutGroupedBars(const GroupedBarInput& in, double width, double height,
                                   const TextMeasure& measure) {
    GroupedBarLayout out;
    const auto format = in.format ? in.format : PlainNumber;
    const double line = std::max(1.0, measure.line_height);
    const double pad = line / 2;
    auto text_width = [&](const std::string& s) {
        return measure.width ? measure.width(s) : 0.6 * line * static_cast<double>(s.size());
    };

    // Titles on top, centred.
    double top = pad;
    for (const std::string& t : in.title_lines) {
        top += line;
        out.titles.push_back({t, width / 2, top, false});
    }
    top += pad;

    // Legend on the right.
    double right = width - pad;
    if (in.show_legend && !in.series.empty()) {
        double widest = 0;
        for (const auto& s : in.series)
            widest = std::max(widest, text_width(s.name));
        const double box = line * 0.8;
        const double legend_w = box + pad + widest;
        const double x = width - pad - legend_w;
        double y = top + line;
        for (const auto& s : in.series) {
            out.legend.push_back({{x, y - box, box, box}, s.name, x + box + pad, y, s.rgb});
            y += line * 1.4;
        }
        right = x - 2 * pad;
    }

    // Value range, always including 0.
    double low = 0, high = 0;
    for (const auto& s : in.series)
        for (double v : s.values) {
            low = std::min(low, Clean(v));
            high = std::max(high, Clean(v));
        }
    // Low starts at 0 and only falls and high only rises, so the two are equal only when every
    // value is 0 or missing; that range becomes 0..1, which keeps NiceStep and y_of from dividing
    // by zero.
    if (high == low)
        high = low + 1;
    const double step = NiceStep(low, high, 5);
    // Snapping outward to multiples of the step makes the first and last ticks the plot's bottom
    // and top; for example, -3..37 with step 10 becomes -10..40.
    low = std::floor(low / step) * step;
    high = std::ceil(high / step) * step;

    // Room for the axis texts on the left and the category labels below.
    double axis_w = 0;
    // The half-step slack keeps the top tick even when repeated addition drifts slightly past
    // high.
    for (double v = low; v <= high + step / 2; v += step)
        axis_w = std::max(axis_w, text_width(format(v)));
    double label_h = line;
    if (in.rotate_labels) {
        double longest = 0;
        for (const auto& c : in.categories)
            longest = std::max(longest, text_width(c));
        // A turned label needs its length as height, capped at a third of the chart height so long
        // categories cannot squeeze the plot away.
        label_h = std::min(longest, height / 3) + pad;
    }
    const double depth = in.depth ? std::max(4.0, line * 0.6) : 0;
    out.depth_dx = depth;
    out.depth_dy = -depth;
    out.plot.x = pad + axis_w + pad;
    // The plot starts below room for one line of value labels and for the upward depth offset; the
    // width likewise leaves the depth free on the right.
    out.plot.y = top + (in.show_values ? line : 0) + depth;
    out.plot.w = std::max(10.0, right - out.plot.x - depth);
    out.plot.h = std::max(10.0, height - pad - label_h - pad - out.plot.y);
    auto y_of = [&](double v) { return out.plot.y + (high - v) / (high - low) * out.plot.h; };
    out.zero_y = y_of(0);
    for (double v = low; v <= high + step / 2; v += step)
        out.ticks.push_back({y_of(v), format(v)});

    const std::size_t n = in.categories.size();
    const std::size_t k = std::max<std::size_t>(1, in.series.size());
    if (n == 0)
        return out;
    // Each category gets an equal group, and 70% of it is shared by the bars, leaving 15% on each
    // side. For example, width 400, 4 categories and 2 series give groups of 100 and bars of 35,
    // with the first bar starting 15 into its group.
    const double group_w = out.plot.w / static_cast<double>(n);
    const double bar_w = group_w * 0.7 / static_cast<double>(k);
    for (std::size_t c = 0; c < n; ++c) {
        const double group_x = out.plot.x + group_w * static_cast<double>(c) + group_w * 0.15;
        for (std::size_t s = 0; s < in.series.size(); ++s) {
            const auto& values = in.series[s].values;
            const double v = c < values.size() ? Clean(values[c]) : 0.0;
            GroupedBarLayout::Bar bar;
            bar.series = static_cast<int>(s);
            bar.category = static_cast<int>(c);
            bar.value = v;
            bar.rect.x = group_x + bar_w * static_cast<double>(s);
            bar.rect.w = bar_w;
            const double y = y_of(v);
            // Bars grow from the zero line: a positive value's row lies above zero_y, so the
            // rectangle starts there, while a negative one starts at zero_y and hangs down.
            bar.rect.y = std::min(y, out.zero_y);
            bar.rect.h = std::fabs(out.zero_y - y);
            if (in.show_values) {
                bar.label = format(v);
                bar.label_x = bar.rect.x + bar_w / 2 + depth / 2;
                // Labels of positive bars sit above the top and its depth; labels of negative bars
                // go one line below the bottom.
                bar.label_y = v >= 0 ? bar.rect.y - depth - 2 : bar.rect.y + bar.rect.h + line;
            }
            out.bars.push_back(std::move(bar));
        }
        const double centre = out.plot.x + group_w * (static_cast<double>(c) + 0.5);
        const double label_top = out.plot.y + out.plot.h + pad;
        if (in.rotate_labels)
            out.category_labels.push_back({in.categories[c], centre + line / 3, label_top, true});
        else
            out.category_labels.push_back({in.categories[c], centre, label_top + line * 0.8, false});
    }
    return out;
}

} // namespace velq
