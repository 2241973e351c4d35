#pragma once
// The chart side of the drawing tools: the services they call back for (placing on a
// pane, times, snapping, other drawings, painting into a display list), and the host's
// side of their cycle (the drawing being placed, mouse presses and releases, a paint
// pass, hit testing). Plain C++ over the study manager and the headless model.
#include "charts/model/chart_model.h"
#include "charts/model/display_list.h"
#include "charts/studies/studio_manager.h"
#include "charts/studies/study_chart.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velq {

class DrawingServices : public StudyChart {
public:
    DrawingServices(TStudioManager& manager, ChartModel& model);
    ~DrawingServices() override;
    DrawingServices(const DrawingServices&) = delete;
    DrawingServices& operator=(const DrawingServices&) = delete;

    // Axis and chart views from the model as laid out now. Every pass below refreshes
    // them first; the views stay put until the next pass.
    void RefreshViews();
    VelqChartRef ChartView() { return &chart_view_; }
    VelqAxisRef MainXAxis() { return &x_view_; }
    // The vertical axis a study is drawn against; null when it is not on the chart.
    VelqAxisRef AxisOf(const TStudio& study);

    // Every drawing recomputes its point numbers from its dates (after an axis switch).
    void ResetDrawings();

    // --- the drawing being placed ---
    void BeginPlacing(TStudio* drawing);
    TStudio* Placing() const;
    // Drops the drawing being placed (removed: it never got its points).
    void CancelPlacing();
    // A press or a release on the canvas while a drawing is being placed; false when
    // nothing is being placed (the caller handles the event itself).
    bool MouseDown(int x, int y);
    bool MouseUp(int x, int y);

    // --- painting ---
    // Draw of every complete, visible drawing into `out`.
    void PaintLayer(DisplayList& out);
    // DrawModify of the drawing being placed at the cursor.
    void PaintOverlay(DisplayList& out, int x, int y);

    // --- picking ---
    // The drawing nearest to (x, y) within `tolerance` pixels; null for none.
    TStudio* DrawingAt(int x, int y, double tolerance);
    void SetSelected(const TStudio* drawing) { selected_ = drawing ? drawing->Host : nullptr; }

    // A placement changed during a pass: the caller lays the chart out again afterwards.
    bool TakeRelayoutWanted();

    // StudyChart
    bool FindNearPoint(HostedStudy& caller, std::string_view series_name, int param_code,
                       double& x, double& y, bool x_is_date) override;
    bool FindNearestPointStPos(HostedStudy& caller, std::int32_t x, std::int32_t y,
                               double& time_value, double& value) override;
    HostedStudy* FindNearestStudio(HostedStudy& caller, std::int32_t x, std::int32_t y,
                                   std::string_view codes, VelqAxisRef& x_axis,
                                   VelqAxisRef& y_axis) override;
    double GetValueX(HostedStudy& caller, double x, bool to_point) override;
    void DrawShape(HostedStudy& caller, int shape, const HostSeries& series,
                   const std::array<std::int32_t, 8>& args) override;
    void WriteText(HostedStudy& caller, std::string_view text, std::int32_t x,
                   std::int32_t y) override;
    bool GetPosValues(HostedStudy& caller, std::string_view name, bool by_series,
                      VelqAxisRef& x_axis, VelqAxisRef& y_axis, bool& point_figure) override;

private:
    const TTypeInteractiveStudio* Interactive(const TStudio& s) const;
    bool InModifyPhase(const TStudio& s) const;
    // Handles of the drawings, taken before a walk: an entry point may add or remove
    // studies meanwhile.
    std::vector<VelqStudyHandle> DrawingHandles() const;
    TStudio* StudyOf(VelqStudyHandle h) const;
    // After a press or a release: a drawing whose points are complete stops being placed.
    void AfterPlacingStep();
    const SecurityData* MainData(const HostedStudy& caller) const;
    int AxisIndexOf(const TStudio& study) const;

    TStudioManager& manager_;
    ChartModel& model_;
    VelqChartView chart_view_{};
    VelqAxisView x_view_{};
    VelqAxisView x2_view_{};
    std::vector<VelqAxisView> y_views_;
    std::map<std::string, int, std::less<>> axis_by_title_;
    VelqStudyHandle placing_ = VELQ_NULL_STUDY;
    const HostedStudy* selected_ = nullptr;
    DisplayList* target_ = nullptr; // where shapes and texts go during a pass
    bool relayout_wanted_ = false;
};

} // namespace velq
