/*
 * Connects the chart model to the hosted drawing tools. It registers itself as the host's chart on
 * construction and unregisters on destruction. It passes mouse events to the drawing being placed,
 * collects what drawings paint into a DisplayList, and answers their service calls: nearest point,
 * pane under a pixel, time/point conversion and axis lookup. Before calling into drawings it runs
 * RefreshViews, which copies the plot and axis ranges from ChartModel into the view structs the
 * callbacks read. target_ is non-null only during PaintLayer and PaintOverlay, so DrawShape and
 * WriteText record items only then. placing_ holds the handle of the drawing being placed.
 */
#include "charts/model/drawing_services.h"

#include "charts/model/hit_test.h"

#include <algorithm>
#include <span>
#include <cmath>

namespace velq {
namespace {

// The returned views point into codes, so they must not outlive it. "a--b" keeps an empty middle
// element, while a trailing dash adds none. An empty input gives an empty vector.
std::vector<std::string_view> SplitCodes(std::string_view codes) {
    std::vector<std::string_view> out;
    while (!codes.empty()) {
        const std::size_t dash = codes.find('-');
        out.push_back(codes.substr(0, dash));
        if (dash == std::string_view::npos)
            break;
        codes.remove_prefix(dash + 1);
    }
    return out;
}

// Fractional position of t among sorted times; -1 outside them.
double PointOfTime(std::span<const double> times, double t) {
    if (times.empty() || !(t >= times.front()) || !(t <= times.back()))
        return -1;
    const auto it = std::lower_bound(times.begin(), times.end(), t);
    const std::size_t i = static_cast<std::size_t>(it - times.begin());
    // Times 10,20,30 with t=25: lower_bound gives index 2, the span is 10, so the result is 1 +
    // 0.5 = 1.5. An exact match returns its own index, and a zero span is guarded against.
    if (i == 0 || times[i] == t)
        return static_cast<double>(i);
    const double span = times[i] - times[i - 1];
    return static_cast<double>(i - 1) + (span > 0 ? (t - times[i - 1]) / span : 0);
}

// The inverse of PointOfTime. n=1.5 over 10,20,30 gives 25, and n=2, the last point, gives 30. A
// negative n or one past the last point gives -1.
double TimeOfPoint(std::span<const double> times, double n) {
    if (times.empty() || !(n >= 0) || !(n <= static_cast<double>(times.size() - 1)))
        return -1;
    const auto i = static_cast<std::size_t>(std::floor(n));
    if (i + 1 >= times.size())
        return times[i];
    return times[i] + (n - static_cast<double>(i)) * (times[i + 1] - times[i]);
}

// Index of the point whose x is nearest to x (xs sorted); npos when there is none.
std::size_t NearestIndex(std::span<const double> xs, std::size_t count, double x) {
    if (count == 0)
        return std::string::npos;
    const auto end = xs.begin() + static_cast<std::ptrdiff_t>(count);
    const auto it = std::lower_bound(xs.begin(), end, x);
    std::size_t i = static_cast<std::size_t>(it - xs.begin());
    if (i == count)
        return count - 1;
    if (i > 0 && std::fabs(xs[i - 1] - x) <= std::fabs(xs[i] - x))
        --i;
    return i;
}

} // namespace

DrawingServices::DrawingServices(TStudioManager& manager, ChartModel& model)
    : manager_(manager), model_(model) {
    manager_.Host().SetChart(this);
}

DrawingServices::~DrawingServices() {
    // Clears the registration only if it is still this object, so a chart registered later on the
    // same host is left in place.
    if (manager_.Host().Chart() == this)
        manager_.Host().SetChart(nullptr);
}

// Must run before any call into a drawing. The pixel bounds are rounded to ints, maximum_offset is
// the gap between the pixel of hi and the plot's right edge (0 if hi lies beyond it), and the
// title map is rebuilt, with emplace keeping the first axis of a duplicated title.
void DrawingServices::RefreshViews() {
    const PlotRect& plot = model_.Plot();
    chart_view_.left = static_cast<std::int32_t>(std::lround(plot.left));
    chart_view_.top = static_cast<std::int32_t>(std::lround(plot.top));
    chart_view_.right = static_cast<std::int32_t>(std::lround(plot.Right()));
    chart_view_.bottom = static_cast<std::int32_t>(std::lround(plot.Bottom()));
    auto horizontal = [&](VelqAxisView& v, double lo, double hi, bool second) {
        v.minimum = lo;
        v.maximum = hi;
        v.minimum_pixel = second ? model_.SecondXToPixel(lo) : model_.XToPixel(lo);
        v.maximum_pixel = second ? model_.SecondXToPixel(hi) : model_.XToPixel(hi);
        v.maximum_offset = std::max(0.0, plot.Right() - v.maximum_pixel);
        v.vertical = 0;
    };
    horizontal(x_view_, model_.XMin(), model_.XMax(), false);
    horizontal(x2_view_, model_.X2Min(), model_.X2Max(), true);
    y_views_.resize(model_.AxisCount());
    axis_by_title_.clear();
    for (std::size_t i = 0; i < model_.AxisCount(); ++i) {
        const VerticalAxis& a = model_.Axis(static_cast<int>(i));
        VelqAxisView& v = y_views_[i];
        v.minimum = a.min;
        v.maximum = a.max;
        v.minimum_pixel = model_.ValueToPixel(static_cast<int>(i), a.min);
        v.maximum_pixel = model_.ValueToPixel(static_cast<int>(i), a.max);
        v.maximum_offset = 0;
        v.vertical = 1;
        axis_by_title_.emplace(a.title, static_cast<int>(i));
    }
}

// A study's axis is looked up by its axis owner's name prefixed with "Axis", in the map filled by
// RefreshViews. It gives -1 when there is no owner or no such title.
int DrawingServices::AxisIndexOf(const TStudio& study) const {
    const TStudio* owner = manager_.AxisOwnerOf(study);
    if (owner == nullptr)
        return -1;
    const auto it = axis_by_title_.find("Axis" + owner->Name());
    return it == axis_by_title_.end() ? -1 : it->second;
}

VelqAxisRef DrawingServices::AxisOf(const TStudio& study) {
    const int i = AxisIndexOf(study);
    // The pointer goes into y_views_ and stays valid only until a resize there, which RefreshViews
    // may perform.
    return i < 0 ? nullptr : &y_views_[static_cast<std::size_t>(i)];
}

const TTypeInteractiveStudio* DrawingServices::Interactive(const TStudio& s) const {
    return s.IsInteractive() ? static_cast<const TTypeInteractiveStudio*>(s.Host->type) : nullptr;
}

// No callback, or a zero result, means the drawing is not in its modify phase.
bool DrawingServices::InModifyPhase(const TStudio& s) const {
    const auto* type = Interactive(s);
    StudyHost& host = manager_.Host();
    return type != nullptr && type->ModifyPhase != nullptr &&
           type->ModifyPhase(host.Table(), host.HandleOf(*s.Host)) != 0;
}

// Handles of the interactive studies only, in the manager's order.
std::vector<VelqStudyHandle> DrawingServices::DrawingHandles() const {
    std::vector<VelqStudyHandle> out;
    for (std::size_t i = 0; i < manager_.StudyCount(); ++i) {
        const TStudio& s = *manager_.StudyAt(i);
        if (s.IsInteractive())
            out.push_back(manager_.Host().HandleOf(*s.Host));
    }
    return out;
}

TStudio* DrawingServices::StudyOf(VelqStudyHandle h) const {
    const HostedStudy* hosted = manager_.Host().FromHandle(h);
    // Gives nullptr when the handle no longer resolves, or when no study has the hosted name.
    return hosted ? manager_.FindStudy(hosted->name) : nullptr;
}

void DrawingServices::ResetDrawings() {
    for (VelqStudyHandle h : DrawingHandles())
        if (HostedStudy* s = manager_.Host().FromHandle(h))
            manager_.Host().Recalc(*s, kRecalcReset);
}

void DrawingServices::BeginPlacing(TStudio* drawing) {
    // A null or non-interactive study ends placing instead of starting it.
    placing_ = drawing != nullptr && drawing->IsInteractive()
                   ? manager_.Host().HandleOf(*drawing->Host)
                   : VELQ_NULL_STUDY;
}

TStudio* DrawingServices::Placing() const {
    return placing_ == VELQ_NULL_STUDY ? nullptr : StudyOf(placing_);
}

// The half-placed drawing is removed from the manager. placing_ is cleared first, so Placing
// returns nullptr from then on.
void DrawingServices::CancelPlacing() {
    TStudio* s = Placing();
    placing_ = VELQ_NULL_STUDY;
    if (s != nullptr)
        manager_.RemoveStudy(s);
}

// Placing ends once the drawing leaves its modify phase, or if it has vanished.
void DrawingServices::AfterPlacingStep() {
    TStudio* s = Placing();
    if (s == nullptr || !InModifyPhase(*s))
        placing_ = VELQ_NULL_STUDY;
}

// Returns true when a placement took the event, and false so the caller can handle it otherwise.
bool DrawingServices::MouseDown(int x, int y) {
    TStudio* s = Placing();
    if (s == nullptr)
        return false;
    RefreshViews();
    // Placed on a study that went away (or has no axis): the drawing is dropped.
    if (!s->Placement().empty() && AxisOf(*s) == nullptr) {
        CancelPlacing();
        return true;
    }
    const auto* type = Interactive(*s);
    StudyHost& host = manager_.Host();
    if (type->InsPointMouseDown)
        type->InsPointMouseDown(host.Table(), host.HandleOf(*s->Host), host.TimeIsDate() ? 1 : 0,
                                x, y);
    AfterPlacingStep();
    return true;
}

bool DrawingServices::MouseUp(int x, int y) {
    TStudio* s = Placing();
    if (s == nullptr)
        return false;
    RefreshViews();
    // Unlike MouseDown, a lost axis here only ends placing and keeps the study.
    if (!s->Placement().empty() && AxisOf(*s) == nullptr) {
        placing_ = VELQ_NULL_STUDY;
        return true;
    }
    const auto* type = Interactive(*s);
    StudyHost& host = manager_.Host();
    if (type->InsPointMouseUp)
        type->InsPointMouseUp(host.Table(), host.HandleOf(*s->Host), host.TimeIsDate() ? 1 : 0, x,
                              y);
    AfterPlacingStep();
    return true;
}

void DrawingServices::PaintLayer(DisplayList& out) {
    RefreshViews();
    target_ = &out;
    StudyHost& host = manager_.Host();
    for (VelqStudyHandle h : DrawingHandles()) {
        TStudio* s = StudyOf(h);
        // Skips drawings that are hidden, the one being placed (PaintOverlay draws that), those
        // still in modify phase, and those placed on a study that no longer exists.
        if (s == nullptr || !s->Visible || h == placing_)
            continue;
        const auto* type = Interactive(*s);
        if (type->Draw == nullptr || InModifyPhase(*s))
            continue;
        if (!s->Placement().empty() && manager_.FindStudy(s->Placement()) == nullptr)
            continue;
        type->Draw(host.Table(), h, host.TimeIsDate() ? 1 : 0, ChartView(), MainXAxis(),
                   AxisOf(*s));
    }
    target_ = nullptr;
}

void DrawingServices::PaintOverlay(DisplayList& out, int x, int y) {
    TStudio* s = Placing();
    if (s == nullptr)
        return;
    const auto* type = Interactive(*s);
    // Only the drawing being placed, while in modify phase, is drawn here, with the current mouse
    // position.
    if (type->DrawModify == nullptr || !InModifyPhase(*s))
        return;
    RefreshViews();
    target_ = &out;
    StudyHost& host = manager_.Host();
    type->DrawModify(host.Table(), placing_, host.TimeIsDate() ? 1 : 0, ChartView(), MainXAxis(),
                     AxisOf(*s), x, y);
    target_ = nullptr;
}

TStudio* DrawingServices::DrawingAt(int x, int y, double tolerance) {
    RefreshViews();
    StudyHost& host = manager_.Host();
    std::vector<TStudio*> candidates;
    std::vector<double> distances;
    for (VelqStudyHandle h : DrawingHandles()) {
        TStudio* s = StudyOf(h);
        // Only visible drawings placed on an existing study that have a DistPoint callback can be
        // hit.
        if (s == nullptr || !s->Visible || h == placing_ || s->Placement().empty() ||
            manager_.FindStudy(s->Placement()) == nullptr)
            continue;
        const auto* type = Interactive(*s);
        if (type->DistPoint == nullptr)
            continue;
        candidates.push_back(s);
        distances.push_back(type->DistPoint(host.Table(), h, x, y, ChartView(), MainXAxis(),
                                            AxisOf(*s)));
    }
    const int best = PickNearestDrawing(distances);
    // best < 0 means nothing was picked. A pick further than tolerance also counts as no hit.
    if (best < 0 || distances[static_cast<std::size_t>(best)] > tolerance)
        return nullptr;
    return candidates[static_cast<std::size_t>(best)];
}

// Reads and clears the flag, so it reports true once after FindNearestPointStPos or
// FindNearestStudio has changed a caller's placement.
bool DrawingServices::TakeRelayoutWanted() {
    const bool wanted = relayout_wanted_;
    relayout_wanted_ = false;
    return wanted;
}

// ---- services ------------------------------------------------------------------------

bool DrawingServices::FindNearPoint(HostedStudy&, std::string_view series_name, int param_code,
                                    double& x, double& y, bool x_is_date) {
    // Series names are tried first, then study names.
    const TStudioSeries* line = manager_.FindSeries(series_name);
    if (line == nullptr) {
        // A study's name stands for its first line.
        const TStudio* s = manager_.FindStudy(series_name);
        if (s == nullptr || s->Lines.empty())
            return false;
        line = &s->Lines.front();
    }
    const HostSeries* series = line->Series;
    if (series == nullptr || series->Empty())
        return false;
    StudyHost& host = manager_.Host();
    // Conversion applies when the caller's x kind differs from the host's: GetValueX turns a date
    // into a fractional point index, or the reverse.
    const bool convert = x_is_date != host.TimeIsDate();
    const TStudio* owner = manager_.FindStudyBySeries(series_name);
    HostedStudy* any = owner ? owner->Host : nullptr;
    double display = x;
    if (convert && any != nullptr)
        display = GetValueX(*any, x, /*to_point=*/x_is_date);
    const std::size_t i = NearestIndex(series->x, series->Count(), display);
    if (i == std::string::npos)
        return false;
    double value = series->y[i];
    // For candle series with an open column, codes 2, 3 and 4 pick open, high and low. Any other
    // code keeps y.
    if (series->Kind() == VELQ_LINE_CANDLE && series->open.size() > i) {
        if (param_code == 2)
            value = series->open[i];
        else if (param_code == 3)
            value = series->high[i];
        else if (param_code == 4)
            value = series->low[i];
    }
    double nx = series->x[i];
    // Converts the found x back into the caller's kind.
    if (convert && any != nullptr)
        nx = GetValueX(*any, nx, /*to_point=*/!x_is_date);
    if (!std::isfinite(nx) || !std::isfinite(value))
        return false;
    x = nx;
    y = value;
    return true;
}

bool DrawingServices::FindNearestPointStPos(HostedStudy& caller, std::int32_t x, std::int32_t y,
                                            double& time_value, double& value) {
    const PlotRect& plot = model_.Plot();
    // Pixels outside the plot give false before any views are refreshed.
    if (x < plot.left || x > plot.Right() || y < plot.top || y > plot.Bottom())
        return false;
    RefreshViews();
    for (TStudio* owner : manager_.PaneOwners()) {
        const int axis = AxisIndexOf(*owner);
        // Takes the first owner, in PaneOwners order, with an axis whose pane bottom is at or
        // below y.
        if (axis < 0 || model_.AxisBottom(axis) < y)
            continue;
        // A caller that owns that pane cannot be placed on itself.
        if (&caller == owner->Host)
            return false;
        if (caller.placement != owner->Name()) {
            caller.placement = owner->Name();
            relayout_wanted_ = true;
        }
        time_value = model_.PixelToX(x);
        value = model_.PixelToValue(axis, y);
        return std::isfinite(time_value) && std::isfinite(value);
    }
    return false;
}

HostedStudy* DrawingServices::FindNearestStudio(HostedStudy& caller, std::int32_t x,
                                                std::int32_t y, std::string_view codes,
                                                VelqAxisRef& x_axis, VelqAxisRef& y_axis) {
    // Only drawings whose type code is among the dash-separated codes are considered. Drawings
    // without DistPoint get distance -1.
    const std::vector<std::string_view> wanted = SplitCodes(codes);
    StudyHost& host = manager_.Host();
    std::vector<TStudio*> candidates;
    std::vector<double> distances;
    for (VelqStudyHandle h : DrawingHandles()) {
        TStudio* s = StudyOf(h);
        if (s == nullptr || s->Host == &caller || !s->Visible ||
            std::find(wanted.begin(), wanted.end(), s->Host->type->Code()) == wanted.end())
            continue;
        VelqAxisRef ya = AxisOf(*s);
        if (ya == nullptr)
            continue;
        const auto* type = Interactive(*s);
        candidates.push_back(s);
        distances.push_back(type->DistPoint ? type->DistPoint(host.Table(), h, x, y, ChartView(),
                                                              MainXAxis(), ya)
                                            : -1);
    }
    if (candidates.empty())
        return nullptr;
    const int best = PickNearestDrawing(distances);
    // When no nearest one is picked, the first candidate is used, so a study is returned whenever
    // any matched.
    TStudio* found = candidates[static_cast<std::size_t>(best < 0 ? 0 : best)];
    if (caller.placement != found->Placement()) {
        caller.placement = found->Placement();
        relayout_wanted_ = true;
    }
    x_axis = MainXAxis();
    y_axis = AxisOf(*found);
    return found->Host;
}

const SecurityData* DrawingServices::MainData(const HostedStudy& caller) const {
    const TStudio* s = manager_.FindStudy(caller.name);
    // Follows the placement chain from the caller's study up to the first security with data. The
    // depth limit of 64 stops a circular chain.
    for (int depth = 0; s != nullptr && depth < 64; ++depth) {
        if (s->IsSecurity() && s->Host->data)
            return s->Host->data.get();
        s = s->Placement().empty() ? nullptr : manager_.FindStudy(s->Placement());
    }
    // Falls back to the first security with data in the manager's order.
    for (std::size_t i = 0; i < manager_.StudyCount(); ++i) {
        const TStudio& any = *manager_.StudyAt(i);
        if (any.IsSecurity() && any.Host->data)
            return any.Host->data.get();
    }
    return nullptr;
}

double DrawingServices::GetValueX(HostedStudy& caller, double x, bool to_point) {
    const SecurityData* data = MainData(caller);
    if (data == nullptr)
        return -1;
    // to_point turns a time into a fractional point index; otherwise a point index is turned into
    // a time.
    std::span<const double> times = data->Column(Field::X);
    return to_point ? PointOfTime(times, x) : TimeOfPoint(times, x);
}

void DrawingServices::DrawShape(HostedStudy& caller, int shape, const HostSeries& series,
                                const std::array<std::int32_t, 8>& args) {
    if (target_ == nullptr)
        return; // outside a paint pass there is nothing to draw on
    DisplayItem item;
    item.kind = DisplayItem::Kind::Shape;
    item.shape = shape;
    item.args = args;
    const TStudioSeries* line = manager_.FindSeries(series.Name());
    // The line's own colour wins when it is nonzero; otherwise the series colour is used.
    item.color = line != nullptr && line->Color != 0 ? line->Color : series.color;
    item.dotted = series.dotted;
    // selected_ marks the drawing drawn one pixel wider.
    item.selected = &caller == selected_;
    target_->push_back(std::move(item));
}

void DrawingServices::WriteText(HostedStudy& caller, std::string_view text, std::int32_t x,
                                std::int32_t y) {
    if (target_ == nullptr)
        return;
    DisplayItem item;
    item.kind = DisplayItem::Kind::Text;
    item.args[0] = x;
    item.args[1] = y;
    item.text = std::string(text);
    const TStudio* s = manager_.FindStudy(caller.name);
    // Uses the first line's colour, or that line's series colour when the colour is 0. A study
    // without lines leaves colour 0.
    if (s != nullptr && !s->Lines.empty())
        item.color = s->Lines.front().Color != 0 || s->Lines.front().Series == nullptr
                         ? s->Lines.front().Color
                         : s->Lines.front().Series->color;
    target_->push_back(std::move(item));
}

bool DrawingServices::GetPosValues(HostedStudy&, std::string_view name, bool by_series,
                                   VelqAxisRef& x_axis, VelqAxisRef& y_axis, bool& point_figure) {
    // by_series means name is a series name. Point-and-figure series switch to the second x view,
    // and point_figure is left unchanged otherwise.
    const TStudio* study = by_series ? manager_.FindStudyBySeries(name) : manager_.FindStudy(name);
    if (study == nullptr)
        return false;
    y_axis = AxisOf(*study);
    x_axis = MainXAxis();
    if (by_series) {
        const TStudioSeries* line = manager_.FindSeries(name);
        if (line != nullptr && line->Kind == VELQ_LINE_POINT_FIGURE) {
            x_axis = &x2_view_;
            point_figure = true;
        }
    }
    // False when the study has no axis, although x_axis has already been set.
    return y_axis != nullptr;
}

} // namespace velq
