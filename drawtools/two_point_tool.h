#pragma once
// The routines the trend line, the parallel trend line and the Fibonacci arc share: their
// state's life (Init, Reset, Reload), placing with the mouse, painting and hit testing.
#include "drawtools/host.h"
#include "drawtools/tool_state.h"

#include <cstdint>

namespace velq::draw {

struct Views {
    const VelqChartView* chart = nullptr;
    const VelqAxisView* x = nullptr;
    const VelqAxisView* y = nullptr;
    bool Complete() const { return chart != nullptr && x != nullptr && y != nullptr; }
};

TwoPointState* TwoPointOf(const Host& host);

void InitTwoPoint(const Host& host, bool full);
void ResetTwoPoint(const Host& host, TwoPointState& s, bool time_is_date, bool recompute,
                   Painter painter);
// Display x of every set point for the axis mode t; false when a date or point number
// could not be converted.
bool ComputeDisplay(const Host& host, TwoPointState& s, bool t);
// Slope and intercept through the two points; `store` writes them to the parameters.
void ComputeLine(const Host& host, TwoPointState& s, bool store);

// The values under the pixel (x, y): snapped to the linked series, or against the axes
// of the study the tool is placed on. false when they cannot be had.
bool ValuesAt(const Host& host, TwoPointState& s, std::int32_t x, std::int32_t y, std::uint8_t& t,
              double& vx, double& vy);
void AddPoint(const Host& host, TwoPointState& s, double vx, double vy, bool t);

void MouseDownTrend(const Host& host, TwoPointState& s, bool t, std::int32_t x, std::int32_t y);
void MouseUpTrend(const Host& host, TwoPointState& s, bool t, std::int32_t x, std::int32_t y);
void DrawModifyTrend(const Host& host, TwoPointState& s, bool t, const Views& v, std::int32_t x,
                     std::int32_t y);
void DrawTwoPoint(const Host& host, TwoPointState& s, bool t, const Views& v);
// Runs the tool's painter.
void Paint(const Host& host, TwoPointState& s, const Views& v);
double DistTrend(const TwoPointState& s, std::int32_t x, std::int32_t y, const Views& v);
double DistArc(const TwoPointState& s, std::int32_t x, std::int32_t y, const Views& v);
bool CheckResetTwoPoint(const Host& host, const TwoPointState& s);

// The parallel trend line's own placing.
void DrawModifyParallel(const Host& host, TwoPointState& s, bool t, const Views& v,
                        std::int32_t x, std::int32_t y);
void MouseDownParallel(const Host& host, TwoPointState& s, bool t, std::int32_t x,
                       std::int32_t y);
void MouseUpParallel(const Host& host, TwoPointState& s, bool t, std::int32_t x, std::int32_t y);

// Windows-1252, as every text that crosses to the host.
inline constexpr const char* kNoTrendLine =
    "Impossibile tracciare la TrendLine parallela: non \xE8 visualizzata nessuna TrendLine";

} // namespace velq::draw
