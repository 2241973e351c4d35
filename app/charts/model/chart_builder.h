#pragma once
// Fills the headless chart model from the study manager: one vertical axis per axis-owning
// study, placed in its pane, and one chart series per visible line.
#include "charts/model/chart_model.h"
#include "charts/studies/studio_manager.h"

namespace velq {

// Security representation of the chart type switch: which kind of price series shows.
enum class PriceStyle { Line, Candles, Bars, Area, PointFigure };

SeriesKind KindOfLine(int line_kind, PriceStyle style);

// Rebuilds `model`'s axes and series (keeping its window); returns the axis of each pane
// owner in pane order.
std::vector<int> BuildChartModel(TStudioManager& manager, ChartModel& model, PriceStyle style);

// The chart type switch: on every security, the lines without the fixed flag of the
// chosen kind become visible, the others hidden.
void ApplyPriceStyle(TStudioManager& manager, PriceStyle style);

} // namespace velq
