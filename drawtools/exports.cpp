// The library's exports: enumeration and the tools' entry points. Each entry point finds
// its state in the work area and does nothing when it is missing.
#include "drawtools/horizontal_line.h"
#include "drawtools/registration.h"
#include "drawtools/two_point_tool.h"

using velq::draw::Host;
using velq::draw::Views;

namespace {

// Packs the chart and the two axes, in that order, into the Views that every draw and distance
// export passes on.
Views ViewsOf(VelqChartRef chart, VelqAxisRef x, VelqAxisRef y) {
    return Views{chart, x, y};
}

} // namespace

extern "C" {

VELQ_EXPORT uint32_t VelqStudyAbiVersion(void) {
    return VELQ_STUDY_ABI_VERSION;
}

VELQ_EXPORT int32_t GetIndicatorsCount(void) {
    return velq::draw::kToolCount;
}

// A null area returns 0 without registering anything; otherwise the area is read as a
// TRegInteractive with no check of its type, and RegisterTool's answer becomes 1 or 0.
VELQ_EXPORT uint8_t GetIndicatorso(int32_t index, void* area) {
    if (area == nullptr)
        return 0;
    return velq::draw::RegisterTool(index, *static_cast<TRegInteractive*>(area)) ? 1 : 0;
}

// ---- trend line, parallel trend line, Fibonacci arc ----------------------------------

VELQ_EXPORT void InitTrendLine(const TStudioCallbacks* t, VelqStudyHandle h, uint8_t full) {
    // Unlike the other trend-line exports, this one does not look the state up first; until a
    // lookup succeeds, the others return early or give their default answers. Any nonzero full
    // byte counts as true.
    velq::draw::InitTwoPoint(Host(t, h), full != 0);
}

// Nothing is released here.
VELQ_EXPORT void FinalizeTrendLine(const TStudioCallbacks*, VelqStudyHandle) {}

VELQ_EXPORT uint8_t CheckResetTrendLine(const TStudioCallbacks* t, VelqStudyHandle h) {
    const Host host(t, h);
    const auto* s = velq::draw::TwoPointOf(host);
    // Missing state answers 1, the same as when CheckResetTwoPoint asks for a reset.
    return s == nullptr || velq::draw::CheckResetTwoPoint(host, *s) ? 1 : 0;
}

VELQ_EXPORT uint8_t ModifyPhaseTrendLine(const TStudioCallbacks* t, VelqStudyHandle h) {
    const auto* s = velq::draw::TwoPointOf(Host(t, h));
    // Answers 1 while fewer than two points are set; missing state answers 0, the opposite default
    // of CheckResetTrendLine.
    return s != nullptr && s->points_set < 2 ? 1 : 0;
}

VELQ_EXPORT void ResetTrendLine(const TStudioCallbacks* t, VelqStudyHandle h, uint8_t time_is_date,
                                uint8_t recompute) {
    // ResetTrendLine and ResetFibonacciArc find the same two-point state and call the same reset;
    // only the Painter passed differs.
    const Host host(t, h);
    if (auto* s = velq::draw::TwoPointOf(host))
        velq::draw::ResetTwoPoint(host, *s, time_is_date != 0, recompute != 0,
                                  velq::draw::Painter::kTrendLine);
}

VELQ_EXPORT void ResetFibonacciArc(const TStudioCallbacks* t, VelqStudyHandle h,
                                   uint8_t time_is_date, uint8_t recompute) {
    const Host host(t, h);
    if (auto* s = velq::draw::TwoPointOf(host))
        velq::draw::ResetTwoPoint(host, *s, time_is_date != 0, recompute != 0,
                                  velq::draw::Painter::kFibonacciArc);
}

VELQ_EXPORT void InsPointMouseDownTrendLine(const TStudioCallbacks* t, VelqStudyHandle h,
                                            uint8_t time_is_date, int32_t x, int32_t y) {
    // Mouse down and mouse up are separate entry points, each forwarding the cursor pixel to the
    // trend handlers; the time flag becomes a bool through != 0.
    const Host host(t, h);
    if (auto* s = velq::draw::TwoPointOf(host))
        velq::draw::MouseDownTrend(host, *s, time_is_date != 0, x, y);
}

VELQ_EXPORT void InsPointMouseUpTrendLine(const TStudioCallbacks* t, VelqStudyHandle h,
                                          uint8_t time_is_date, int32_t x, int32_t y) {
    const Host host(t, h);
    if (auto* s = velq::draw::TwoPointOf(host))
        velq::draw::MouseUpTrend(host, *s, time_is_date != 0, x, y);
}

VELQ_EXPORT void InsPointMouseDownParallelTL(const TStudioCallbacks* t, VelqStudyHandle h,
                                             uint8_t time_is_date, int32_t x, int32_t y) {
    // The parallel line uses the same two-point state as the trend line but its own mouse
    // handlers.
    const Host host(t, h);
    if (auto* s = velq::draw::TwoPointOf(host))
        velq::draw::MouseDownParallel(host, *s, time_is_date != 0, x, y);
}

VELQ_EXPORT void InsPointMouseUpParallelTL(const TStudioCallbacks* t, VelqStudyHandle h,
                                           uint8_t time_is_date, int32_t x, int32_t y) {
    const Host host(t, h);
    if (auto* s = velq::draw::TwoPointOf(host))
        velq::draw::MouseUpParallel(host, *s, time_is_date != 0, x, y);
}

VELQ_EXPORT void DrawTrendLine(const TStudioCallbacks* t, VelqStudyHandle h, uint8_t time_is_date,
                               VelqChartRef chart, VelqAxisRef xa, VelqAxisRef ya) {
    const Host host(t, h);
    if (auto* s = velq::draw::TwoPointOf(host))
        velq::draw::DrawTwoPoint(host, *s, time_is_date != 0, ViewsOf(chart, xa, ya));
}

VELQ_EXPORT void DrawModifyTrendLine(const TStudioCallbacks* t, VelqStudyHandle h,
                                     uint8_t time_is_date, VelqChartRef chart, VelqAxisRef xa,
                                     VelqAxisRef ya, int32_t x, int32_t y) {
    const Host host(t, h);
    if (auto* s = velq::draw::TwoPointOf(host))
        velq::draw::DrawModifyTrend(host, *s, time_is_date != 0, ViewsOf(chart, xa, ya), x, y);
}

VELQ_EXPORT void DrawModifyParallelTL(const TStudioCallbacks* t, VelqStudyHandle h,
                                      uint8_t time_is_date, VelqChartRef chart, VelqAxisRef xa,
                                      VelqAxisRef ya, int32_t x, int32_t y) {
    const Host host(t, h);
    if (auto* s = velq::draw::TwoPointOf(host))
        velq::draw::DrawModifyParallel(host, *s, time_is_date != 0, ViewsOf(chart, xa, ya), x, y);
}

VELQ_EXPORT double DistPointTrendLine(const TStudioCallbacks* t, VelqStudyHandle h, int32_t x,
                                      int32_t y, VelqChartRef chart, VelqAxisRef xa,
                                      VelqAxisRef ya) {
    const auto* s = velq::draw::TwoPointOf(Host(t, h));
    // Gives -1 when there is no state, otherwise DistTrend's value; the arc export below differs
    // only in calling DistArc.
    return s == nullptr ? -1 : velq::draw::DistTrend(*s, x, y, ViewsOf(chart, xa, ya));
}

VELQ_EXPORT double DistPointFibonacciArc(const TStudioCallbacks* t, VelqStudyHandle h, int32_t x,
                                         int32_t y, VelqChartRef chart, VelqAxisRef xa,
                                         VelqAxisRef ya) {
    const auto* s = velq::draw::TwoPointOf(Host(t, h));
    return s == nullptr ? -1 : velq::draw::DistArc(*s, x, y, ViewsOf(chart, xa, ya));
}

// ---- horizontal line -----------------------------------------------------------------

VELQ_EXPORT void InitHorizLine(const TStudioCallbacks* t, VelqStudyHandle h, uint8_t) {
    // Takes the same parameters as InitTrendLine but ignores the flag byte; the other horizontal
    // exports likewise ignore the time flag, and the reset ignores both of its bytes.
    velq::draw::InitHorizontal(Host(t, h));
}

VELQ_EXPORT void ResetHorizLine(const TStudioCallbacks* t, VelqStudyHandle h, uint8_t, uint8_t) {
    const Host host(t, h);
    if (auto* s = velq::draw::HorizontalOf(host))
        velq::draw::ResetHorizontal(host, *s);
}

VELQ_EXPORT uint8_t ModifyPhaseHorizLine(const TStudioCallbacks* t, VelqStudyHandle h) {
    const auto* s = velq::draw::HorizontalOf(Host(t, h));
    // In modify phase until the line is placed; missing state answers 0.
    return s != nullptr && !s->placed ? 1 : 0;
}

VELQ_EXPORT void InsPointMouseUpHorizLine(const TStudioCallbacks* t, VelqStudyHandle h, uint8_t,
                                          int32_t x, int32_t y) {
    // Placement happens on mouse up, with the cursor's x and y.
    const Host host(t, h);
    if (auto* s = velq::draw::HorizontalOf(host))
        velq::draw::MouseUpHorizontal(host, *s, x, y);
}

VELQ_EXPORT void DrawHorizLine(const TStudioCallbacks* t, VelqStudyHandle h, uint8_t,
                               VelqChartRef chart, VelqAxisRef xa, VelqAxisRef ya) {
    const Host host(t, h);
    // The state is looked up const here, unlike in the modify draw below, which may change it.
    if (const auto* s = velq::draw::HorizontalOf(host))
        velq::draw::DrawHorizontal(host, *s, ViewsOf(chart, xa, ya));
}

VELQ_EXPORT void DrawModifyHorizLine(const TStudioCallbacks* t, VelqStudyHandle h, uint8_t,
                                     VelqChartRef chart, VelqAxisRef xa, VelqAxisRef ya,
                                     int32_t x, int32_t y) {
    const Host host(t, h);
    if (auto* s = velq::draw::HorizontalOf(host))
        velq::draw::DrawModifyHorizontal(host, *s, ViewsOf(chart, xa, ya), x, y);
}

VELQ_EXPORT double DistPointHorizLine(const TStudioCallbacks* t, VelqStudyHandle h, int32_t,
                                      int32_t y, VelqChartRef chart, VelqAxisRef xa,
                                      VelqAxisRef ya) {
    // The x coordinate is ignored because distance to a horizontal line depends only on y; missing
    // state gives -1.
    const auto* s = velq::draw::HorizontalOf(Host(t, h));
    return s == nullptr ? -1 : velq::draw::DistHorizontal(*s, y, ViewsOf(chart, xa, ya));
}

} // extern "C"
