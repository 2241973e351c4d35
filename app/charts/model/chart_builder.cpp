/*
 * Turns the study manager's state into a ChartModel and switches which price representation is
 * shown. BuildChartModel clears the model, creates each vertical axis once for its axis owner the
 * first time it is needed, and adds one series per visible line that has a series. ApplyPriceStyle
 * only toggles line visibility and then asks the manager to relayout. KindOfLine maps a line's
 * kind and the chosen style to the series kind that is drawn.
 */
#include "charts/model/chart_builder.h"

#include "plugin-contract/velq_study_abi.h"

#include <map>

namespace velq {

SeriesKind KindOfLine(int line_kind, PriceStyle style) {
    switch (line_kind) {
    // Only candle lines depend on the style: Bars gives OHLC bars, and every other style gives
    // candles. Unknown kinds become lines.
    case VELQ_LINE_CANDLE:
        return style == PriceStyle::Bars ? SeriesKind::OhlcBar : SeriesKind::Candle;
    case VELQ_LINE_VOLUME:
        return SeriesKind::Histogram;
    case VELQ_LINE_AREA:
        return SeriesKind::Area;
    case VELQ_LINE_POINT_FIGURE:
        return SeriesKind::PointFigure;
    case VELQ_LINE_HORIZ_BAR:
        return SeriesKind::HorizBar;
    default:
        return SeriesKind::Line;
    }
}

void ApplyPriceStyle(TStudioManager& manager, PriceStyle style) {
    // Line, and any style not listed below, keeps the fast line kind.
    int wanted = VELQ_LINE_FAST;
    if (style == PriceStyle::Candles || style == PriceStyle::Bars)
        wanted = VELQ_LINE_CANDLE;
    else if (style == PriceStyle::Area)
        wanted = VELQ_LINE_AREA;
    else if (style == PriceStyle::PointFigure)
        wanted = VELQ_LINE_POINT_FIGURE;
    for (std::size_t i = 0; i < manager.StudyCount(); ++i) {
        TStudio& s = *manager.StudyAt(i);
        // Only securities whose value type is 0 are switched.
        if (!s.IsSecurity() || s.ValueType() != 0)
            continue;
        // Fixed lines and lines of other kinds keep their visibility; among the four price kinds,
        // only the one matching wanted shows.
        for (TStudioSeries& line : s.Lines)
            if (!line.Fixed && (line.Kind == VELQ_LINE_FAST || line.Kind == VELQ_LINE_CANDLE ||
                                line.Kind == VELQ_LINE_AREA || line.Kind == VELQ_LINE_POINT_FIGURE))
                line.Visible = line.Kind == wanted;
    }
    manager.Relayout(0);
}

std::vector<int> BuildChartModel(TStudioManager& manager, ChartModel& model, PriceStyle style) {
    model.Clear();
    std::map<const TStudio*, int> axes;
    // Axes are memoised by owning study, so studies with the same axis owner get one axis id.
    auto axis_of = [&](const TStudio& study) {
        const TStudio* owner = manager.AxisOwnerOf(study);
        auto it = axes.find(owner);
        if (it != axes.end())
            return it->second;
        VerticalAxis a;
        a.title = "Axis" + owner->Name();
        const TStudio* pane = manager.PaneOwnerOf(*owner);
        // The vertical extent comes from the pane owner when there is one, else from the axis
        // owner itself.
        const TStudio& extent = pane ? *pane : *owner;
        a.start_pct = extent.PaneStart;
        a.end_pct = extent.PaneEnd;
        a.labels = owner->LabelsShown;
        a.fixed_min = owner->Host->type->Record.FixedMinimum != 0;
        a.fixed_max = owner->Host->type->Record.FixedMaximum != 0;
        a.volume = owner->IsSecurity() && owner->ValueType() == 5;
        const int id = model.AddAxis(a);
        axes.emplace(owner, id);
        return id;
    };
    std::vector<int> pane_axes;
    // Pane owners' axes are made first, so the returned list follows pane order and their ids come
    // before any other axis.
    for (TStudio* owner : manager.PaneOwners())
        pane_axes.push_back(axis_of(*owner));
    for (std::size_t i = 0; i < manager.StudyCount(); ++i) {
        TStudio& s = *manager.StudyAt(i);
        // Hidden studies, interactive ones and studies without a pane owner get no axis and no
        // series.
        if (!s.Visible || s.IsInteractive() || manager.PaneOwnerOf(s) == nullptr)
            continue;
        const int axis = axis_of(s);
        for (const TStudioSeries& line : s.Lines) {
            if (!line.Visible || line.Series == nullptr)
                continue;
            ChartSeries cs;
            cs.name = line.Key;
            cs.caption = line.Caption;
            cs.kind = KindOfLine(line.Kind, style);
            cs.source = line.Series;
            cs.axis = axis;
            // A line colour of 0 counts as unset, and the series' own colour is used instead.
            cs.color = line.Color != 0 ? line.Color : line.Series->color;
            cs.origin = line.Series->origin;
            model.AddSeries(cs);
        }
    }
    return pane_axes;
}

} // namespace velq
