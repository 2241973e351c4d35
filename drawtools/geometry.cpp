/*
 * Maps axis values to canvas pixels and back, builds straight lines through two points, extends
 * and clips them to the visible ranges, measures how far the cursor is from a segment or an arc,
 * shifts a line parallel through the cursor and splits a half circle into its visible angle
 * pieces. A Point carries an axis value v beside its x, while Pixel and PixelRect are canvas
 * coordinates whose rows grow downwards. Non-finite inputs fall back to defaults instead of
 * spreading NaN, and pixel results are clamped so the int conversion stays defined.
 */
#include "drawtools/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velq::draw {
namespace {

// Beyond this a pixel lies far off any canvas; clamping keeps the int conversion defined.
constexpr double kPixelLimit = 1.0e7;

bool Near(double a, double b) {
    return std::fabs(a - b) < kEpsilon;
}

double Finite(double v, double fallback) {
    return std::isfinite(v) ? v : fallback;
}

// Liang-Barsky: cuts the segment p0-p1 to the rectangle; false when nothing is left.
bool ClipSegment(Point& p0, Point& p1, Range xr, Range yr) {
    const double dx = p1.x - p0.x;
    const double dv = p1.v - p0.v;
    double t0 = 0, t1 = 1;
    // Each pair is one edge: left, right, bottom, top. A zero p means the segment runs parallel to
    // that edge and is dropped only if it lies outside it; a negative p enters, raising t0, and a
    // positive p leaves, lowering t1. For x from 0 to 10 against [2, 8], r is 0.2 and then 0.8, so
    // x becomes 2 to 8.
    const double p[4] = {-dx, dx, -dv, dv};
    const double q[4] = {p0.x - xr.lo, xr.hi - p0.x, p0.v - yr.lo, yr.hi - p0.v};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        if (t0 > t1)
            return false;
    }
    // Both ends are computed from the unchanged p0 before either is assigned; writing p0 first
    // would shift b.
    const Point a{p0.x + t0 * dx, p0.v + t0 * dv};
    const Point b{p0.x + t1 * dx, p0.v + t1 * dv};
    p0 = a;
    p1 = b;
    return true;
}

} // namespace

AxisMap AxisMap::From(const VelqAxisView& view) {
    AxisMap m;
    // A missing max becomes min + 1, so this fallback never makes the value span zero; a missing
    // max_px becomes min_px, a zero pixel span that ToValue answers with min.
    m.min = Finite(view.minimum, 0);
    m.max = Finite(view.maximum, m.min + 1);
    m.min_px = Finite(view.minimum_pixel, 0);
    m.max_px = Finite(view.maximum_pixel, m.min_px);
    m.max_offset = Finite(view.maximum_offset, 0);
    return m;
}

double AxisMap::ToPixel(double value) const {
    const double span = max - min;
    // The negated comparison also catches a NaN span.
    if (!std::isfinite(value) || !(std::fabs(span) > 0))
        return min_px;
    // Works for either pixel direction: with values 0 to 100 over pixels 500 down to 0, value 20
    // maps to 500 + 20 * -500 / 100 = 400.
    const double px = min_px + (value - min) * (max_px - min_px) / span;
    return std::isfinite(px) ? std::clamp(px, -kPixelLimit, kPixelLimit) : min_px;
}

double AxisMap::ToValue(double pixel) const {
    const double span = max_px - min_px;
    if (!std::isfinite(pixel) || !(std::fabs(span) > 0))
        return min;
    return min + (pixel - min_px) * (max - min) / span;
}

std::int32_t AxisMap::ToPixelInt(double value) const {
    return PixelInt(ToPixel(value));
}

std::int32_t PixelInt(double pixel) {
    // NaN and infinities give 0; other values are clamped to ±kPixelLimit before rounding, well
    // inside the int32 range.
    if (!std::isfinite(pixel))
        return 0;
    return static_cast<std::int32_t>(std::lround(std::clamp(pixel, -kPixelLimit, kPixelLimit)));
}

double Line::XAt(double v) const {
    if (vertical)
        return x;
    if (std::fabs(slope) < kEpsilon)
        return -intercept; // as the stored form of a vertical line reads
    return (v - intercept) / slope;
}

