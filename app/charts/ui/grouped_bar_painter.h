#pragma once
// Paints a grouped bar chart laid out by LayOutGroupedBars with a QPainter: one path for the
// window, an image and a printed page.
#include "charts/model/grouped_bar_layout.h"

#include <QRectF>

class QPainter;

namespace velq {

// Lays the chart out in `area` with the painter's font and paints it; returns the layout.
GroupedBarLayout PaintGroupedBars(QPainter& painter, const QRectF& area,
                                  const GroupedBarInput& input);

} // namespace velq
