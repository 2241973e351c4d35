#include "charts/ui/drawing_painter.h"

#include "charts/ui/chart_renderer.h"
#include "qtext/cp1252_qstring.h"

#include <QFont>
#include <QPen>
#include <cmath>

namespace velq {
namespace {

// Angle of the radial from the centre through (x, y), in degrees counter-clockwise from
// three o'clock as the canvas shows it (rows grow downwards).
double RadialDegrees(double cx, double cy, double x, double y) {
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
        const double r = a[2] / 2.0;
        if (item.shape == 4)
            p.setBrush(p.pen().color());
        p.drawEllipse(QPointF(a[0], a[1]), r, r);
        p.setBrush(Qt::NoBrush);
        break;
    }
    case 2: {
        const double w = a[2] / 2.0, h = a[3] / 2.0;
        p.drawLine(QPointF(a[0] - w, a[1] - h), QPointF(a[0] + w, a[1] + h));
        p.drawLine(QPointF(a[0] - w, a[1] + h), QPointF(a[0] + w, a[1] - h));
        break;
    }
    case 3: {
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
        while (span <= 0)
            span += 360;
        p.drawArc(box, int(std::lround(from * 16)), int(std::lround(span * 16)));
        break;
    }
    default:
        break;
    }
}

} // namespace

void PaintDisplayList(QPainter& p, const PlotRect& plot, const DisplayList& list) {
    if (list.empty())
        return;
    p.save();
    p.setClipRect(QRectF(plot.left, plot.top, plot.width, plot.height));
    p.setRenderHint(QPainter::Antialiasing, true);
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(8);
    p.setFont(font);
    for (const DisplayItem& item : list) {
        QPen pen(ColorOf(item.color));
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