Line LineThrough(Point a, Point b) {
    Line l;
    const double dx = b.x - a.x;
    // A vertical line also gets slope 0 and intercept -x, its stored form; LineFromStored brings
    // that back as a flat, non-vertical line whose XAt still answers x through -intercept.
    if (std::fabs(dx) < kEpsilon) {
        l.vertical = true;
        l.x = b.x;
        l.slope = 0;
        l.intercept = -b.x;
        return l;
    }
    l.slope = (b.v - a.v) / dx;
    // Through (0, 1) and (2, 5): slope 2, intercept 5 - 2 * 2 = 1.
    l.intercept = b.v - l.slope * b.x;
    return l;
}

Line LineFromStored(double slope, double intercept) {
    Line l;
    l.slope = Finite(slope, 0);
    l.intercept = Finite(intercept, 0);
    return l;
}

std::pair<Point, Point> Ordered(Point p0, Point p1) {
    // Equal x puts p1 first.
    if (p1.x <= p0.x)
        return {p1, p0};
    return {p0, p1};
}

std::optional<std::pair<Point, Point>> Extend(std::int32_t visual, Point left, Point right,
                                              const Line& line, Range xr, Range yr) {
    // Two ends at the same point give no line at all.
    if (Near(left.x, right.x) && Near(left.v, right.v))
        return std::nullopt;
    // Vertical case: nothing when x is off the visible range; rays and full lines run the whole
    // value range, top end first; a segment keeps only the overlap of its own values with yr, and
    // nothing if there is none.
    if (line.vertical || Near(left.x, right.x)) {
        const double x = line.vertical ? line.x : left.x;
        if (x < xr.lo || x > xr.hi)
            return std::nullopt;
        if (visual != kSegment)
            return std::make_pair(Point{x, yr.hi}, Point{x, yr.lo});
        const double hi = std::min(std::max(left.v, right.v), yr.hi);
        const double lo = std::max(std::min(left.v, right.v), yr.lo);
        if (hi < lo)
            return std::nullopt;
        return std::make_pair(Point{x, hi}, Point{x, lo});
    }
    // Ends that run on are taken to the visible range first, then the whole is clipped.
    if ((visual == kRayLeft || visual == kFullLine) && left.x > xr.lo)
        left = Point{xr.lo, line.ValueAt(xr.lo)};
    if ((visual == kRayRight || visual == kFullLine) && right.x < xr.hi)
        right = Point{xr.hi, line.ValueAt(xr.hi)};
    if (!ClipSegment(left, right, xr, yr))
        return std::nullopt;
    return std::make_pair(left, right);
}

double SegmentDistance(Pixel p, Pixel a, Pixel b) {
    const double abx = double(b.x) - a.x, aby = double(b.y) - a.y;
    const double l2 = abx * abx + aby * aby;
    // A zero-length segment answers -1 instead of a distance.
    if (l2 == 0)
        return -1;
    const double apx = double(p.x) - a.x, apy = double(p.y) - a.y;
    // t is where p projects onto a-b: inside [0, 1] the perpendicular distance counts, otherwise
    // the nearer end. With a (0,0) and b (10,0), p (5,3) gives 3 and p (13,4) gives 5.
    const double t = (apx * abx + apy * aby) / l2;
    if (t >= 0 && t <= 1) {
        const double cx = a.x + t * abx - p.x, cy = a.y + t * aby - p.y;
        return std::round(std::hypot(cx, cy));
    }
    const double pa = std::hypot(apx, apy);
    const double pb = std::hypot(double(p.x) - b.x, double(p.y) - b.y);
    return std::round(std::min(pa, pb));
}

