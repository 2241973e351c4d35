#include "charts/ui/chart_renderer.h"

#include "charts/chart_navigation.h"
#include "charts/study_series.h"

#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <optional>
#include <vector>

namespace velq {
namespace {

// A "nice" step for about `count` ticks over span.
double NiceStep(double span, int count) {
    if (!(span > 0) || count <= 0)
        return 1;
    const double raw = span / count;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / mag;
    const double nice = f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10;
    return nice * mag;
}

QString ValueLabel(double v, double step, bool volume) {
    if (volume)
        return QString::fromStdString(VolumeAxisLabel(v));
    int decimals = 0;
    while (decimals < 4 && std::fabs(step * std::pow(10.0, decimals) -
                                     std::round(step * std::pow(10.0, decimals))) > 1e-9)
        ++decimals;
    return QString::number(v, 'f', decimals);
}

void PaintSeries(QPainter& p, const ChartModel& m, int index, const ChartPaintStyle& style) {
    const ChartSeries& s = m.Series(index);
    if (!s.visible || s.source == nullptr || s.axis < 0 ||
        static_cast<std::size_t>(s.axis) >= m.AxisCount())
        return;
    const std::vector<PixelColumn> cols = m.Decimate(index);
    if (cols.empty())
        return;
    const QColor color = ColorOf(s.color);
    const double top = m.AxisTop(s.axis), bottom = m.AxisBottom(s.axis);
    if (!(bottom > top))
        return;
    p.save();
    // Each series stays inside its own pane.
    p.setClipRect(QRectF(m.Plot().left, top, m.Plot().width, bottom - top));
    auto y = [&](double v) { return m.ValueToPixel(s.axis, v); };
    switch (s.kind) {
    case SeriesKind::Candle:
    case SeriesKind::OhlcBar: {
        const IndexRange vis = m.Visible(index);
        const long long n = vis.Empty() ? 0 : static_cast<long long>(vis.last - vis.first + 1);
        const int width = CandleWidth(m.Plot().width, n).value_or(3);
        const double half = width / 2.0;
        const HostSeries& src = *s.source;
        const QColor up_color = s.color ? color : style.rising;
        // Lines and bodies gathered by colour, then drawn in a few calls.
        QVector<QLineF> up_lines, down_lines;
        QVector<QRectF> up_bodies, down_bodies;
        up_lines.reserve(static_cast<qsizetype>(cols.size() * 3));
        for (const PixelColumn& c : cols) {
            const bool up = c.last >= c.first;
            QVector<QLineF>& lines = up ? up_lines : down_lines;
            const double x = c.px + 0.5;
            lines.append(QLineF(x, y(c.max), x, y(c.min)));
            if (c.first_index != c.last_index && width < 3)
                continue; // a merged column two pixels wide: its span says it all
            if (s.kind == SeriesKind::OhlcBar || c.first_index != c.last_index || width < 3) {
                lines.append(QLineF(x - half, y(c.first), x, y(c.first)));
                lines.append(QLineF(x, y(c.last), x + half, y(c.last)));
            } else {
                const double o = y(src.open[c.first_index]), cl = y(c.last);
                (up ? up_bodies : down_bodies)
                    .append(
                        QRectF(x - half, std::min(o, cl), width, std::max(1.0, std::fabs(o - cl))));
            }
        }
        p.setPen(QPen(up_color, 0));
        p.setBrush(QColor(255, 255, 255));
        p.drawRects(up_bodies);
        p.drawLines(up_lines);
        p.setPen(QPen(style.falling, 0));
        p.setBrush(style.falling);
        p.drawRects(down_bodies);
        p.drawLines(down_lines);
        p.setBrush(Qt::NoBrush);
        break;
    }
    case SeriesKind::Histogram: {
        const double base = y(s.origin);
        QVector<QLineF> lines;
        lines.reserve(static_cast<qsizetype>(cols.size()));
        for (const PixelColumn& c : cols) {
            const double v =
                std::fabs(c.max - s.origin) >= std::fabs(c.min - s.origin) ? c.max : c.min;
            lines.append(QLineF(c.px + 0.5, base, c.px + 0.5, y(v)));
        }
        p.setPen(QPen(color, 0));
        p.drawLines(lines);
        break;
    }
    case SeriesKind::Area: {
        QPolygonF poly;
        const double base = y(s.origin);
        poly << QPointF(cols.front().px + 0.5, base);
        for (const PixelColumn& c : cols)
            poly << QPointF(c.px + 0.5, y(c.last));
        poly << QPointF(cols.back().px + 0.5, base);
        QColor fill = color;
        fill.setAlpha(90);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawPolygon(poly);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(color, 0));
        p.drawPolyline(poly.mid(1, poly.size() - 2));
        break;
    }
    default: {
        // A line: a segment from each column's first value back to the previous column's
        // last, and the column's own span when several points share it.
        QVector<QLineF> lines;
        lines.reserve(static_cast<qsizetype>(cols.size() * 2));
        std::optional<QPointF> previous;
        for (const PixelColumn& c : cols) {
            const double x = c.px + 0.5;
            const QPointF first(x, y(c.first));
            if (previous)
                lines.append(QLineF(*previous, first));
            if (c.first_index != c.last_index)
                lines.append(QLineF(x, y(c.min), x, y(c.max)));
            previous = QPointF(x, y(c.last));
        }
        p.setPen(QPen(color, s.pen_width <= 1 ? 0 : s.pen_width));
        p.drawLines(lines);
        break;
    }
    }
    p.restore();
}

} // namespace

