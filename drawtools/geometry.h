#pragma once
// Plane geometry of the drawing tools, in display coordinates (x: a date or a point
// number, v: a value) and in canvas pixels. Pure functions: no host, no state.
#include "plugin-contract/velq_study_abi.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace velq::draw {

// Differences below this count as none (dates, values and slopes alike).
inline constexpr double kEpsilon = 0.000001;

// Values <-> pixels along one axis. Non-finite or degenerate input maps to the minimum's
// pixel rather than to NaN.
struct AxisMap {
    double min = 0, max = 1;
    double min_px = 0, max_px = 1;
    double max_offset = 0;

    static AxisMap From(const VelqAxisView& view);
    double ToPixel(double value) const;
    double ToValue(double pixel) const;
    // The pixel as a whole canvas coordinate, clamped so that it always fits an int.
    std::int32_t ToPixelInt(double value) const;
    bool Contains(double value) const { return value >= min && value <= max; }
};

// Rounds a pixel coordinate to an int without ever converting a NaN or an infinity.
std::int32_t PixelInt(double pixel);

struct Point {
    double x = -1; // display x
    double v = -1; // value
};

// value = slope * x + intercept; a vertical line keeps its x in `x` (and, as stored in
// chart files, slope 0 and intercept -x).
struct Line {
    double slope = 0;
    double intercept = 0;
    bool vertical = false;
    double x = 0;

    double ValueAt(double at) const { return slope * at + intercept; }
    // The x where the line takes value v (the line's own x when it is vertical or flat).
    double XAt(double v) const;
};

Line LineThrough(Point a, Point b);
// A line as read back from "AngCoeff"/"CoeffValue": non-finite values become 0.
Line LineFromStored(double slope, double intercept);

enum Visual : std::int32_t { kSegment = 0, kRayRight = 1, kRayLeft = 2, kFullLine = 3 };

struct Range {
    double lo = 0, hi = 1;
};

// The visible part of the line through `left` and `right` (left.x <= right.x) extended
// as `visual` says, clipped to xr x yr. nullopt when the two points coincide or nothing
// of it is visible. A vertical line extended any way spans the whole value range.
std::optional<std::pair<Point, Point>> Extend(std::int32_t visual, Point left, Point right,
                                              const Line& line, Range xr, Range yr);

// The two points ordered by display x (the second point is "left" when its x is not
// greater).
std::pair<Point, Point> Ordered(Point p0, Point p1);

struct Pixel {
    std::int32_t x = 0, y = 0;
};

// Distance in whole pixels from p to the segment ab; -1 when a and b coincide.
double SegmentDistance(Pixel p, Pixel a, Pixel b);

// A parallel through the cursor (vx, vy) of the line through r0, r1: the reference's
// vertical extent moved to the cursor's side by the cursor's distance from its middle.
// A flat reference moves up or down onto the cursor, a vertical one sideways.
struct Shifted {
    Point p0, p1;
    Line line;
};
Shifted ShiftThrough(Point r0, Point r1, const Line& reference, double vx, double vy);

// The three ratios of the arcs, in percent.
inline constexpr std::array<double, 3> kArcRatios{38.2, 50.0, 61.2};

// One visible piece of an arc: from angle `from` counter-clockwise to `to` (radians,
// 0 = right of the centre, pi/2 = straight up on the canvas).
struct ArcPiece {
    double from = 0, to = 0;
};

struct PixelRect {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool Contains(double x, double y) const {
        return x >= left && x <= right && y >= top && y <= bottom;
    }
};

// The half circle of `radius` around `centre` (upper: the half above it on the canvas,
// else the lower half), cut to what lies inside `clip`.
std::vector<ArcPiece> ClipHalfCircle(double cx, double cy, double radius, bool upper,
                                     const PixelRect& clip);

// Distance from p to the nearest of the three arcs around b whose base length is the
// pixel distance from a to b.
double ArcDistance(Pixel p, Pixel a, Pixel b);
// Radius of the arc of `ratio` percent for the pixel distance from a to b.
std::int32_t ArcRadius(Pixel a, Pixel b, double ratio);

} // namespace velq::draw
