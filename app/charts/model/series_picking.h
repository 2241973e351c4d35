#pragma once
// Which series lies under the pointer: pixel distances from the pointer to the shapes the
// renderer draws (line segments, candle bodies, edges and wicks, point-and-figure columns),
// looking only at the points within the tolerance left and right of the pointer. No Qt.
#include "charts/model/chart_model.h"

namespace velq {

struct PixelPoint {
    double x = 0, y = 0;
};

// Distance to the segment a-b: to the foot of the perpendicular when it falls within the
// segment, else to the nearer end.
double DistanceToSegment(PixelPoint p, PixelPoint a, PixelPoint b);

// A candle as drawn: centre column, half its width, and the pixel rows of its prices.
struct CandleShape {
    double x = 0, half_width = 0;
    double open = 0, high = 0, low = 0, close = 0;
};
// 0 inside the body, else the smallest distance to its two horizontal edges, its two
// vertical edges and the wick; segments whose first end is not at positive coordinates
// are not measured (-1 when none was).
double CandleDistance(PixelPoint p, const CandleShape& c);

// Distance from p to the drawn shape of series i, -1 when nothing of it is near enough to
// be measured (hidden, empty, or no point within the tolerance).
double SeriesDistance(const ChartModel& m, int i, PixelPoint p, double tolerance);

// The series nearest p when its distance is below the tolerance, else -1. Series are
// tried in order and the search stops at a distance of 0.
int PickSeries(const ChartModel& m, PixelPoint p, double tolerance);

} // namespace velq
