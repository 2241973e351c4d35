/*
 * Lays a grouped bar chart out with the painter's own font metrics, then paints the returned
 * layout in a fixed order: titles, grey grid lines, the axis and zero line, tick labels, bars with
 * optional depth faces, value labels, category labels and the legend. Layout coordinates are
 * relative to `area`, so the painter is translated to its top-left corner and restored at the end,
 * leaving the caller's painter state as it was. The layout is returned so the caller can reuse its
 * positions.
 */
#include "charts/ui/grouped_bar_painter.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>

namespace velq {

namespace {

// Unpacks a 0xRRGGBB value byte by byte: 0x102030 gives red 16, green 32 and blue 48. Bits above
// the low 24 are ignored.
QColor Rgb(std::uint32_t rgb) {
    return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>(rgb & 0xFF));
}

// The explicit size makes every byte of the string count, embedded NULs included.
QString Text(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

GroupedBarLayout PaintGroupedBars(QPainter& painter, const QRectF& area,
                                  const GroupedBarInput& input) {
    // Measuring with the painter's font and device keeps the layout's text widths in step with
    // what drawText produces on that device.
    const QFontMetricsF metrics(painter.font(), painter.device());
    TextMeasure measure;
    measure.width = [&](const std::string& s) { return metrics.horizontalAdvance(Text(s)); };
    measure.line_height = metrics.height();
    const GroupedBarLayout layout = LayOutGroupedBars(input, area.width(), area.height(), measure);

    painter.save();
    painter.translate(area.topLeft());
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The pen colour on entry is kept as the ink for axes, labels and legend, because the grid
    // pass below replaces the pen.
    const QColor ink = painter.pen().color();

    for (const auto& t : layout.titles) {
        const QString s = Text(t.text);
        // Titles are centred on t.x, and t.y is the text baseline.
        painter.drawText(QPointF(t.x - metrics.horizontalAdvance(s) / 2, t.y), s);
    }
    // Axis and its grid lines.
    const auto& p = layout.plot;
    // A width-0 pen is cosmetic, one device pixel under any transform. The grid is drawn before
    // the axis so the axis lines cover it.
    painter.setPen(QPen(QColor(200, 200, 200), 0));
    for (const auto& tick : layout.ticks)
        painter.drawLine(QPointF(p.x, tick.y), QPointF(p.x + p.w, tick.y));
    painter.setPen(QPen(ink, 0));
    painter.drawLine(QPointF(p.x, p.y), QPointF(p.x, p.y + p.h));
    painter.drawLine(QPointF(p.x, layout.zero_y), QPointF(p.x + p.w, layout.zero_y));
    for (const auto& tick : layout.ticks) {
        const QString s = Text(tick.text);
        // Tick labels end 4 units left of the axis and drop by half the ascent, so they sit
        // roughly centred on their tick line.
        painter.drawText(QPointF(p.x - metrics.horizontalAdvance(s) - 4,
                                 tick.y + metrics.ascent() / 2), s);
    }
    // Bars, each with its drawn depth when asked.
    const double dx = layout.depth_dx, dy = layout.depth_dy;
    for (const auto& bar : layout.bars) {
        // bar.series must index input.series. No bounds check is made here.
        const QColor fill = Rgb(input.series[static_cast<std::size_t>(bar.series)].rgb);
        const QRectF r(bar.rect.x, bar.rect.y, bar.rect.w, bar.rect.h);
        painter.setPen(QPen(fill.darker(150), 0));
        // Only dx is tested. When it is non-zero, the darker right face and the lighter top face
        // are drawn as parallelograms shifted by (dx, dy), then the front rectangle over them.
        if (dx != 0) {
            painter.setBrush(fill.darker(130));
            painter.drawPolygon(QPolygonF({r.topRight(), r.topRight() + QPointF(dx, dy),
                                           r.bottomRight() + QPointF(dx, dy), r.bottomRight()}));
            painter.setBrush(fill.lighter(120));
            painter.drawPolygon(QPolygonF({r.topLeft(), r.topLeft() + QPointF(dx, dy),
                                           r.topRight() + QPointF(dx, dy), r.topRight()}));
        }
        painter.setBrush(fill);
        painter.drawRect(r);
    }
    painter.setPen(QPen(ink, 0));
    painter.setBrush(Qt::NoBrush);
    for (const auto& bar : layout.bars) {
        if (bar.label.empty())
            continue;
        const QString s = Text(bar.label);
        painter.drawText(QPointF(bar.label_x - metrics.horizontalAdvance(s) / 2, bar.label_y), s);
    }
    for (const auto& label : layout.category_labels) {
        const QString s = Text(label.text);
        if (label.rotated) {
            painter.save();
            painter.translate(label.x, label.y);
            // A rotated label turns 90 degrees clockwise around (x, y), so it runs downward from
            // its anchor and is not centred.
            painter.rotate(90);
            painter.drawText(QPointF(0, 0), s);
            painter.restore();
        } else {
            painter.drawText(QPointF(label.x - metrics.horizontalAdvance(s) / 2, label.y), s);
        }
    }
    for (const auto& entry : layout.legend) {
        // Swatches keep the ink pen from above, so each gets an ink outline around its series
        // colour.
        painter.setBrush(Rgb(entry.rgb));
        painter.drawRect(QRectF(entry.swatch.x, entry.swatch.y, entry.swatch.w, entry.swatch.h));
        painter.drawText(QPointF(entry.text_x, entry.text_y), Text(entry.text));
    }
    painter.restore();
    return layout;
}

} // namespace velq
