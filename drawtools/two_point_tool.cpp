/*
 * Runs the trend line, its parallel and the Fibonacci arc on one shared TwoPointState. Anchors
 * come from the parameters (InitTwoPoint, then ResetTwoPoint through Reload) or from clicks
 * (MouseDownTrend and MouseUpTrend through ValuesAt and AddPoint). Each anchor keeps a date, a
 * point number and a display x; ComputeDisplay picks the display x for the axis kind, and
 * ComputeLine derives the line from the two display points. points_set drives the phase: 0 and 1
 * while placing, with DrawModifyTrend previewing the moving anchor, and 2 once complete, when
 * DrawTwoPoint paints. Paint chooses the trend or arc painter by painter, and DistTrend and
 * DistArc give pixel distances for hit-testing.
 */
#include "drawtools/two_point_tool.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace velq::draw {
namespace {

constexpr const char* kLink = "Collegamento";
// Index k of these names matches anchor k: 0 is the start anchor, 1 the end anchor.
constexpr const char* kDateParam[2] = {"DataStart", "DataEnd"};
constexpr const char* kValueParam[2] = {"ValueStart", "ValueEnd"};

bool Near(double a, double b) {
    return std::fabs(a - b) < kEpsilon;
}

// A stored number that is not finite reads as "not set".
double StoredOrUnset(double v) {
    return std::isfinite(v) ? v : -1;
}

Range XRange(const AxisMap& m) {
    // Orders the ends so that lo <= hi, whichever of min and max is larger. It serves the value
    // axis as well as the x axis.
    return Range{std::min(m.min, m.max), std::max(m.min, m.max)};
}

Pixel PixelOf(const AxisMap& xm, const AxisMap& ym, Point p) {
    return Pixel{xm.ToPixelInt(p.x), ym.ToPixelInt(p.v)};
}

// A point ready for display: display x and value known.
bool Usable(const Anchor& a) {
    return a.display != -1 && std::isfinite(a.display) && std::isfinite(a.value);
}

// The extended visible part of the tool's own line.
std::optional<std::pair<Point, Point>> Extended(const TwoPointState& s, const AxisMap& xm,
                                                const AxisMap& ym) {
    const auto [left, right] = Ordered(s.At(0), s.At(1));
    return Extend(s.visual, left, right, s.line, XRange(xm), XRange(ym));
}

void Markers(const Host& host, const TwoPointState& s, VelqSeriesRef series, const AxisMap& xm,
             const AxisMap& ym) {
    // Markers are shown only while placing.
    if (!(s.points_set < 2 || (s.parallel && s.points_set == 0)))
        return;
    // With no point set, only anchor 0 is marked; with one point set, both anchors are.
    const int last = std::min(s.points_set, 1);
    for (int i = 0; i <= last; ++i) {
        const Anchor& a = s.point[i];
        if (!Usable(a) || !xm.Contains(a.display) || !ym.Contains(a.value))
            continue;
        const Pixel p = PixelOf(xm, ym, s.At(i));
        host.Shape(1, series, p.x, p.y, 4, 0);
        // The anchor being placed (index equal to points_set) gets 18 in this second shape, and
        // the one already set gets 14.
        host.Shape(1, series, p.x, p.y, i == s.points_set ? 18 : 14, 0);
    }
}

bool LineDrawable(const TwoPointState& s) {
    // At least one point must be set, and both anchors must have finite display and value. The
    // moving anchor gets its values from DrawModifyTrend.
    if (s.points_set < 1 || !Usable(s.point[0]) || !Usable(s.point[1]))
        return false;
    return s.points_set < 2 || s.time_is_date ||
           (s.point[0].display != -1 && s.point[1].display != -1);
}

void PaintTrend(const Host& host, const TwoPointState& s, const Views& v) {
    const AxisMap xm = AxisMap::From(*v.x), ym = AxisMap::From(*v.y);
    VelqSeriesRef series = host.Series("LINEA");
    Markers(host, s, series, xm, ym);
    if (series == nullptr || !LineDrawable(s))
        return;
    const auto ends = Extended(s, xm, ym);
    if (!ends)
        return;
    const Pixel a = PixelOf(xm, ym, ends->first), b = PixelOf(xm, ym, ends->second);
    host.Shape(0, series, a.x, a.y, b.x, b.y);
    // The description is written only on a complete line, just off the first visible end.
    if (s.points_set == 2 && s.description[0] != 0)
        host.WriteText(s.description, a.x + 3, a.y + 2);
}

// A point on the ray from the centre at `angle`, far enough out that whole pixels keep
// the direction exact.
Pixel Radial(const Pixel& c, double angle) {
    constexpr double kReach = 4096;
    // For example, with angle pi/2 the point is (c.x, c.y - 4096), which is straight up because
    // canvas y grows downward.
    return Pixel{PixelInt(c.x + kReach * std::cos(angle)), PixelInt(c.y - kReach * std::sin(angle))};
}

void PaintArc(const Host& host, const TwoPointState& s, const Views& v) {
    const AxisMap xm = AxisMap::From(*v.x), ym = AxisMap::From(*v.y);
    VelqSeriesRef series = host.Series("ARCS");
    Markers(host, s, series, xm, ym);
    if (series == nullptr || !LineDrawable(s))
        return;
    const Point pa = s.At(0), pb = s.At(1);
    // Coinciding anchors would give zero radii, so nothing but the markers is drawn.
    if (Near(pa.x, pb.x) && Near(pa.v, pb.v))
        return;
    const Pixel a = PixelOf(xm, ym, pa), b = PixelOf(xm, ym, pb);
    // While placing, the base from b to a is drawn so the user can see the length the radii come
    // from.
    if (s.points_set < 2)
        host.Shape(0, series, b.x, b.y, a.x, a.y);
    // The arcs open toward the first anchor: above the centre b when the first anchor is higher.
    const bool upper = pa.v > pb.v;
    const PixelRect clip{double(v.chart->left), double(v.chart->top), double(v.chart->right - 1),
                         double(v.chart->bottom - 1)};
    for (double ratio : kArcRatios) {
        const std::int32_t r = ArcRadius(a, b, ratio);
        for (const ArcPiece& piece : ClipHalfCircle(b.x, b.y, r, upper, clip)) {
            const Pixel from = Radial(b, piece.from), to = Radial(b, piece.to);
            // Each visible piece is drawn as the arc of the circle's bounding box between two far
            // points on the rays at its angles.
            host.Shape(5, series, b.x - r, b.y - r, b.x + r, b.y + r, from.x, from.y, to.x, to.y);
        }
    }
    if (s.points_set == 2 && s.description[0] != 0)
        host.WriteText(s.description, b.x + 3, b.y + 2);
}

void Reload(const Host& host, TwoPointState& s, bool recompute) {
    bool moved = false;
    s.points_set = 0;
    for (int k = 0; k < 2; ++k) {
        double d = StoredOrUnset(host.ParamDouble(kDateParam[k]));
        double v = StoredOrUnset(host.ParamDouble(kValueParam[k]));
        Anchor& p = s.point[k];
        // An anchor is taken again when its stored date or value differs from the state, or when
        // full is set and a date is stored. An unchanged anchor that is set is only counted.
        if (!Near(d, p.date) || !Near(v, p.value) || (s.full && d != -1)) {
            // A linked anchor is snapped by FindNearPoint, which may change d and v; an unlinked
            // one is accepted only when both values are set.
            const bool taken = s.linked ? host.FindNearPoint(s.link_name, kLink, &d, &v, true)
                                        : (d != -1 && v != -1);
            if (taken) {
                p.date = d;
                p.value = v;
                p.number = host.GetValueX(d, true);
                // The values are written back because snapping may have changed them.
                host.SetParamDouble(kDateParam[k], d);
                host.SetParamDouble(kValueParam[k], v);
                ++s.points_set;
                moved = true;
            }
        } else if (d != -1 && v != -1) {
            ++s.points_set;
        }
    }
    // An anchor that differs but is not taken is not counted, so the line is rebuilt only when
    // both anchors end up set.
    if (s.points_set == 2 && (recompute || moved)) {
        if (!moved)
            s.point[0].number = s.point[1].number = -1;
        if (ComputeDisplay(host, s, s.time_is_date))
            ComputeLine(host, s, true);
    }
}

} // namespace

