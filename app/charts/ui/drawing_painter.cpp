/*
 * Paints a display list's shapes and texts with QPainter, and computes the region they cover so
 * that callers can repaint only that region. Each item's shape number selects the drawing: a line,
 * a circle (filled for shape 4), an X, a plus, or an arc given by its box and two points on its
 * radials. Text goes from its anchor to the plot's right edge in a box 64 pixels high.
 * DisplayListRegion mirrors PaintDisplayList item by item and widens every box by kMargin. It
 * covers long lines with a chain of small boxes rather than one bounding box.
 */
#include "charts/ui/drawing_painter.h"

#include "charts/ui/chart_renderer.h"
#include "qtext/cp1252_qstring.h"

#include <QFont>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace velq {
namespace {

// Angle of the radial from the centre through (x, y), in degrees counter-clockwise from
// three o'clock as the canvas shows it (rows grow downwards).
double RadialDegrees(double cx, double cy, double x, double y) {
    // atan2 takes cy - y because rows grow downwards. Example: centre (0,0) and point (0,-10), ten
    // pixels up, gives atan2(10, 0) = 90 degrees.
    return std::atan2(cy - y, x - cx) * 180.0 / 3.14159265358979323846;
}

void PaintShape(QPainter& p, const DisplayItem& item) {
    const auto& a = item.args;
    switch (item.shape) {
    case 0:
        p.drawLine(QPointF(a[0], a[1]), QPointF(a[2], a[3]));
        break;
    case 1:
    case 4: {
        // a[2] is a diameter, halved for the radius. Shape 4 is filled with the pen colour, and
        // the brush is reset afterwards so later items stay unfilled.
        const double r = a[2] / 2.0;
        if (item.shape == 4)
            p.setBrush(p.pen().color());
        p.drawEllipse(QPointF(a[0], a[1]), r, r);
        p.setBrush(Qt::NoBrush);
        break;
    }
    case 2: {
        // The two diagonals of an a[2] by a[3] box centred on (a[0], a[1]).
        const double w = a[2] / 2.0, h = a[3] / 2.0;
        p.drawLine(QPointF(a[0] - w, a[1] - h), QPointF(a[0] + w, a[1] + h));
        p.drawLine(QPointF(a[0] - w, a[1] + h), QPointF(a[0] + w, a[1] - h));
        break;
    }
    case 3: {
        // A plus of the same size: one horizontal stroke and one vertical stroke through the
        // centre.
        const double w = a[2] / 2.0, h = a[3] / 2.0;
        p.drawLine(QPointF(a[0] - w, a[1]), QPointF(a[0] + w, a[1]));
        p.drawLine(QPointF(a[0], a[1] - h), QPointF(a[0], a[1] + h));
        break;
    }
    case 5: {
        const QRectF box(QPointF(a[0], a[1]), QPointF(a[2], a[3]));
        const QPointF c = box.center();
        const double from = RadialDegrees(c.x(), c.y(), a[4], a[5]);
        double span = RadialDegrees(c.x(), c.y(), a[6], a[7]) - from;
        // The span is forced into (0, 360], running counter-clockwise from the first radial to the
        // second, and equal radials give a full circle. Example: from 350 to 10 gives -340, which
        // becomes 20.
        while (span <= 0)
            span += 360;
        // QPainter takes arc angles in sixteenths of a degree.
        p.drawArc(box, int(std::lround(from * 16)), int(std::lround(span * 16)));
        break;
    }
    default:
        break;
    }
}

// Pen of two pixels, anti-aliasing and rounding.
constexpr int kMargin = 3;
// Length along a line's major axis covered by one box.
constexpr int kBoxStep = 24;

QRect Box(double x1, double y1, double x2, double y2) {
    // The box is normalized so reversed corners work, rounded outward to whole pixels, then
    // widened by kMargin on every side.
    return QRectF(QPointF(x1, y1), QPointF(x2, y2))
        .normalized()
        .toAlignedRect()
        .adjusted(-kMargin, -kMargin, kMargin, kMargin);
}

void AddLine(QRegion& region, double x1, double y1, double x2, double y2) {
    // Example: a line from (0,0) to (100,30) has a major length of 100, so ceil(100/24) = 5 steps
    // of 20 by 6 pixels are each boxed. The union hugs the line instead of covering a 100 by 30
    // rectangle. A zero-length line still gets one box.
    const double length = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
    const int steps = std::max(1, static_cast<int>(std::ceil(length / kBoxStep)));
    for (int i = 0; i < steps; ++i) {
        const double t0 = double(i) / steps, t1 = double(i + 1) / steps;
        region +=
            Box(x1 + (x2 - x1) * t0, y1 + (y2 - y1) * t0, x1 + (x2 - x1) * t1, y1 + (y2 - y1) * t1);
    }
}

} // namespace

QRegion DisplayListRegion(const PlotRect& plot, const DisplayList& list) {
    const QRect clip = QRectF(plot.left, plot.top, plot.width, plot.height).toAlignedRect();
    QRegion region;
    for (const DisplayItem& item : list) {
        const auto& a = item.args;
        if (item.kind == DisplayItem::Kind::Text) {
            // The same anchor-to-right-edge, 64-pixel-high rectangle that PaintDisplayList gives
            // drawText.
            region += QRect(a[0], a[1], int(plot.Right()) - a[0] + 1, 64);
            continue;
        }
        switch (item.shape) {
        case 0:
            AddLine(region, a[0], a[1], a[2], a[3]);
            break;
        case 1:
        case 4:
            region +=
                Box(a[0] - a[2] / 2.0, a[1] - a[2] / 2.0, a[0] + a[2] / 2.0, a[1] + a[2] / 2.0);
            break;
        case 2:
        case 3:
            region +=
                Box(a[0] - a[2] / 2.0, a[1] - a[3] / 2.0, a[0] + a[2] / 2.0, a[1] + a[3] / 2.0);
            break;
        default: // arcs: their whole box
            region += Box(a[0], a[1], a[2], a[3]);
            break;
        }
    }
    // The region is clipped to the plot widened by kMargin, because a pen on the plot's edge
    // paints a little past it.
    return region & clip.adjusted(-kMargin, -kMargin, kMargin, kMargin);
}

void PaintDisplayList(QPainter& p, const PlotRect& plot, const DisplayList& list) {
    if (list.empty())
        return;
    // save and restore give the caller back its clip, render hints, font and pen.
    p.save();
    p.setClipRect(QRectF(plot.left, plot.top, plot.width, plot.height));
    p.setRenderHint(QPainter::Antialiasing, true);
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(8);
    p.setFont(font);
    for (const DisplayItem& item : list) {
        QPen pen(ColorOf(item.color));
        // Selected items get a two-pixel pen, others one pixel.
        pen.setWidth(item.selected ? 2 : 1);
        pen.setStyle(item.dotted ? Qt::DotLine : Qt::SolidLine);
        p.setPen(pen);
        if (item.kind == DisplayItem::Kind::Text)
            p.drawText(QRectF(item.args[0], item.args[1], plot.Right() - item.args[0] + 1, 64),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, FromCp(item.text));
        else
            PaintShape(p, item);
    }
    p.restore();
}

} // namespace velq