QColor ColorOf(std::uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

PlotRect PlotFor(int width, int height, const ChartPaintStyle& style) {
    PlotRect r;
    r.left = 4;
    r.top = 4;
    r.width = std::max(0, width - style.right_margin - 4);
    r.height = std::max(0, height - style.bottom_margin - 4);
    return r;
}

void PaintChart(QPainter& p, const ChartModel& m, const ChartPaintStyle& style,
                const TimeLabelFn& time_label) {
    const PlotRect& plot = m.Plot();
    p.fillRect(QRectF(0, 0, plot.Right() + style.right_margin + 4,
                      plot.Bottom() + style.bottom_margin + 4),
               style.background);
    if (!(plot.width > 0) || !(plot.height > 0))
        return;
    QFont font = p.font();
    font.setPointSizeF(7.5);
    p.setFont(font);
    const QFontMetricsF fm(font);

    // Panes: grid lines and value labels of the axes that show them.
    for (std::size_t a = 0; a < m.AxisCount(); ++a) {
        const VerticalAxis& axis = m.Axis(static_cast<int>(a));
        const int ai = static_cast<int>(a);
        const double top = m.AxisTop(ai), bottom = m.AxisBottom(ai);
        if (!axis.labels || !(bottom - top > 8))
            continue;
        const int ticks = std::max(1, static_cast<int>((bottom - top) / 40));
        const double step = NiceStep(axis.max - axis.min, ticks);
        p.setPen(style.frame);
        p.drawLine(QPointF(plot.left, bottom), QPointF(plot.Right(), bottom));
        for (double v = std::ceil(axis.min / step) * step; v <= axis.max; v += step) {
            const double py = m.ValueToPixel(ai, v);
            if (py < top + 4 || py > bottom - 4)
                continue;
            p.setPen(style.grid);
            p.drawLine(QPointF(plot.left, py), QPointF(plot.Right(), py));
            p.setPen(style.text);
            p.drawText(QPointF(plot.Right() + 4, py + fm.ascent() / 2 - 1),
                       ValueLabel(v, step, axis.volume));
        }
    }
    // Time labels about every 90 pixels.
    p.setPen(style.text);
    double previous = std::nan("");
    for (double px = plot.left + 30; px < plot.Right() - 20; px += 90) {
        const double x = m.PixelToX(px);
        const QString text = QString::fromStdString(time_label ? time_label(x, previous) : "");
        previous = x;
        p.setPen(style.grid);
        p.drawLine(QPointF(px, plot.top), QPointF(px, plot.Bottom()));
        p.setPen(style.text);
        p.drawText(QRectF(px - 45, plot.Bottom() + 2, 90, style.bottom_margin - 2),
                   Qt::AlignHCenter | Qt::AlignTop, text);
    }
    for (std::size_t i = 0; i < m.SeriesCount(); ++i)
        PaintSeries(p, m, static_cast<int>(i), style);
    p.setPen(style.frame);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(plot.left, plot.top, plot.width, plot.height));
}

void PaintCrosshair(QPainter& p, const ChartModel& m, const ChartPaintStyle& style, double x,
                    double y, const QString& value_text, const QString& time_text) {
    const PlotRect& plot = m.Plot();
    p.setPen(QPen(QColor(90, 90, 90), 1, Qt::DashLine));
    p.drawLine(QPointF(plot.left, y), QPointF(plot.Right(), y));
    p.drawLine(QPointF(x, plot.top), QPointF(x, plot.Bottom()));
    const QFontMetricsF fm(p.font());
    auto box = [&](QPointF centre, const QString& text) {
        QRectF r = fm.boundingRect(text).adjusted(-3, -1, 3, 1);
        r.moveCenter(centre);
        p.fillRect(r, QColor(255, 255, 225));
        p.setPen(style.text);
        p.drawRect(r);
        p.drawText(r, Qt::AlignCenter, text);
    };
    if (!value_text.isEmpty())
        box(QPointF(plot.Right() + style.right_margin / 2.0, y), value_text);
    if (!time_text.isEmpty())
        box(QPointF(x, plot.top + fm.height() / 2 + 2), time_text);
}

} // namespace velq
