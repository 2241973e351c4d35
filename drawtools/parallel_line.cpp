// The parallel trend line: it follows the trend line nearest to the cursor, re-read by its
// handle at every step (the followed line may change or go away meanwhile), and moves
// through the cursor.
#include "drawtools/two_point_tool.h"

#include <cmath>

namespace velq::draw {
namespace {

// Passed as the codes to FindNearestStudio; it names both the trend line and the parallel codes
// registered for the tools, so a parallel can follow either.
constexpr const char* kFollowed = "TRD-TLP";

// Returns the followed line's state from its own work area, or nullptr. It rejects a null handle,
// this tool's own handle, an area without TwoPointState's magic, and a line with fewer than two
// points. Callers ask again at each step instead of keeping the pointer, because the host may move
// the area.
const TwoPointState* ReferenceOf(const Host& host, const TwoPointState& self,
                                 VelqStudyHandle handle) {
    if (handle == VELQ_NULL_STUDY || handle == host.Handle())
        return nullptr;
    const TwoPointState* r = StateIn<TwoPointState>(host.WorkAreaOf(handle));
    if (r == nullptr || r == &self || r->points_set < 2)
        return nullptr;
    return r;
}

// The x goes into the date or the point number, depending on the axis kind. The display x always
// takes it; the other field is left as it was.
void StoreX(Anchor& a, double x, bool t) {
    if (t)
        a.date = x;
    else
        a.number = x;
    a.display = x;
}

// Overwrites both anchors and the line with the parallel through the cursor. In the anchors, only
// the display x, the field chosen by time_is_date and the value change.
void ShiftInto(TwoPointState& s, const TwoPointState& r, double vx, double vy) {
    const Shifted sh = ShiftThrough(r.At(0), r.At(1), r.line, vx, vy);
    StoreX(s.point[0], sh.p0.x, s.time_is_date);
    StoreX(s.point[1], sh.p1.x, s.time_is_date);
    s.point[0].value = sh.p0.v;
    s.point[1].value = sh.p1.v;
    s.line = sh.line;
}

// Fails when an axis is missing or when either mapped value is not finite.
bool ToValues(const VelqAxisRef xa, const VelqAxisRef ya, std::int32_t x, std::int32_t y,
              double& vx, double& vy) {
    if (xa == nullptr || ya == nullptr)
        return false;
    vx = AxisMap::From(*xa).ToValue(x);
    vy = AxisMap::From(*ya).ToValue(y);
    return std::isfinite(vx) && std::isfinite(vy);
}

bool PlacementAxesValues(const Host& host, TwoPointState& s, bool t, std::int32_t x,
                         std::int32_t y, double& vx, double& vy) {
    VelqAxisRef xa = nullptr, ya = nullptr;
    std::uint8_t tt = t ? 1 : 0;
    return s.placement[0] != 0 && host.PosValues(s.placement, x, y, &xa, &ya, false, &tt) &&
           ToValues(xa, ya, x, y, vx, vy);
}

} // namespace

void DrawModifyParallel(const Host& host, TwoPointState& s, bool t, const Views& v,
                        std::int32_t x, std::int32_t y) {
    if (s.points_set >= 2)
        return;
    // Before the click: the tool hovers over the nearest trend line and marks the middle of its
    // visible part. No line is drawn yet, because LineDrawable needs at least one point set.
    if (s.points_set == 0) {
        double tv = 0, val = 0;
        // The placement is refreshed only when the host finds a point under the cursor; otherwise
        // the previous placement stays and may still be empty.
        if (host.FindNearestPointStPos(x, y, &tv, &val))
            host.CopyPlacement(s.placement);
        if (s.placement[0] == 0)
            return;
        VelqAxisRef rxa = nullptr, rya = nullptr;
        const VelqStudyHandle ref = host.FindNearestStudio(x, y, kFollowed, &rxa, &rya);
        const TwoPointState* r = ReferenceOf(host, s, ref);
        if (r == nullptr || rxa == nullptr || rya == nullptr)
            return;
        // The handle is remembered so that later steps can find the followed line again through
        // ReferenceOf.
        s.reference = ref;
        const AxisMap xm = AxisMap::From(*rxa), ym = AxisMap::From(*rya);
        const auto [left, right] = Ordered(r->At(0), r->At(1));
        const auto ends = Extend(r->visual, left, right, r->line,
                                 Range{std::fmin(xm.min, xm.max), std::fmax(xm.min, xm.max)},
                                 Range{std::fmin(ym.min, ym.max), std::fmax(ym.min, ym.max)});
        if (!ends)
            return;
        s.time_is_date = r->time_is_date;
        s.line = r->line;
        // The middle of the visible ends: ends at (10, 100) and (30, 120) put the marker at (20,
        // 110).
        StoreX(s.point[0], (ends->first.x + ends->second.x) / 2, s.time_is_date);
        s.point[0].value = (ends->first.v + ends->second.v) / 2;
        Paint(host, s, v);
        return;
    }
    // Once the first point is set, the cursor is mapped through the placement's axes and the
    // parallel follows it.
    double vx = 0, vy = 0;
    if (!PlacementAxesValues(host, s, t, x, y, vx, vy))
        return;
    const TwoPointState* r = ReferenceOf(host, s, s.reference);
    if (r == nullptr)
        return;
    ShiftInto(s, *r, vx, vy);
    Paint(host, s, v);
}

void MouseDownParallel(const Host& host, TwoPointState& s, bool, std::int32_t x, std::int32_t y) {
    if (s.points_set == 0) {
        double tv = 0, val = 0;
        if (host.FindNearestPointStPos(x, y, &tv, &val))
            host.CopyPlacement(s.placement);
    }
    if (s.placement[0] == 0)
        return;
    VelqAxisRef rxa = nullptr, rya = nullptr;
    const VelqStudyHandle ref = host.FindNearestStudio(x, y, kFollowed, &rxa, &rya);
    const TwoPointState* r = ReferenceOf(host, s, ref);
    double vx = 0, vy = 0;
    if (r == nullptr || !ToValues(rxa, rya, x, y, vx, vy))
        return;
    s.reference = ref;
    // The anchors and the line start as copies of the followed line; ShiftInto then moves them
    // through the cursor.
    s.point[0] = r->point[0];
    s.point[1] = r->point[1];
    s.time_is_date = r->time_is_date;
    s.line = r->line;
    // A Visual of -1 takes the followed line's own extension.
    if (s.visual == -1)
        s.visual = r->visual;
    ShiftInto(s, *r, vx, vy);
    // The cursor values come from the axes the followed line was found on, not from the
    // placement's axes.
    s.points_set = 1;
}

void MouseUpParallel(const Host& host, TwoPointState& s, bool t, std::int32_t x, std::int32_t y) {
    if (s.points_set != 1)
        return;
    // Slope, intercept and Visual are written before the cursor is checked, so they are stored
    // even when the release cannot be mapped. In that case points_set stays 1.
    host.SetParamDouble("AngCoeff", s.line.slope);
    // A vertical line stores -x as its intercept, which is how LineFromStored and the chart files
    // keep it.
    host.SetParamDouble("CoeffValue", s.line.vertical ? -s.line.x : s.line.intercept);
    host.SetParamInteger("Visual", s.visual);
    double vx = 0, vy = 0;
    if (!PlacementAxesValues(host, s, t, x, y, vx, vy))
        return;
    const TwoPointState* r = ReferenceOf(host, s, s.reference);
    if (r == nullptr)
        return;
    ShiftInto(s, *r, vx, vy);
    // ShiftInto filled only one x field per anchor; the host converts it to the other one (date to
    // point number, or point number to date).
    for (Anchor& a : s.point) {
        if (s.time_is_date)
            a.number = host.GetValueX(a.date, true);
        else
            a.date = host.GetValueX(a.number, false);
    }
    host.SetParamDouble("DataStart", s.point[0].date);
    host.SetParamDouble("ValueStart", s.point[0].value);
    host.SetParamDouble("DataEnd", s.point[1].date);
    host.SetParamDouble("ValueEnd", s.point[1].value);
    host.SetParamDouble("AngCoeff", s.line.slope);
    host.SetParamDouble("CoeffValue", s.line.vertical ? -s.line.x : s.line.intercept);
    // The tool is complete only once both anchors and the line are stored.
    s.points_set = 2;
}

} // namespace velq::draw