Shifted ShiftThrough(Point r0, Point r1, const Line& reference, double vx, double vy) {
    Shifted s;
    if (reference.vertical) {
        // Sideways: the same vertical extent at the cursor's x.
        s.p0 = Point{vx, r0.v};
        s.p1 = Point{vx, r1.v};
        s.line = LineThrough(s.p0, s.p1);
        return s;
    }
    const double m = reference.slope;
    if (std::fabs(m) < kEpsilon) {
        // Flat: the same span of x, moved up or down onto the cursor.
        s.p0 = Point{r0.x, vy};
        s.p1 = Point{r1.x, vy};
        s.line.slope = 0;
        s.line.intercept = vy;
        return s;
    }
    s.line.slope = m;
    s.line.intercept = vy - m * vx;
    const double hi = std::max(r0.v, r1.v);
    // f is the midpoint of the two reference values and g is the cursor's distance from it. Both
    // ends move by g, down when the cursor is below the midpoint and up otherwise, then take their
    // x from the new line. With values 10 and 20 and vy 12: f is 15, g is 3, and the new values
    // are 7 and 17.
    const double f = hi - std::fabs(r0.v - r1.v) / 2;
    const double g = std::fabs(f - vy);
    const double v0 = vy < f ? r0.v - g : r0.v + g;
    const double v1 = vy < f ? r1.v - g : r1.v + g;
    s.p0 = Point{(v0 - s.line.intercept) / m, v0};
    s.p1 = Point{(v1 - s.line.intercept) / m, v1};
    return s;
}

std::vector<ArcPiece> ClipHalfCircle(double cx, double cy, double radius, bool upper,
                                     const PixelRect& clip) {
    std::vector<ArcPiece> pieces;
    if (!(radius > 0) || !std::isfinite(cx) || !std::isfinite(cy))
        return pieces;
    const double pi = std::numbers::pi;
    // Angles run counterclockwise with rows flipped, so a point at angle a is (cx + r cos a, cy -
    // r sin a); the upper half spans 0 to pi and the lower half pi to 2 pi.
    const double a0 = upper ? 0 : pi, a1 = upper ? pi : 2 * pi;
    std::vector<double> cuts{a0, a1};
    auto add = [&](double a) {
        while (a < 0)
            a += 2 * pi;
        while (a >= 2 * pi)
            a -= 2 * pi;
        if (a > a0 && a < a1)
            cuts.push_back(a);
        // Angle 0 is the lower half's closing angle 2 pi; pushing 2 pi duplicates a1, and the
        // zero-width piece this makes is skipped below.
        if (!upper && a == 0)
            cuts.push_back(2 * pi);
    };
    for (double ex : {clip.left, clip.right}) {
        const double c = (ex - cx) / radius;
        if (c >= -1 && c <= 1) {
            add(std::acos(c));
            add(-std::acos(c));
        }
    }
    for (double ey : {clip.top, clip.bottom}) {
        const double s = (cy - ey) / radius; // canvas rows grow downwards
        if (s >= -1 && s <= 1) {
            add(std::asin(s));
            add(pi - std::asin(s));
        }
    }
    // Between consecutive cuts the arc crosses no edge line, so it is wholly inside or wholly
    // outside and its middle angle decides; adjacent visible pieces are merged.
    std::sort(cuts.begin(), cuts.end());
    const double slack = 0.5; // half a pixel: an arc touching an edge stays visible
    const PixelRect loose{clip.left - slack, clip.top - slack, clip.right + slack,
                          clip.bottom + slack};
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const double from = cuts[i], to = cuts[i + 1];
        if (to - from < 1e-9)
            continue;
        const double mid = (from + to) / 2;
        if (!loose.Contains(cx + radius * std::cos(mid), cy - radius * std::sin(mid)))
            continue;
        if (!pieces.empty() && std::fabs(pieces.back().to - from) < 1e-9)
            pieces.back().to = to;
        else
            pieces.push_back(ArcPiece{from, to});
    }
    return pieces;
}

std::int32_t ArcRadius(Pixel a, Pixel b, double ratio) {
    const double d = std::hypot(double(a.x) - b.x, double(a.y) - b.y);
    // The ratio is a percent of the a-b distance: a (0,0), b (30,40) and ratio 50 give 50 * 50 /
    // 100 = 25.
    return PixelInt(d * ratio / 100);
}

double ArcDistance(Pixel p, Pixel a, Pixel b) {
    const double d = std::hypot(double(a.x) - b.x, double(a.y) - b.y);
    // The arcs are centred on b; the answer is the smallest gap between the cursor's distance from
    // b and any ratio's radius, unrounded, and -1 if kArcRatios is empty.
    const double v = std::hypot(double(p.x) - b.x, double(p.y) - b.y);
    double best = -1;
    for (double ratio : kArcRatios) {
        const double dist = std::fabs(v - d * ratio / 100);
        if (best < 0 || dist < best)
            best = dist;
    }
    return best;
}

} // namespace velq::draw
