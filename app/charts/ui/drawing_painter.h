#pragma once
// Paints what the drawing tools put in a display list: each shape with its series' pen
// (dotted for reference lines, one pixel wider when selected), texts in an 8-pixel sans
// font, everything clipped to the plot.
#include "charts/model/chart_model.h"
#include "charts/model/display_list.h"

#include <QPainter>
#include <QRegion>

namespace velq {

void PaintDisplayList(QPainter& p, const PlotRect& plot, const DisplayList& list);

// The part of the plot the list paints, pens and anti-aliasing included: a long line is
// covered by short boxes along it, so that a rubber band across the chart repaints a band,
// not the whole plot.
QRegion DisplayListRegion(const PlotRect& plot, const DisplayList& list);

} // namespace velq
