/*
 * Reads the point-and-figure columns of a HostSeries through s_ and derives the prices, dates and
 * extents the chart needs from each column's base, box count and direction plus the series' box
 * size. Nothing is cached, so every result follows the series as the study edits it.
 */
#include "charts/model/point_figure_series.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velq {

double TMyPointFigureSeries::ColumnTop(std::size_t i) const {
    const PointFigureColumn& c = s_.Columns()[i];
    // A column of n boxes spans n-1 box sizes from its base: upward for rising columns, downward
    // for falling ones, with zero boxes counted as one. For example, base 10, 4 boxes, size 0.5
    // and falling give top 10 and bottom 8.5.
    const double span = static_cast<double>(std::max(c.boxes, 1) - 1) * s_.box_size;
    return c.falling ? c.base : c.base + span;
}

double TMyPointFigureSeries::ColumnBottom(std::size_t i) const {
    const PointFigureColumn& c = s_.Columns()[i];
    const double span = static_cast<double>(std::max(c.boxes, 1) - 1) * s_.box_size;
    return c.falling ? c.base - span : c.base;
}

double TMyPointFigureSeries::LowestBox() const {
    double low = 0;
    for (std::size_t i = 0; i < ColumnCount(); ++i)
        low = i == 0 ? ColumnBottom(i) : std::min(low, ColumnBottom(i));
    return low;
}

double TMyPointFigureSeries::HighestBox() const {
    double high = 0;
    for (std::size_t i = 0; i < ColumnCount(); ++i)
        high = i == 0 ? ColumnTop(i) : std::max(high, ColumnTop(i));
    return high;
}

double TMyPointFigureSeries::ColumnDate(std::size_t i) const {
    if (s_.Columns().empty())
        return 0;
    // An index past the end is clamped to the last column.
    return s_.Columns()[std::min(i, ColumnCount() - 1)].date;
}

int TMyPointFigureSeries::ColumnOfDate(double date) const {
    const auto& cols = s_.Columns();
    std::size_t lo = 0, hi = cols.size();
    // This binary search needs ascending dates; a date within the tolerance returns at once, and a
    // miss leaves lo equal to hi.
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (std::fabs(cols[mid].date - date) < 0.0001)
            return static_cast<int>(mid);
        if (cols[mid].date < date)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

std::optional<TMyPointFigureSeries::Extents> TMyPointFigureSeries::AxisExtents() const {
    if (ColumnCount() == 0)
        return std::nullopt;
    Extents e;
    e.x_min = 0;
    // Column n sits at x = n, so 0 and count + 1 leave one unit of margin beside the outer
    // columns.
    e.x_max = static_cast<double>(ColumnCount()) + 1;
    e.y_min = LowestBox() - s_.box_size;
    e.y_max = HighestBox() + s_.box_size;
    return e;
}

std::optional<TMyPointFigureSeries::Extents> TMyPointFigureSeries::RangeExtents(double lo,
                                                                                double hi) const {
    std::optional<Extents> out;
    // lo..hi becomes 1-based column numbers clipped to the existing columns. The x extent stays as
    // requested and only y comes from the columns; nullopt when no column falls inside.
    const double first = std::max(1.0, std::ceil(lo));
    const double last = std::min(static_cast<double>(ColumnCount()), std::floor(hi));
    for (double n = first; n <= last; n += 1) {
        const std::size_t i = static_cast<std::size_t>(n) - 1;
        const double bottom = ColumnBottom(i) - s_.box_size, top = ColumnTop(i) + s_.box_size;
        if (!out) {
            out = Extents{lo, hi, bottom, top};
        } else {
            out->y_min = std::min(out->y_min, bottom);
            out->y_max = std::max(out->y_max, top);
        }
    }
    return out;
}

TMyPointFigureSeries::Symbol TMyPointFigureSeries::SymbolSize(double box_pixels,
                                                              double unit_pixels) {
    Symbol s;
    // Symbols take half the box height and half the unit width, at least one pixel each, with the
    // width capped at five heights. For example, box 9 px and unit 30 px give height 4 and width
    // 15.
    s.height = std::max(1.0, std::floor(std::fabs(box_pixels) / 2));
    s.width = std::max(1.0, std::min(5 * s.height, std::floor(std::fabs(unit_pixels) / 2)));
    return s;
}

bool TMyPointFigureSeries::Drawable() const {
    return ColumnCount() > 1 || (ColumnCount() == 1 && s_.Columns()[0].boxes > 1);
}

std::string TMyPointFigureSeries::HintLine() const {
    char text[128];
    std::snprintf(text, sizeof text, "( Point and Figure [Box Size: %.4f; Reversal Amount: %d]  ",
                  s_.box_size, s_.reversal);
    return text;
}

std::string TMyPointFigureSeries::ColumnDescription(std::size_t i,
                                                    const std::string& caption) const {
    if (ColumnCount() == 0)
        return caption;
    // An index past the end describes the last column instead.
    i = std::min(i, ColumnCount() - 1);
    const PointFigureColumn& c = s_.Columns()[i];
    char text[160];
    std::snprintf(text, sizeof text, "%s: %c %.4f - %.4f (%d)", caption.c_str(),
                  c.falling ? 'O' : 'X', ColumnBottom(i), ColumnTop(i), c.boxes);
    return text;
}

} // namespace velq
