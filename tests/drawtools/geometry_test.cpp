// The drawing tools' plane geometry on its own: lines, extension and clipping per display
// mode, hit distances, parallels and the Fibonacci arcs.
#include "drawtools/geometry.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>

namespace velq::draw {
namespace {

constexpr Range kX{0, 100};
constexpr Range kY{0, 50};

TEST(DrawGeometry, LineThroughTwoPointsAndTheVerticalFlag) {
    const Line l = LineThrough({10, 10}, {20, 20});
    EXPECT_FALSE(l.vertical);
    EXPECT_DOUBLE_EQ(l.slope, 1);
    EXPECT_DOUBLE_EQ(l.intercept, 0);
    // Vertical: kept as slope 0 and intercept -x (the stored form), but flagged, so it is
    // never mistaken for a horizontal line at -x.
    const Line v = LineThrough({30, 10}, {30, 40});
    EXPECT_TRUE(v.vertical);
    EXPECT_DOUBLE_EQ(v.slope, 0);
    EXPECT_DOUBLE_EQ(v.intercept, -30);
    EXPECT_DOUBLE_EQ(v.x, 30);
    // Stored coefficients that are not numbers read as a flat line at 0.
    const Line bad = LineFromStored(std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ(bad.slope, 0);
    EXPECT_DOUBLE_EQ(bad.intercept, 0);
}

TEST(DrawGeometry, ExtendPerDisplayMode) {
    struct Case {
        const char* what;
        std::int32_t visual;
        Point left, right;
        bool visible;
        Point a, b;
    };
    // Rising line v = x / 2 through (20, 10) and (40, 20); visible window 0..100 x 0..50.
    const Case cases[] = {
        {"segment stops at its points", kSegment, {20, 10}, {40, 20}, true, {20, 10}, {40, 20}},
        {"ray right reaches the right edge", kRayRight, {20, 10}, {40, 20}, true, {20, 10},
         {100, 50}},
        {"ray left reaches the left edge", kRayLeft, {20, 10}, {40, 20}, true, {0, 0}, {40, 20}},
        {"full line spans the pane", kFullLine, {20, 10}, {40, 20}, true, {0, 0}, {100, 50}},
        {"segment right of the window", kSegment, {120, 60}, {140, 70}, false, {}, {}},
        {"ray left of a point beyond the window comes back in", kRayLeft, {120, 60},
         {140, 70}, true, {0, 0}, {100, 50}},
        {"segment partly above is cut at the top", kSegment, {80, 40}, {120, 60}, true,
         {80, 40}, {100, 50}},
        {"coincident points draw nothing", kFullLine, {20, 10}, {20, 10}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Line line = LineThrough(c.left, c.right);
        const auto ends = Extend(c.visual, c.left, c.right, line, kX, kY);
        ASSERT_EQ(ends.has_value(), c.visible);
        if (!ends)
            continue;
        EXPECT_NEAR(ends->first.x, c.a.x, 1e-9);
        EXPECT_NEAR(ends->first.v, c.a.v, 1e-9);
        EXPECT_NEAR(ends->second.x, c.b.x, 1e-9);
        EXPECT_NEAR(ends->second.v, c.b.v, 1e-9);
    }
}

TEST(DrawGeometry, VerticalLineSpansThePaneOrStaysASegment) {
    const Point p0{30, 10}, p1{30, 20};
    const Line v = LineThrough(p0, p1);
    const auto full = Extend(kFullLine, p0, p1, v, kX, kY);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->first.x, 30);
    EXPECT_EQ(full->first.v, 50); // the left end takes the top
    EXPECT_EQ(full->second.v, 0);
    const auto seg = Extend(kSegment, p0, p1, v, kX, kY);
    ASSERT_TRUE(seg);
    EXPECT_EQ(seg->first.v, 20);
    EXPECT_EQ(seg->second.v, 10);
    EXPECT_FALSE(Extend(kFullLine, Point{130, 10}, Point{130, 20}, LineThrough({130, 10}, {130, 20}),
                        kX, kY));
}

TEST(DrawGeometry, SegmentDistanceInWholePixels) {
    const Pixel a{0, 0}, b{100, 0};
    EXPECT_EQ(SegmentDistance({50, 7}, a, b), 7);    // beside the middle
    EXPECT_EQ(SegmentDistance({50, 0}, a, b), 0);    // on it
    EXPECT_EQ(SegmentDistance({-3, 4}, a, b), 5);    // past an end: distance to the end
    EXPECT_EQ(SegmentDistance({103, -4}, a, b), 5);
    EXPECT_EQ(SegmentDistance({5, 5}, a, a), -1);    // no length, no hit
    EXPECT_EQ(SegmentDistance({10, 10}, {0, 0}, {20, 20}), 0);
}

TEST(DrawGeometry, ShiftThroughKeepsSlopeAndMovesTheExtent) {
    // Rising line through (d0, 10) and (d1, 20); the cursor at value 30 above its middle.
    const Point r0{100, 10}, r1{110, 20};
    const Line ref = LineThrough(r0, r1);
    const Shifted s = ShiftThrough(r0, r1, ref, 105, 30);
    EXPECT_DOUBLE_EQ(s.p0.v, 25);
    EXPECT_DOUBLE_EQ(s.p1.v, 35);
    EXPECT_DOUBLE_EQ(s.line.slope, ref.slope);
    EXPECT_NEAR(s.line.ValueAt(105), 30, 1e-9); // through the cursor
    EXPECT_NEAR(s.line.ValueAt(s.p0.x), 25, 1e-9);
    // Below the middle the extent moves down.
    const Shifted below = ShiftThrough(r0, r1, ref, 105, 5);
    EXPECT_DOUBLE_EQ(below.p0.v, 0);
    EXPECT_DOUBLE_EQ(below.p1.v, 10);

    // A flat line moves up onto the cursor with the same span of x.
    const Point f0{100, 10}, f1{110, 10};
    const Shifted flat = ShiftThrough(f0, f1, LineThrough(f0, f1), 300, 17);
    EXPECT_EQ(flat.p0.x, 100);
    EXPECT_EQ(flat.p1.x, 110);
    EXPECT_EQ(flat.p0.v, 17);
    EXPECT_EQ(flat.p1.v, 17);
    EXPECT_TRUE(std::isfinite(flat.line.intercept));
    // A vertical line moves sideways to the cursor.
    const Point v0{100, 10}, v1{100, 20};
    const Shifted side = ShiftThrough(v0, v1, LineThrough(v0, v1), 120, 99);
    EXPECT_EQ(side.p0.x, 120);
    EXPECT_EQ(side.p1.x, 120);
    EXPECT_EQ(side.p0.v, 10);
    EXPECT_EQ(side.p1.v, 20);
    EXPECT_TRUE(side.line.vertical);
}

TEST(DrawGeometry, FibonacciArcsRadiiAndDistances) {
    const Pixel a{100, 0}, b{100, 100}; // A straight above B, 100 pixels
    EXPECT_EQ(ArcRadius(a, b, 38.2), 38);
    EXPECT_EQ(ArcRadius(a, b, 50), 50);
    EXPECT_EQ(ArcRadius(a, b, 61.2), 61);
    EXPECT_DOUBLE_EQ(ArcDistance({100, 50}, a, b), 0);   // on the 50 % arc
    EXPECT_NEAR(ArcDistance({140, 100}, a, b), 1.8, 1e-9); // 40 px out: nearest is 38.2
    EXPECT_NEAR(ArcDistance({100, 100 - 56}, a, b), 5.2, 1e-9);
}

TEST(DrawGeometry, HalfCircleClippedToThePlot) {
    const double pi = std::numbers::pi;
    // Wholly inside: the upper half in one piece.
    auto pieces = ClipHalfCircle(100, 100, 20, true, PixelRect{0, 0, 300, 300});
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_NEAR(pieces[0].from, 0, 1e-9);
    EXPECT_NEAR(pieces[0].to, pi, 1e-9);
    // The lower half of the same circle.
    pieces = ClipHalfCircle(100, 100, 20, false, PixelRect{0, 0, 300, 300});
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_NEAR(pieces[0].from, pi, 1e-9);
    EXPECT_NEAR(pieces[0].to, 2 * pi, 1e-9);
    // The top cut off at row 90: two pieces, each from the side up to the cut.
    pieces = ClipHalfCircle(100, 100, 20, true, PixelRect{0, 90, 300, 300});
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_NEAR(pieces[0].from, 0, 1e-9);
    EXPECT_NEAR(pieces[0].to, std::asin(0.5), 1e-9);
    EXPECT_NEAR(pieces[1].from, pi - std::asin(0.5), 1e-9);
    EXPECT_NEAR(pieces[1].to, pi, 1e-9);
    // Wholly outside.
    EXPECT_TRUE(ClipHalfCircle(500, 500, 20, true, PixelRect{0, 0, 300, 300}).empty());
    EXPECT_TRUE(ClipHalfCircle(100, 100, 0, true, PixelRect{0, 0, 300, 300}).empty());
}

TEST(DrawGeometry, PixelsNeverComeFromNonFiniteValues) {
    AxisMap m{0, 100, 500, 0, 0};
    EXPECT_EQ(m.ToPixelInt(50), 250);
    EXPECT_EQ(m.ToPixelInt(std::numeric_limits<double>::quiet_NaN()), 500);
    EXPECT_EQ(m.ToPixelInt(1e300), -10000000); // clamped, not undefined
    EXPECT_EQ(PixelInt(std::numeric_limits<double>::infinity()), 0);
    AxisMap flat{5, 5, 100, 0, 0};
    EXPECT_EQ(flat.ToPixelInt(5), 100);
    EXPECT_DOUBLE_EQ(m.ToValue(250), 50);
}

} // namespace
} // namespace velq::draw
