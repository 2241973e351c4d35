/*
 * Measures pixel distances from the pointer to what each series draws and picks the nearest
 * series. PickSeries calls SeriesDistance for each series in turn. SeriesDistance rejects hidden
 * or malformed series and pointers outside the series' pane, narrows the points to those whose x
 * lies within the tolerance of the pointer, and then measures candles with CandleDistance, bars
 * and line segments with DistanceToSegment, and point-and-figure columns through the series' own
 * distance function. Throughout, -1 means nothing was measured, and KeepBest folds each candidate
 * into the smallest distance found so far.
 */
#include "charts/model/series_picking.h"

#include "charts/model/point_figure_series.h"
#include "charts/studies/study_series.h"

#include <algorithm>
#include <cmath>

namespace velq {
namespace {

// Only points whose two pixel coordinates are both above zero are measured; every caller here
// skips the others.
bool Positive(PixelPoint a) {
    return a.x > 0 && a.y > 0;
}

// Keeps the smaller of two distances where -1 means "not measured".
void KeepBest(double& best, double d) {
    // Example: best -1 and d 5 gives 5; then d -1 leaves 5; then d 2 gives 2.
    if (d >= 0 && (best < 0 || d < best))
        best = d;
}

// box is the pixel height of one box on the series' axis and unit the pixel width of one column on
// the second horizontal axis. Both feed the series' symbol size, which is passed with the two
// pixel mappings to its own distance function. A series with no columns gives -1.
double PointFigureDistance(const ChartModel& m, int i, PixelPoint p) {
    const ChartSeries& s = m.Series(i);
    const TMyPointFigureSeries pf(*s.source);
    if (pf.ColumnCount() == 0)
        return -1;
    const double box = m.ValueToPixel(s.axis, pf.BoxSize()) - m.ValueToPixel(s.axis, 0);
    const double unit = m.SecondXToPixel(1) - m.SecondXToPixel(0);
    const auto sym = TMyPointFigureSeries::SymbolSize(box, unit);
    return pf.Distance(
        p.x, p.y, sym, [&](double n) { return m.SecondXToPixel(n); },
        [&](double v) { return m.ValueToPixel(s.axis, v); });
}

} // namespace

// t is the position of the perpendicular's foot along a-b: 0 at a, 1 at b. Example a = (0,0), b =
// (10,0): p = (5,3) gives t = 0.5 and distance 3, while p = (12,0) gives t = 1.2 and so the nearer
// end, 2. A zero-length segment skips the projection and gives the distance to a.
double DistanceToSegment(PixelPoint p, PixelPoint a, PixelPoint b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    if (len2 > 0) {
        const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
        if (t >= 0 && t <= 1)
            return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
    }
    return std::min(std::hypot(p.x - a.x, p.y - a.y), std::hypot(p.x - b.x, p.y - b.y));
}

double CandleDistance(PixelPoint p, const CandleShape& c) {
    const double left = c.x - c.half_width, right = c.x + c.half_width;
    // top is the smaller pixel row of open and close, so the inside test holds whichever of the
    // two is drawn higher.
    const double top = std::min(c.open, c.close), bottom = std::max(c.open, c.close);
    if (p.x >= left && p.x <= right && p.y >= top && p.y <= bottom)
        return 0;
    const PixelPoint segments[5][2] = {
        {{left, c.open}, {right, c.open}},   // body edge at the open
        {{left, c.close}, {right, c.close}}, // body edge at the close
        {{left, c.open}, {left, c.close}},   // left side
        {{right, c.open}, {right, c.close}}, // right side
        {{c.x, c.high}, {c.x, c.low}},       // wick
    };
    double best = -1;
    for (const auto& seg : segments)
        if (Positive(seg[0]))
            KeepBest(best, DistanceToSegment(p, seg[0], seg[1]));
    return best;
}

double SeriesDistance(const ChartModel& m, int i, PixelPoint p, double tolerance) {
    const ChartSeries& s = m.Series(i);
    // Series that are hidden, have no source, or name an axis outside the model's axes are not
    // measured.
    if (!s.visible || s.source == nullptr || s.axis < 0 ||
        static_cast<std::size_t>(s.axis) >= m.AxisCount())
        return -1;
    // Series are clipped to their pane: nothing of them is drawn elsewhere.
    if (p.y < m.AxisTop(s.axis) || p.y > m.AxisBottom(s.axis))
        return -1;
    const HostSeries& src = *s.source;
    // Point-and-figure series are measured before the x and y columns are checked.
    if (s.kind == SeriesKind::PointFigure)
        return PointFigureDistance(m, i, p);
    if (src.x.empty() || src.y.size() != src.x.size())
        return -1;
    const bool own_x = ChartModel::OwnXAxis(s.kind);
    // The tolerance window becomes values on the horizontal axis the series uses, and min/max
    // orders them before the index lookup, so a reversed mapping also works. Series on the second
    // axis skip the window and take all their points.
    const double a = own_x ? m.PixelToSecondX(p.x - tolerance) : m.PixelToX(p.x - tolerance);
    const double b = own_x ? m.PixelToSecondX(p.x + tolerance) : m.PixelToX(p.x + tolerance);
    // x is known to be non-empty here, so size() - 1 does not wrap.
    const IndexRange r = own_x ? IndexRange{0, src.x.size() - 1}
                               : VisibleIndexes(src.x, std::min(a, b), std::max(a, b));
    if (r.Empty())
        return -1;
    auto at = [&](std::size_t k, double v) {
        return PixelPoint{m.SeriesXToPixel(i, src.x[k]), m.ValueToPixel(s.axis, v)};
    };
    double best = -1;
    // Candles and bars count as OHLC only when open, high and low match x in size; otherwise they
    // fall through to the line measure below.
    const bool ohlc = (s.kind == SeriesKind::Candle || s.kind == SeriesKind::OhlcBar) &&
                      src.open.size() == src.x.size() && src.high.size() == src.x.size() &&
                      src.low.size() == src.x.size();
    if (ohlc) {
        const IndexRange vis = m.Visible(i);
        const long long n = vis.Empty() ? 0 : static_cast<long long>(vis.last - vis.first + 1);
        // The half width comes from the plot width and the visible bar count; when CandleWidth
        // gives nothing, the width is 3 pixels and the half width 1.5.
        const double half = CandleWidth(m.Plot().width, n).value_or(3) / 2.0;
        for (std::size_t k = r.first; k <= r.last; ++k) {
            CandleShape c;
            c.x = m.XToPixel(src.x[k]);
            c.half_width = half;
            c.open = m.ValueToPixel(s.axis, src.open[k]);
            c.close = m.ValueToPixel(s.axis, src.y[k]);
            c.high = m.ValueToPixel(s.axis, src.high[k]);
            c.low = m.ValueToPixel(s.axis, src.low[k]);
            KeepBest(best, CandleDistance(p, c));
            // A distance of 0 cannot be beaten, so the scan stops.
            if (best == 0)
                break;
        }
        return best;
    }
    if (s.kind == SeriesKind::Histogram || s.kind == SeriesKind::HorizBar) {
        // Bars from the origin: a vertical segment each (a horizontal one for side bars).
        for (std::size_t k = r.first; k <= r.last; ++k) {
            const PixelPoint tip = at(k, src.y[k]);
            // A histogram bar is measured from its tip down to the origin's row in the same
            // column; a side bar from its tip to the pixel of 0 on the second axis, in the same
            // row.
            const PixelPoint base = s.kind == SeriesKind::Histogram
                                        ? PixelPoint{tip.x, m.ValueToPixel(s.axis, s.origin)}
                                        : PixelPoint{m.SecondXToPixel(0), tip.y};
            if (Positive(tip))
                KeepBest(best, DistanceToSegment(p, tip, base));
        }
        return best;
    }
    // Lines and area tops: from each point back to the one before it.
    for (std::size_t k = r.first + 1; k <= r.last; ++k) {
        const PixelPoint here = at(k, src.y[k]);
        if (Positive(here))
            KeepBest(best, DistanceToSegment(p, here, at(k - 1, src.y[k - 1])));
        if (best == 0)
            break;
    }
    // One point alone is measured as a plain distance to that point.
    if (r.first == r.last) {
        const PixelPoint only = at(r.first, src.y[r.first]);
        if (Positive(only))
            KeepBest(best, std::hypot(p.x - only.x, p.y - only.y));
    }
    return best;
}

int PickSeries(const ChartModel& m, PixelPoint p, double tolerance) {
    int winner = -1;
    double best = -1;
    // The loop stops once some series measured 0, and the strict < keeps the earlier series when
    // two distances are equal.
    for (std::size_t i = 0; i < m.SeriesCount() && best != 0; ++i) {
        const double d = SeriesDistance(m, static_cast<int>(i), p, tolerance);
        if (d >= 0 && (best < 0 || d < best)) {
            best = d;
            winner = static_cast<int>(i);
        }
    }
    // The distance must be strictly below the tolerance: with tolerance 5, a distance of exactly 5
    // gives -1.
    return winner >= 0 && best < tolerance ? winner : -1;
}

} // namespace velq
