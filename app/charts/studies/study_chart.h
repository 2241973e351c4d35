#pragma once
// The chart services a drawing tool asks for through the callback table: placing itself
// on a pane, converting times, snapping to data points, finding other drawings, and
// painting. The headless host has no chart and answers "no chart"; a chart window plugs
// its own in (StudyHost::SetChart).
#include "plugin-contract/velq_study_abi.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace velq {

struct HostedStudy;
class HostSeries;

class StudyChart {
public:
    virtual ~StudyChart() = default;
    // Snaps (x, y) to the nearest point of the named series; param_code: the data-source
    // code of the caller's parameter (0-9).
    virtual bool FindNearPoint(HostedStudy& caller, std::string_view series_name, int param_code,
                               double& x, double& y, bool x_is_date) = 0;
    // Places the caller on the pane under pixel row y; the values at (x, y).
    virtual bool FindNearestPointStPos(HostedStudy& caller, std::int32_t x, std::int32_t y,
                                       double& time_value, double& value) = 0;
    // The drawing of one of `codes` nearest to (x, y), other than the caller; null for none.
    virtual HostedStudy* FindNearestStudio(HostedStudy& caller, std::int32_t x, std::int32_t y,
                                           std::string_view codes, VelqAxisRef& x_axis,
                                           VelqAxisRef& y_axis) = 0;
    virtual double GetValueX(HostedStudy& caller, double x, bool to_point) = 0;
    virtual void DrawShape(HostedStudy& caller, int shape, const HostSeries& series,
                           const std::array<std::int32_t, 8>& args) = 0;
    virtual void WriteText(HostedStudy& caller, std::string_view text, std::int32_t x,
                           std::int32_t y) = 0;
    // Axes to draw against; point_figure set when the series is a point-and-figure one.
    virtual bool GetPosValues(HostedStudy& caller, std::string_view name, bool by_series,
                              VelqAxisRef& x_axis, VelqAxisRef& y_axis, bool& point_figure) = 0;
};

} // namespace velq
