/*
 * Holds a headless chart's axes and series and converts between data values and pixels. Series
 * whose kind has its own x axis use the second x range, and all others use the main one. Each
 * series entry caches range-extreme pyramids for y, open, high and low, and Refresh extends them
 * from the last point it saw. FitVertical reads these caches to set automatic axis ranges.
 * Decimate reads them to reduce the visible points to one column per pixel. InvalidateCaches
 * clears them, so the next Refresh rebuilds from index 0.
 */
#include "charts/model/chart_model.h"

#include "charts/model/point_figure_series.h"
#include "charts/studies/study_series.h"

#include <algorithm>
#include <cmath>

namespace velq {

ChartModel::ChartModel() = default;
ChartModel::~ChartModel() = default;

int ChartModel::AddAxis(VerticalAxis axis) {
    axes_.push_back(std::move(axis));
    // The new axis's index is its id, used by series and by the pixel conversions until Clear.
    return static_cast<int>(axes_.size() - 1);
}

int ChartModel::AddSeries(ChartSeries series) {
    Entry e;
    e.spec = std::move(series);
    series_.push_back(std::move(e));
    return static_cast<int>(series_.size() - 1);
}

void ChartModel::Clear() {
    axes_.clear();
    // Drops the series with their caches; the x ranges and the plot rectangle are kept.
    series_.clear();
}

void ChartModel::InvalidateCaches() {
    for (Entry& e : series_) {
        e.y.Clear();
        e.high.Clear();
        e.low.Clear();
        // A seen count of 0 makes the next Refresh start from index 0.
        e.seen = 0;
    }
}

void ChartModel::SetXRange(double lo, double hi) {
    // Non-finite bounds leave the range unchanged, and reversed bounds are swapped.
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return;
    if (hi < lo)
        std::swap(lo, hi);
    x_min_ = lo;
    x_max_ = hi;
}

bool ChartModel::DataXRange(double& lo, double& hi) const {
    bool any = false;
    for (const Entry& e : series_) {
        // Only visible series on the main x axis count, each by its first and last x.
        if (!e.spec.visible || e.spec.source == nullptr || e.spec.source->x.empty() ||
            OwnXAxis(e.spec.kind))
            continue;
        const double a = e.spec.source->x.front(), b = e.spec.source->x.back();
        // The first counted series sets both bounds, and later ones only widen them.
        lo = any ? std::min(lo, a) : a;
        hi = any ? std::max(hi, b) : b;
        any = true;
    }
    return any;
}

double ChartModel::XToPixel(double x) const {
    const double span = x_max_ - x_min_;
    // A zero, negative or NaN span or width maps every x to the middle of the plot; the negated
    // comparisons also catch NaN.
    if (!(span > 0) || !(plot_.width > 0))
        return plot_.left + plot_.width / 2;
    // For example, with a range of 0..100, left 10 and width 200, x 25 maps to 10 + 0.25 * 200 =
    // 60.
    return plot_.left + (x - x_min_) / span * plot_.width;
}

double ChartModel::PixelToX(double px) const {
    if (!(plot_.width > 0))
        return x_min_;
    return x_min_ + (px - plot_.left) / plot_.width * (x_max_ - x_min_);
}

void ChartModel::SetSecondXRange(double lo, double hi) {
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return;
    if (hi < lo)
        std::swap(lo, hi);
    x2_min_ = lo;
    x2_max_ = hi;
}

bool ChartModel::SecondDataXRange(double& lo, double& hi) const {
    bool any = false;
    for (const Entry& e : series_) {
        if (!e.spec.visible || e.spec.source == nullptr || !OwnXAxis(e.spec.kind))
            continue;
        double a = 0, b = 0;
        if (e.spec.kind == SeriesKind::PointFigure) {
            // Point-and-figure extents come from the series' own layout, and a series with none is
            // skipped.
            const auto ext = TMyPointFigureSeries(*e.spec.source).AxisExtents();
            if (!ext)
                continue;
            a = ext->x_min;
            b = ext->x_max;
        } else {
            const SharedColumn& xs = e.spec.source->x;
            if (xs.empty())
                continue;
            const auto [mn, mx] = std::minmax_element(xs.begin(), xs.end());
            a = std::min(0.0, *mn); // bars grow from the left edge
            b = *mx;
        }
        lo = any ? std::min(lo, a) : a;
        hi = any ? std::max(hi, b) : b;
        any = true;
    }
    return any;
}

double ChartModel::SecondXToPixel(double x) const {
    const double span = x2_max_ - x2_min_;
    if (!(span > 0) || !(plot_.width > 0))
        return plot_.left + plot_.width / 2;
    return plot_.left + (x - x2_min_) / span * plot_.width;
}

double ChartModel::PixelToSecondX(double px) const {
    if (!(plot_.width > 0))
        return x2_min_;
    return x2_min_ + (px - plot_.left) / plot_.width * (x2_max_ - x2_min_);
}

double ChartModel::SeriesXToPixel(int i, double x) const {
    return OwnXAxis(Series(i).kind) ? SecondXToPixel(x) : XToPixel(x);
}

double ChartModel::AxisTop(int axis) const {
    // start_pct and end_pct are percentages of the plot height from its top; with top 0 and height
    // 400, 25..75 gives 100..300.
    return plot_.top + plot_.height * Axis(axis).start_pct / 100.0;
}

double ChartModel::AxisBottom(int axis) const {
    return plot_.top + plot_.height * Axis(axis).end_pct / 100.0;
}

double ChartModel::ValueToPixel(int axis, double value) const {
    const VerticalAxis& a = Axis(axis);
    const double top = AxisTop(axis), bottom = AxisBottom(axis);
    const double span = a.max - a.min;
    if (!(bottom > top) || !(span > 0) || !std::isfinite(value))
        return (top + bottom) / 2;
    // The value axis points up: min maps to the bottom pixel and max to the top.
    return bottom - (value - a.min) / span * (bottom - top);
}

double ChartModel::PixelToValue(int axis, double py) const {
    const VerticalAxis& a = Axis(axis);
    const double top = AxisTop(axis), bottom = AxisBottom(axis);
    if (!(bottom > top))
        return (a.min + a.max) / 2;
    return a.min + (bottom - py) / (bottom - top) * (a.max - a.min);
}

int ChartModel::AxisAtPixelY(double py, const std::vector<int>& candidates) const {
    // Bounds are inclusive, so at a shared edge the earlier candidate wins; -1 means no
    // candidate's band holds py.
    for (int axis : candidates)
        if (py >= AxisTop(axis) && py <= AxisBottom(axis))
            return axis;
    return -1;
}

void ChartModel::Refresh(const Entry& e) const {
    const HostSeries& s = *e.spec.source;
    const std::size_t n = s.y.size();
    // The last point may have been rewritten by a live update (with or without a new point
    // after it): its blocks are always brought up to date, which costs a few per level.
    const std::size_t from = e.seen > 0 && e.seen <= n && e.y.Size() == e.seen ? e.seen - 1 : 0;
    // Uniformity (x = x0 + index, such as 5, 6, 7) is recomputed from scratch only on a full
    // refresh; otherwise only the new points are checked.
    if (from == 0)
        e.uniform = n > 0 && s.x.size() == n;
    // The loop stops at the first mismatch, so a series stays non-uniform until a refresh from 0.
    for (std::size_t k = std::max<std::size_t>(from, 1); e.uniform && k < n; ++k)
        e.uniform = s.x[k] == s.x[0] + static_cast<double>(k);
    e.y.Update(s.y, from);
    if (e.spec.kind == SeriesKind::Candle || e.spec.kind == SeriesKind::OhlcBar) {
        // Open, high and low caches are updated only when their column matches y in length.
        if (s.open.size() == n)
            e.open.Update(s.open, from);
        if (s.high.size() == n)
            e.high.Update(s.high, from);
        if (s.low.size() == n)
            e.low.Update(s.low, from);
    }
    e.seen = n;
}

RangeExtremes::Result ChartModel::RangeMinMax(const Entry& e, std::size_t first,
                                              std::size_t last) const {
    const HostSeries& s = *e.spec.source;
    // For candles and bars with full high and low columns, the extremes are the high's max and the
    // low's min; every other series uses y alone.
    const bool ohlc = (e.spec.kind == SeriesKind::Candle || e.spec.kind == SeriesKind::OhlcBar) &&
                      s.high.size() == s.y.size() && s.low.size() == s.y.size();
    if (!ohlc)
        return e.y.Query(s.y, first, last);
    RangeExtremes::Result hi = e.high.Query(s.high, first, last);
    RangeExtremes::Result lo = e.low.Query(s.low, first, last);
    RangeExtremes::Result r;
    r.any = hi.any && lo.any;
    r.min = lo.min;
    r.max = hi.max;
    return r;
}

IndexRange ChartModel::Visible(int i) const {
    const Entry& e = series_[static_cast<std::size_t>(i)];
    // {1, 0} is an empty range, because first is past last.
    if (e.spec.source == nullptr)
        return {1, 0};
    return VisibleIndexes(e.spec.source->x, x_min_, x_max_);
}

void ChartModel::FitVertical(double lo, double hi) {
    // Starting values that any real min or max replaces; an axis still at its start value had no
    // data.
    std::vector<double> mins(axes_.size(), 1.7e308), maxs(axes_.size(), -1.7e308);
    for (const Entry& e : series_) {
        const ChartSeries& c = e.spec;
        if (!c.visible || c.source == nullptr || c.source->x.empty() || c.axis < 0 ||
            static_cast<std::size_t>(c.axis) >= axes_.size() || !axes_[c.axis].automatic)
            continue;
        if (c.kind == SeriesKind::PointFigure) {
            // Point-and-figure series are bounded by the second x range, not by lo..hi.
            const auto ext = TMyPointFigureSeries(*c.source).RangeExtents(x2_min_, x2_max_);
            if (ext) {
                mins[c.axis] = std::min(mins[c.axis], ext->y_min);
                maxs[c.axis] = std::max(maxs[c.axis], ext->y_max);
            }
            continue;
        }
        // Series whose y and x lengths differ are skipped.
        if (c.source->y.size() != c.source->x.size())
            continue;
        Refresh(e);
        if (c.kind == SeriesKind::HorizBar) {
            // Bars are laid out by price: every bar counts, whatever the time window.
            const RangeExtremes::Result m = e.y.Query(c.source->y, 0, c.source->y.size() - 1);
            if (m.any) {
                mins[c.axis] = std::min(mins[c.axis], m.min);
                maxs[c.axis] = std::max(maxs[c.axis], m.max);
            }
            continue;
        }
        // The window is lo..hi, which may differ from the model's own x range.
        const IndexRange r = VisibleIndexes(c.source->x, lo, hi);
        if (r.Empty())
            continue;
        const RangeExtremes::Result m = RangeMinMax(e, r.first, r.last);
        if (!m.any)
            continue;
        double mn = m.min, mx = m.max;
        // Histograms and areas fill to their origin, which is therefore included; volumes of
        // 200..500 with origin 0 give 0..500.
        if (c.kind == SeriesKind::Histogram || c.kind == SeriesKind::Area) {
            mn = std::min(mn, c.origin);
            mx = std::max(mx, c.origin);
        }
        mins[c.axis] = std::min(mins[c.axis], mn);
        maxs[c.axis] = std::max(maxs[c.axis], mx);
    }
    for (std::size_t a = 0; a < axes_.size(); ++a) {
        if (!axes_[a].automatic || mins[a] == 1.7e308)
            continue;
        // When FitValues yields nothing, the axis keeps its range.
        if (const auto fit = FitValues(mins[a], maxs[a], axes_[a].fixed_min, axes_[a].fixed_max)) {
            axes_[a].min = fit->min;
            axes_[a].max = fit->max;
        }
    }
}

std::vector<PixelColumn> ChartModel::Decimate(int i) const {
    std::vector<PixelColumn> out;
    const Entry& e = series_[static_cast<std::size_t>(i)];
    if (e.spec.source == nullptr)
        return out;
    const HostSeries& s = *e.spec.source;
    if (s.y.size() != s.x.size() || s.x.empty() || OwnXAxis(e.spec.kind))
        return out;
    Refresh(e);
    const IndexRange r = VisibleIndexes(s.x, x_min_, x_max_);
    if (r.Empty())
        return out;
    const bool ohlc = (e.spec.kind == SeriesKind::Candle || e.spec.kind == SeriesKind::OhlcBar) &&
                      s.open.size() == s.x.size();
    // About one column per pixel, plus a little room for columns at the edges.
    out.reserve(static_cast<std::size_t>(std::max(plot_.width, 1.0)) + 2);
    const bool extremes_ohlc =
        (e.spec.kind == SeriesKind::Candle || e.spec.kind == SeriesKind::OhlcBar) &&
        s.high.size() == s.x.size() && s.low.size() == s.x.size();
    // Dense views on the compact axis (x = x0 + index, so every pixel holds the same
    // number of points) end their columns on edges of pyramid blocks holding at most a
    // sixteenth of a column: a boundary moves by less than 1/16 px, and each column reads a
    // few contiguous blocks instead of climbing the levels.
    const double span_px = XToPixel(s.x[r.last]) - XToPixel(s.x[r.first]);
    // Points per pixel; 10000 points across 100 px give 100, which is at least 64, so LevelFor is
    // asked for 12.
    const double per_column = static_cast<double>(r.last - r.first + 1) / std::max(1.0, span_px);
    std::size_t level = 0;
    if (e.uniform && per_column >= 64)
        level = e.y.LevelFor(static_cast<std::size_t>(per_column / 8));
    const std::size_t block = RangeExtremes::BlockSize(level);
    // The number of blocks already available at this level; it is 0 when no level is used.
    const std::size_t blocks = level > 0 ? e.y.BlockCount(s.y, level) : 0;
    // The block path needs a range starting and ending on block edges, within the available
    // blocks; any other range takes the general query.
    auto extremes = [&](std::size_t first, std::size_t last) {
        if (level > 0 && first % block == 0 && (last + 1) % block == 0 &&
            (last + 1) / block <= blocks) {
            const std::size_t b0 = first / block, b1 = (last + 1) / block;
            if (!extremes_ohlc)
                return e.y.Blocks(s.y, level, b0, b1);
            RangeExtremes::Result hi = e.high.Blocks(s.high, level, b0, b1);
            const RangeExtremes::Result lo = e.low.Blocks(s.low, level, b0, b1);
            hi.any = hi.any && lo.any;
            hi.min = lo.min;
            return hi;
        }
        return RangeMinMax(e, first, last);
    };
    const double x0 = s.x.front();
    double last_px = -1.0e300;
    std::size_t k = r.first;
    while (k <= r.last) {
        // A column that starts a fraction of a pixel early (snapped) still takes the next one.
        const double xk = e.uniform ? x0 + static_cast<double>(k) : s.x[k];
        // The floored pixel is forced at least one past the previous column, so column pixels
        // strictly increase.
        const double pxf = std::max(std::floor(XToPixel(xk)), last_px + 1);
        last_px = pxf;
        // Points up to the next pixel boundary share this column.
        const double boundary = PixelToX(pxf + 1);
        std::size_t end = k;
        if (e.uniform && boundary > xk) {
            // x = x0 + index: the first point at or past the boundary is found by arithmetic.
            const double j = std::ceil(boundary - x0);
            // end is clamped to the view's last index, and is never below k.
            end = j - 1 > static_cast<double>(r.last)
                      ? r.last
                      : std::max(k, static_cast<std::size_t>(j) - 1);
            if (level > 0) {
                // The nearest block edge, when it keeps the column non-empty and in view.
                const std::size_t snapped = (end + 1 + block / 2) / block * block;
                if (snapped > k && snapped - 1 <= r.last && snapped / block <= blocks)
                    end = snapped - 1;
            }
        } else if (boundary > xk) {
            // Gallop from k: the column's points are near, so the search stays in cache.
            std::size_t step = 1, lo = k, hi = k + 1;
            // hi tries k + 1, k + 2, k + 4 and so on, while lo keeps the last index known to lie
            // below the boundary.
            while (hi <= r.last && s.x[hi] < boundary) {
                lo = hi;
                step *= 2;
                hi = k + step;
            }
            hi = std::min(hi, r.last + 1);
            const auto it =
                std::lower_bound(s.x.begin() + static_cast<std::ptrdiff_t>(lo) + 1,
                                 s.x.begin() + static_cast<std::ptrdiff_t>(hi), boundary);
            // lower_bound finds the first x at or past the boundary, searching after lo, so end is
            // at least lo, which is at least k.
            end = static_cast<std::size_t>(it - s.x.begin()) - 1;
        }
        PixelColumn col;
        // Clamping keeps the int conversion in range for x far outside the window.
        col.px = static_cast<int>(std::clamp(pxf, -1.0e6, 1.0e6));
        col.first_index = k;
        col.last_index = end;
        if (level > 0 && k % block == 0 && (end + 1) % block == 0 && (end + 1) / block <= blocks) {
            // A column tiled on blocks: its end values come from the blocks' ends.
            col.first = ohlc ? e.open.FirstOf(s.open, level, k / block)
                             : e.y.FirstOf(s.y, level, k / block);
            // first comes from open for candles and bars, else from y; last is always y at end.
            col.last = e.y.LastOf(s.y, level, end / block);
        } else {
            col.first = ohlc ? s.open[k] : s.y[k];
            col.last = s.y[end];
        }
        const RangeExtremes::Result m = extremes(k, end);
        col.min = m.min;
        col.max = m.max;
        out.push_back(col);
        // The next column starts right after end, so each visible point falls in exactly one
        // column.
        k = end + 1;
    }
    return out;
}

} // namespace velq
