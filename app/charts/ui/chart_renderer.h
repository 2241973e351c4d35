#pragma once
// Paints the headless chart model with QPainter: pane frames, value and time axes, and the
// series from their per-pixel-column reduction (line, candles, OHLC bars, histogram, area).
// The same code paints a widget, an image, a printer page or an SVG file.
#include "charts/model/chart_model.h"

#include <QColor>
#include <QPainter>
#include <QRegion>
#include <QRect>
#include <QVector>
#include <functional>
#include <string>

namespace velq {

struct ChartPaintStyle {
    QColor background = QColor(255, 255, 255);
    QColor frame = QColor(160, 160, 160);
    QColor grid = QColor(232, 232, 232);
    QColor text = QColor(40, 40, 40);
    QColor rising = QColor(0, 150, 0);
    QColor falling = QColor(200, 0, 0);
    int right_margin = 64;  // value labels
    int bottom_margin = 32; // time labels
};

// The label of an x value on the time axis (previous: the x of the label before, or NaN).
using TimeLabelFn = std::function<std::string(double x, double previous)>;

// Computes the plot rectangle for a canvas of width x height.
PlotRect PlotFor(int width, int height, const ChartPaintStyle& style);

// Paints everything but the overlay.
void PaintChart(QPainter& p, const ChartModel& model, const ChartPaintStyle& style,
                const TimeLabelFn& time_label);

// The crosshair and its two annotations at pixel (x, y), inside the plot. `under`: what the
// device shows beneath the crosshair (the cached layer), from which the two dashed lines are
// composed and copied in; null when something else was painted over the layer there, and
// the lines are then stroked.
void PaintCrosshair(QPainter& p, const QImage* under, const ChartModel& model,
                    const ChartPaintStyle& style, double x, double y, const QString& value_text,
                    const QString& time_text);

// What PaintCrosshair at (x, y) covers, with a pixel to spare: the two lines and the two
// annotation boxes. A move repaints the old and the new one from the cached layer, not the
// whole canvas.
QRegion CrosshairRegion(const ChartModel& model, const ChartPaintStyle& style, const QFont& font,
                        double x, double y, const QString& value_text, const QString& time_text);

// Copies `region` of the cached layer onto the painter's device (same logical size).
void BlitRegion(QPainter& p, const QImage& layer, const QRegion& region);

QColor ColorOf(std::uint32_t bgr);

// Fills whole-pixel rectangles in an opaque colour inside clip (the painter's current clip,
// set by the caller), as QPainter::drawRects with no pen would, but faster on a plain image.
void FillSpans(QPainter& p, const QVector<QRect>& spans, const QColor& color, const QRectF& clip);

} // namespace velq