TwoPointState* TwoPointOf(const Host& host) {
    if (!host.Usable())
        return nullptr;
    return StateIn<TwoPointState>(host.GetWorkArea());
}

void InitTwoPoint(const Host& host, bool full) {
    if (!host.Usable())
        return;
    void* area = host.DimWorkArea(static_cast<std::int32_t>(sizeof(TwoPointState)));
    if (area == nullptr)
        return;
    // Point numbers start at -1, and ComputeDisplay fetches them when first needed. The display x
    // starts as the date, matching time_is_date = true.
    auto* s = new (area) TwoPointState{};
    host.CopyParam(kLink, s->link_name);
    s->linked = s->link_name[0] != 0;
    host.CopyPlacement(s->placement);
    s->full = full;
    s->parallel = host.ParamBoolean("Parallel");
    for (int k = 0; k < 2; ++k) {
        const double d = StoredOrUnset(host.ParamDouble(kDateParam[k]));
        s->point[k] = Anchor{-1, d, d, StoredOrUnset(host.ParamDouble(kValueParam[k]))};
    }
    s->line = LineFromStored(host.ParamDouble("AngCoeff"), host.ParamDouble("CoeffValue"));
    s->time_is_date = true;
}

void ResetTwoPoint(const Host& host, TwoPointState& s, bool time_is_date, bool recompute,
                   Painter painter) {
    // The arc always uses kSegment; the other tools read "Visual", which the arc does not
    // register.
    s.visual = painter == Painter::kFibonacciArc ? kSegment : host.ParamInteger("Visual");
    host.CopyParam("Descr", s.description);
    s.time_is_date = time_is_date;
    s.painter = painter;
    // A tool without a placement has nothing to reload.
    if (s.placement[0] != 0)
        Reload(host, s, recompute);
}

bool ComputeDisplay(const Host& host, TwoPointState& s, bool t) {
    bool ok = true;
    // Only anchors already set get a display x; a point number is fetched from the host only when
    // it is still -1.
    for (int i = 0; i < std::min(s.points_set, 2); ++i) {
        Anchor& a = s.point[i];
        if (t) {
            a.display = a.date;
        } else {
            if (a.number == -1)
                a.number = host.GetValueX(a.date, true);
            a.display = a.number;
        }
        // One unknown display x makes the result false, but time_is_date is updated all the same.
        if (a.display == -1 || !std::isfinite(a.display))
            ok = false;
    }
    s.time_is_date = t;
    return ok;
}

void ComputeLine(const Host& host, TwoPointState& s, bool store) {
    // The line's slope and intercept are written only when store is set; previews pass false and
    // leave the parameters as they are.
    s.line = LineThrough(s.At(0), s.At(1));
    if (!store)
        return;
    host.SetParamDouble("AngCoeff", s.line.slope);
    host.SetParamDouble("CoeffValue", s.line.intercept);
}

bool ValuesAt(const Host& host, TwoPointState& s, std::int32_t x, std::int32_t y, std::uint8_t& t,
              double& vx, double& vy) {
    VelqAxisRef xa = nullptr, ya = nullptr;
    // A linked tool maps the cursor through the link series's axes and snaps it with
    // FindNearPoint. The host sets t to the axis kind.
    if (s.linked) {
        if (!host.PosValues(s.link_name, x, y, &xa, &ya, true, &t) || xa == nullptr ||
            ya == nullptr)
            return false;
        vx = AxisMap::From(*xa).ToValue(x);
        vy = AxisMap::From(*ya).ToValue(y);
        return host.FindNearPoint(s.link_name, kLink, &vx, &vy, t != 0);
    }
    if (s.placement[0] == 0)
        return false;
    // An unlinked tool uses the placement's axes and keeps the raw cursor values.
    if (!host.PosValues(s.placement, x, y, &xa, &ya, false, &t) || xa == nullptr || ya == nullptr)
        return false;
    vx = AxisMap::From(*xa).ToValue(x);
    vy = AxisMap::From(*ya).ToValue(y);
    return true;
}

void AddPoint(const Host& host, TwoPointState& s, double vx, double vy, bool t) {
    // A third point, or a value that is not finite, is ignored.
    if (s.points_set >= 2 || !std::isfinite(vx) || !std::isfinite(vy))
        return;
    // k is the count before the increment, so the first call fills anchor 0 and the second call
    // fills anchor 1.
    const int k = s.points_set++;
    Anchor& a = s.point[k];
    if (t) {
        a.date = vx;
        a.number = host.GetValueX(vx, true);
    } else {
        a.number = vx;
        a.date = host.GetValueX(vx, false);
    }
    a.value = vy;
    ComputeDisplay(host, s, t);
    host.SetParamDouble(kDateParam[k], a.date);
    host.SetParamDouble(kValueParam[k], a.value);
    // The second point completes the tool and stores its line.
    if (s.points_set == 2)
        ComputeLine(host, s, true);
}

void MouseDownTrend(const Host& host, TwoPointState& s, bool t, std::int32_t x, std::int32_t y) {
    std::uint8_t tt = t ? 1 : 0;
    double vx = 0, vy = 0;
    // The first click of an unlinked tool with no placement lets the host find the nearest point
    // and take the placement from it.
    if (s.linked || s.points_set > 0 || s.placement[0] != 0) {
        if (!ValuesAt(host, s, x, y, tt, vx, vy))
            return;
    } else {
        if (!host.FindNearestPointStPos(x, y, &vx, &vy))
            return;
        host.CopyPlacement(s.placement);
    }
    AddPoint(host, s, vx, vy, tt != 0);
}

void MouseUpTrend(const Host& host, TwoPointState& s, bool t, std::int32_t x, std::int32_t y) {
    if (s.points_set < 1 || s.placement[0] == 0)
        return;
    std::uint8_t tt = t ? 1 : 0;
    double vx = 0, vy = 0;
    // A point is added on release as well, so pressing, dragging and releasing creates both
    // anchors.
    if (ValuesAt(host, s, x, y, tt, vx, vy))
        AddPoint(host, s, vx, vy, tt != 0);
}

void DrawModifyTrend(const Host& host, TwoPointState& s, bool t, const Views& v, std::int32_t x,
                     std::int32_t y) {
    if (s.placement[0] == 0 || !v.Complete() || s.points_set >= 2)
        return;
    // The cursor is kept inside the chart: with left 10 and right 200, x stays in [10, 199]. The
    // max keeps the upper bound from falling below the lower one when the chart has no width.
    x = std::clamp(x, v.chart->left, std::max(v.chart->left, v.chart->right - 1));
    y = std::clamp(y, v.chart->top, std::max(v.chart->top, v.chart->bottom - 1));
    std::uint8_t tt = t ? 1 : 0;
    double vx = 0, vy = 0;
    if (!ValuesAt(host, s, x, y, tt, vx, vy))
        return;
    // The anchor after the last set one follows the cursor: anchor 0 before the first click,
    // anchor 1 after it.
    Anchor& moving = s.point[s.points_set];
    moving.display = vx;
    moving.value = vy;
    if (tt != 0)
        moving.date = vx;
    else
        moving.number = vx;
    ComputeDisplay(host, s, tt != 0);
    // The preview line is recomputed but not stored.
    if (s.points_set == 1)
        ComputeLine(host, s, false);
    Paint(host, s, v);
}

void DrawTwoPoint(const Host& host, TwoPointState& s, bool t, const Views& v) {
    if (s.points_set < 2)
        return;
    // full forces Reload to take every set anchor again only until the first complete draw.
    s.full = false;
    // When the axis kind changes, the display x and the line are recomputed for it without being
    // stored.
    if (t != s.time_is_date && ComputeDisplay(host, s, t))
        ComputeLine(host, s, false);
    Paint(host, s, v);
}

void Paint(const Host& host, TwoPointState& s, const Views& v) {
    if (!v.Complete())
        return;
    if (s.painter == Painter::kFibonacciArc)
        PaintArc(host, s, v);
    else
        PaintTrend(host, s, v);
}

double DistTrend(const TwoPointState& s, std::int32_t x, std::int32_t y, const Views& v) {
    if (v.x == nullptr || v.y == nullptr || !Usable(s.point[0]) || !Usable(s.point[1]))
        return -1;
    const AxisMap xm = AxisMap::From(*v.x), ym = AxisMap::From(*v.y);
    const auto ends = Extended(s, xm, ym);
    if (!ends)
        return -1;
    // The distance is measured to the visible part of the line as extended by visual, in whole
    // pixels.
    return SegmentDistance(Pixel{x, y}, PixelOf(xm, ym, ends->first),
                           PixelOf(xm, ym, ends->second));
}

double DistArc(const TwoPointState& s, std::int32_t x, std::int32_t y, const Views& v) {
    if (v.x == nullptr || v.y == nullptr || !Usable(s.point[0]) || !Usable(s.point[1]))
        return -1;
    const AxisMap xm = AxisMap::From(*v.x), ym = AxisMap::From(*v.y);
    const double x0 = xm.ToPixel(xm.min), x1 = xm.ToPixel(xm.max);
    const double y0 = ym.ToPixel(ym.min), y1 = ym.ToPixel(ym.max);
    // A cursor outside the plot area never hits an arc.
    if (x < std::min(x0, x1) || x > std::max(x0, x1) || y < std::min(y0, y1) ||
        y > std::max(y0, y1))
        return -1;
    const Pixel a = PixelOf(xm, ym, s.At(0)), b = PixelOf(xm, ym, s.At(1));
    const bool above = s.point[0].value >= s.point[1].value;
    // Only the side of b's row where the arcs lie counts: when the first anchor is higher, a
    // cursor below b's row gives -1.
    if (above ? y > b.y : y < b.y)
        return -1;
    return ArcDistance(Pixel{x, y}, a, b);
}

bool CheckResetTwoPoint(const Host& host, const TwoPointState& s) {
    if (!s.parallel)
        return true;
    VelqAxisRef xa = nullptr, ya = nullptr;
    // A parallel passes the reset check only when the host finds a trend line or a parallel;
    // otherwise the message is shown and the check fails.
    if (host.FindNearestStudio(0, 0, "TRD-TLP", &xa, &ya) != VELQ_NULL_STUDY)
        return true;
    host.MsgBox(kNoTrendLine);
    return false;
}

} // namespace velq::draw
