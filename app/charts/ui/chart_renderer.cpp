#include "charts/ui/chart_renderer.h"

#include "charts/model/chart_navigation.h"
#include "charts/model/point_figure_series.h"
#include "charts/studies/study_series.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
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

// Cosmetic pens of width 0 draw one pixel; a highlighted series draws one pixel wider.
QPen SeriesPen(const QColor& color, int width) {
    return QPen(color, width <= 1 ? 0 : width);
}

// A vertical run of pixels in column px between rows a and b. Dense columns are drawn as
// filled rectangles: a fill stores each pixel once, where a cosmetic line blends every pixel
// it touches, and tall runs are most of what a chart of many bars draws.
QRect Span(int px, double a, double b, int width) {
    const double lo = std::clamp(std::min(a, b), -1.0e6, 1.0e6);
    const double hi = std::clamp(std::max(a, b), -1.0e6, 1.0e6);
    const int top = static_cast<int>(std::floor(lo)), bottom = static_cast<int>(std::floor(hi));
    return QRect(px - (width - 1) / 2, top, width, bottom - top + 1);
}

void FillRects(QPainter& p, const QVector<QRect>& spans, const QColor& color) {
    if (spans.isEmpty())
        return;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRects(spans);
    p.restore();
}

// The image a painter writes straight into, with the device offset of its logical origin,
// when an opaque fill there is a plain store of one 32-bit value per pixel; null otherwise.
QImage* DirectTarget(QPainter& p, const QColor& color, QPoint& offset) {
    QPaintDevice* device = p.device();
    QPaintEngine* engine = p.paintEngine();
    if (device == nullptr || engine == nullptr || device->devType() != QInternal::Image ||
        engine->type() != QPaintEngine::Raster || !engine->systemClip().isEmpty())
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format f = image->format();
    if ((f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 &&
         f != QImage::Format_ARGB32_Premultiplied) ||
        !image->isDetached())
        return nullptr;
    if (color.alpha() != 255 || p.opacity() != 1.0 ||
        p.compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    const QTransform t = p.deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) ||
        t.dy() != std::floor(t.dy()))
        return nullptr;
    offset = QPoint(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
    return image;
}

} // namespace

// Fills the runs of a dense series inside the pane clip. Qt's raster fill walks a rectangle
// row by row, which for the one-pixel-wide, screen-tall runs of a chart of many bars costs a
// call per pixel; where the painter writes an RGB32/ARGB32 image with no transform but a
// whole-pixel shift, the rows surely inside the clip are stored straight into the image
// and only the rows the clip edge may cut (a fractional pane edge) go through the painter,
// so the picture is the same as the painter's own.
void FillSpans(QPainter& p, const QVector<QRect>& spans, const QColor& color, const QRectF& clip) {
    if (spans.isEmpty())
        return;
    QPoint offset;
    QImage* image = DirectTarget(p, color, offset);
    if (image == nullptr) {
        FillRects(p, spans, color);
        return;
    }
    // Logical rows and columns whose every pixel lies inside the clip, and inside the image.
    const int left = static_cast<int>(std::ceil(clip.left()));
    const int top = static_cast<int>(std::ceil(clip.top()));
    const int right = static_cast<int>(std::floor(clip.right())) - 1;
    const int bottom = static_cast<int>(std::floor(clip.bottom())) - 1;
    const QRect inner = QRect(QPoint(left, top), QPoint(right, bottom))
                            .intersected(image->rect().translated(-offset));
    const QRect band(QPoint(-(1 << 29), inner.top()), QPoint(1 << 29, inner.bottom()));
    const std::uint32_t value = 0xFF000000u | color.rgb();
    const qsizetype stride = image->bytesPerLine() / 4;
    auto* bits = reinterpret_cast<std::uint32_t*>(image->bits());
    QVector<QRect> edges;
    for (const QRect& r : spans) {
        if (r.isEmpty())
            continue;
        const QRect in = r.intersected(inner);
        // The parts above and below the sure rows, and any columns beside them, are left to
        // the painter's clip.
        if (in != r) {
            const QRect rows = r.intersected(band);
            if (rows.isEmpty()) {
                edges.append(r);
            } else {
                if (r.top() < rows.top())
                    edges.append(
                        QRect(QPoint(r.left(), r.top()), QPoint(r.right(), rows.top() - 1)));
                if (r.bottom() > rows.bottom())
                    edges.append(
                        QRect(QPoint(r.left(), rows.bottom() + 1), QPoint(r.right(), r.bottom())));
                if (rows.left() < inner.left())
                    edges.append(
                        QRect(QPoint(rows.left(), rows.top()),
                              QPoint(std::min(rows.right(), inner.left() - 1), rows.bottom())));
                if (rows.right() > inner.right())
                    edges.append(QRect(QPoint(std::max(rows.left(), inner.right() + 1), rows.top()),
                                       QPoint(rows.right(), rows.bottom())));
            }
        }
        if (in.isEmpty())
            continue;
        std::uint32_t* row = bits + (in.top() + offset.y()) * stride + (in.left() + offset.x());
        const int w = in.width();
        for (int y = in.top(); y <= in.bottom(); ++y, row += stride)
            for (int x = 0; x < w; ++x)
                row[x] = value;
    }
    FillRects(p, edges, color);
}

namespace {

// X symbols of rising columns (green), O symbols of falling ones (red), one per box.
void PaintPointFigure(QPainter& p, const ChartModel& m, const ChartSeries& s) {
    const TMyPointFigureSeries pf(*s.source);
    if (!pf.Drawable())
        return;
    const double box = m.ValueToPixel(s.axis, pf.BoxSize()) - m.ValueToPixel(s.axis, 0);
    const double unit = m.SecondXToPixel(1) - m.SecondXToPixel(0);
    const auto sym = TMyPointFigureSeries::SymbolSize(box, unit);
    const double hw = sym.width / 2, hh = sym.height / 2;
    const double lo = std::floor(m.X2Min()), hi = std::ceil(m.X2Max());
    QVector<QLineF> crosses;
    QVector<QRectF> circles;
    const std::vector<PointFigureColumn>& cols = s.source->Columns();
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const double n = static_cast<double>(i + 1);
        if (n < lo || n > hi)
            continue;
        const double x = m.SecondXToPixel(n);
        const double step = cols[i].falling ? -pf.BoxSize() : pf.BoxSize();
        const std::int32_t boxes = std::min<std::int32_t>(cols[i].boxes, 100000);
        for (std::int32_t k = 0; k < boxes; ++k) {
            const double y = m.ValueToPixel(s.axis, cols[i].base + k * step);
            if (cols[i].falling) {
                circles.append(QRectF(x - hw, y - hh, sym.width, sym.height));
            } else {
                crosses.append(QLineF(x - hw, y - hh, x + hw, y + hh));
                crosses.append(QLineF(x - hw, y + hh, x + hw, y - hh));
            }
        }
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(SeriesPen(QColor(0, 128, 0), s.pen_width));
    p.drawLines(crosses);
    p.setPen(SeriesPen(QColor(255, 0, 0), s.pen_width));
    for (const QRectF& r : circles)
        p.drawEllipse(r);
}

// Bars from the left edge of the second axis, one per point, x long, at height y.
void PaintHorizBars(QPainter& p, const ChartModel& m, const ChartSeries& s) {
    const HostSeries& src = *s.source;
    if (src.x.size() != src.y.size())
        return;
    QVector<QLineF> bars;
    bars.reserve(static_cast<qsizetype>(src.x.size()));
    const double base = m.SecondXToPixel(0);
    for (std::size_t k = 0; k < src.x.size(); ++k) {
        const double y = m.ValueToPixel(s.axis, src.y[k]);
        bars.append(QLineF(base, y, m.SecondXToPixel(src.x[k]), y));
    }
    p.setPen(SeriesPen(ColorOf(s.color), std::max(s.pen_width, 3)));
    p.drawLines(bars);
}

void PaintSeries(QPainter& p, const ChartModel& m, int index, const ChartPaintStyle& style) {
    const ChartSeries& s = m.Series(index);
    if (!s.visible || s.source == nullptr || s.axis < 0 ||
        static_cast<std::size_t>(s.axis) >= m.AxisCount())
        return;
    if (ChartModel::OwnXAxis(s.kind)) {
        const double top = m.AxisTop(s.axis), bottom = m.AxisBottom(s.axis);
        if (!(bottom > top))
            return;
        p.save();
        p.setClipRect(QRectF(m.Plot().left, top, m.Plot().width, bottom - top));
        if (s.kind == SeriesKind::PointFigure)
            PaintPointFigure(p, m, s);
        else
            PaintHorizBars(p, m, s);
        p.restore();
        return;
    }
    const std::vector<PixelColumn> cols = m.Decimate(index);
    if (cols.empty())
        return;
    const QColor color = ColorOf(s.color);
    const double top = m.AxisTop(s.axis), bottom = m.AxisBottom(s.axis);
    if (!(bottom > top))
        return;
    p.save();
    // Each series stays inside its own pane.
    const QRectF pane(m.Plot().left, top, m.Plot().width, bottom - top);
    p.setClipRect(pane);
    // The axis's value-to-row map, taken once per series instead of once per value.
    const VerticalAxis& ax = m.Axis(s.axis);
    const double span = ax.max - ax.min, middle = (top + bottom) / 2;
    const bool mapped = span > 0;
    const double scale = mapped ? (bottom - top) / span : 0, lowest = ax.min;
    auto y = [=](double v) {
        return mapped && std::isfinite(v) ? bottom - (v - lowest) * scale : middle;
    };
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
        QVector<QRect> up_wicks, down_wicks;
        up_wicks.reserve(static_cast<qsizetype>(cols.size()));
        const int pen = std::max(1, s.pen_width);
        for (const PixelColumn& c : cols) {
            const bool up = c.last >= c.first;
            QVector<QLineF>& lines = up ? up_lines : down_lines;
            const double x = c.px + 0.5;
            (up ? up_wicks : down_wicks).append(Span(c.px, y(c.max), y(c.min), pen));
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
        FillSpans(p, up_wicks, up_color, pane);
        FillSpans(p, down_wicks, style.falling, pane);
        p.setPen(SeriesPen(up_color, s.pen_width));
        p.setBrush(QColor(255, 255, 255));
        p.drawRects(up_bodies);
        p.drawLines(up_lines);
        p.setPen(SeriesPen(style.falling, s.pen_width));
        p.setBrush(style.falling);
        p.drawRects(down_bodies);
        p.drawLines(down_lines);
        p.setBrush(Qt::NoBrush);
        break;
    }
    case SeriesKind::Histogram: {
        const double base = y(s.origin);
        QVector<QRect> bars;
        bars.reserve(static_cast<qsizetype>(cols.size()));
        for (const PixelColumn& c : cols) {
            const double v =
                std::fabs(c.max - s.origin) >= std::fabs(c.min - s.origin) ? c.max : c.min;
            bars.append(Span(c.px, base, y(v), std::max(1, s.pen_width)));
        }
        FillSpans(p, bars, color, pane);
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
        p.setPen(SeriesPen(color, s.pen_width));
        p.drawPolyline(poly.mid(1, poly.size() - 2));
        break;
    }
    default: {
        // A line: a segment from each column's first value back to the previous column's
        // last, and the column's own span when several points share it.
        // A column of several points is one vertical run that also reaches the previous
        // column's last value (the joining segment, a pixel wide, would cover the same rows).
        QVector<QLineF> lines;
        QVector<QRect> spans;
        lines.reserve(static_cast<qsizetype>(cols.size()));
        const int pen = std::max(1, s.pen_width);
        std::optional<QPointF> previous;
        for (const PixelColumn& c : cols) {
            const double x = c.px + 0.5;
            const QPointF first(x, y(c.first));
            if (c.first_index != c.last_index) {
                double a = y(c.min), b = y(c.max);
                if (previous && previous->x() >= x - 1.5) {
                    a = std::max(a, previous->y());
                    b = std::min(b, previous->y());
                } else if (previous) {
                    lines.append(QLineF(*previous, first));
                }
                spans.append(Span(c.px, a, b, pen));
            } else if (previous) {
                lines.append(QLineF(*previous, first));
            }
            previous = QPointF(x, y(c.last));
        }
        FillSpans(p, spans, color, pane);
        p.setPen(SeriesPen(color, s.pen_width));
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

namespace {

// The crosshair's annotation boxes as drawn once and kept: a move usually repeats the text
// of one box or both (the time stays within a bar, the value within a price step), and
// laying a text out and drawing it cost more than the rest of a move. One cache per thread
// (a painter is used on one thread), the most recent entries first. Fonts are known by
// their key only: a font object kept here would outlive the application's font engines.
struct AnnotationFont {
    explicit AnnotationFont(const QFont& f) : font(f), key(f.key()) {}
    const QFont& font;
    QString key;
};

struct AnnotationImage {
    QString font_key;
    QString text;
    QRgb ink = 0;
    qreal dpr = 0;
    QSize size;   // the box, whole logical pixels
    QImage image; // the box with its frame and text; null until first drawn
};

class AnnotationCache {
public:
    // The entry of text in font, its box size measured: the bounding rectangle with a
    // margin, in whole pixels.
    AnnotationImage& Find(const AnnotationFont& font, const QString& text) {
        for (std::size_t k = 0; k < entries_.size(); ++k)
            if (entries_[k].text == text && entries_[k].font_key == font.key) {
                if (k != 0)
                    std::rotate(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(k),
                                entries_.begin() + static_cast<std::ptrdiff_t>(k) + 1);
                return entries_.front();
            }
        if (entries_.size() == kEntries)
            entries_.pop_back();
        AnnotationImage e;
        e.font_key = font.key;
        e.text = text;
        const QRectF r = QFontMetricsF(font.font).boundingRect(text).adjusted(-3, -1, 3, 1);
        e.size = QSize(static_cast<int>(std::ceil(r.width())),
                       static_cast<int>(std::ceil(r.height())));
        entries_.insert(entries_.begin(), std::move(e));
        return entries_.front();
    }

    // The box of text drawn in ink, fill and frame included, at the device's pixel ratio.
    const QImage& Image(const AnnotationFont& font, const QString& text, const QColor& ink,
                        qreal dpr) {
        AnnotationImage& e = Find(font, text);
        if (e.image.isNull() || e.ink != ink.rgba() || e.dpr != dpr) {
            // The frame is a one-pixel pen on the box's edges: one pixel more each way.
            const QSize logical = e.size + QSize(1, 1);
            e.image = QImage(QSize(static_cast<int>(std::ceil(logical.width() * dpr)),
                                   static_cast<int>(std::ceil(logical.height() * dpr))),
                             QImage::Format_ARGB32_Premultiplied);
            e.image.setDevicePixelRatio(dpr);
            e.image.fill(Qt::transparent);
            QPainter p(&e.image);
            p.setFont(font.font);
            const QRectF r(QPointF(0, 0), QSizeF(e.size));
            p.fillRect(r, QColor(255, 255, 225));
            p.setPen(ink);
            p.drawRect(r);
            p.drawText(r, Qt::AlignCenter, text);
            e.ink = ink.rgba();
            e.dpr = dpr;
        }
        return e.image;
    }

    qreal Height(const AnnotationFont& font) {
        if (height_key_ != font.key) {
            height_key_ = font.key;
            height_ = QFontMetricsF(font.font).height();
        }
        return height_;
    }

private:
    static constexpr std::size_t kEntries = 16;
    std::vector<AnnotationImage> entries_;
    QString height_key_;
    qreal height_ = 0;
};

AnnotationCache& Annotations() {
    thread_local AnnotationCache cache;
    return cache;
}

// The annotation box of `text` centred at `centre` (to the nearest pixel), as
// PaintCrosshair draws it.
QRect AnnotationBox(const AnnotationFont& font, QPointF centre, const QString& text) {
    const QSize size = Annotations().Find(font, text).size;
    return QRect(QPoint(static_cast<int>(std::lround(centre.x() - size.width() / 2.0)),
                        static_cast<int>(std::lround(centre.y() - size.height() / 2.0))),
                 size);
}

QPointF ValueBoxCentre(const PlotRect& plot, const ChartPaintStyle& style, double y) {
    return QPointF(plot.Right() + style.right_margin / 2.0, y);
}

QPointF TimeBoxCentre(const PlotRect& plot, const AnnotationFont& font, double x) {
    return QPointF(x, plot.top + Annotations().Height(font) / 2 + 2);
}

} // namespace

QRegion CrosshairRegion(const ChartModel& m, const ChartPaintStyle& style, const QFont& font_in,
                        double x, double y, const QString& value_text, const QString& time_text) {
    const PlotRect& plot = m.Plot();
    const AnnotationFont font(font_in);
    QRegion region;
    region += QRectF(plot.left - 1, y - 2, plot.width + 3, 4).toAlignedRect();
    region += QRectF(x - 2, plot.top - 1, 4, plot.height + 3).toAlignedRect();
    if (!value_text.isEmpty())
        region += AnnotationBox(font, ValueBoxCentre(plot, style, y), value_text)
                      .adjusted(-2, -2, 3, 3);
    if (!time_text.isEmpty())
        region += AnnotationBox(font, TimeBoxCentre(plot, font, x), time_text)
                      .adjusted(-2, -2, 3, 3);
    return region;
}

// Every copy runs under a clip of its own rectangle: the raster engine then copies rows
// directly, where under a clip of several rectangles it cuts the copy into one span per
// row and hands those to worker threads, which costs more than the copy.
void BlitRegion(QPainter& p, const QImage& layer, const QRegion& region) {
    const qreal dpr = layer.devicePixelRatio();
    p.save();
    for (const QRect& r : region) {
        const QRectF source(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr);
        p.setClipRect(r);
        p.drawImage(QRectF(r), layer, source);
    }
    p.restore();
}

namespace {

constexpr int kDash = 4, kDashGap = 2; // the pattern of a one-pixel dashed pen

// A dashed line one pixel wide over `band` (logical pixels, one row or one column): its
// pixels are taken from `under`, the dashes written in, and the band copied as an image.
// A stroked vertical line is drawn as one span per row, which the raster engine hands to
// worker threads; the copy is one row at a time.
void BlitDashedLine(QPainter& p, const QImage& under, const QRect& band, QRgb color) {
    const qreal dpr = under.devicePixelRatio();
    const QRect device(static_cast<int>(std::floor(band.x() * dpr)),
                       static_cast<int>(std::floor(band.y() * dpr)),
                       static_cast<int>(std::ceil(band.width() * dpr)),
                       static_cast<int>(std::ceil(band.height() * dpr)));
    QImage line = under.copy(device);
    if (line.isNull())
        return;
    if (line.format() != QImage::Format_RGB32 && line.format() != QImage::Format_ARGB32 &&
        line.format() != QImage::Format_ARGB32_Premultiplied)
        line = line.convertToFormat(QImage::Format_RGB32);
    const bool vertical = band.height() > band.width();
    for (int row = 0; row < line.height(); ++row) {
        auto* px = reinterpret_cast<QRgb*>(line.scanLine(row));
        for (int col = 0; col < line.width(); ++col) {
            const int along = static_cast<int>((vertical ? row : col) / dpr);
            if (along % (kDash + kDashGap) < kDash)
                px[col] = color;
        }
    }
    line.setDevicePixelRatio(dpr);
    p.save();
    p.setClipRect(band, Qt::IntersectClip);
    p.drawImage(band.topLeft(), line);
    p.restore();
}

} // namespace

void PaintCrosshair(QPainter& p, const QImage* under, const ChartModel& m,
                    const ChartPaintStyle& style, double x, double y, const QString& value_text,
                    const QString& time_text) {
    const PlotRect& plot = m.Plot();
    const QColor line_color(90, 90, 90);
    if (under != nullptr && !under->isNull()) {
        const int left = static_cast<int>(std::floor(plot.left));
        const int top = static_cast<int>(std::floor(plot.top));
        const int right = static_cast<int>(std::floor(plot.Right()));
        const int bottom = static_cast<int>(std::floor(plot.Bottom()));
        const QRgb rgb = line_color.rgb();
        BlitDashedLine(p, *under, QRect(left, static_cast<int>(std::floor(y)), right - left + 1, 1),
                       rgb);
        BlitDashedLine(p, *under, QRect(static_cast<int>(std::floor(x)), top, 1, bottom - top + 1),
                       rgb);
    } else {
        p.setPen(QPen(line_color, 1, Qt::DashLine));
        p.drawLine(QPointF(plot.left, y), QPointF(plot.Right(), y));
        p.drawLine(QPointF(x, plot.top), QPointF(x, plot.Bottom()));
    }
    const QFont painter_font = p.font();
    const AnnotationFont font(painter_font);
    const qreal dpr = p.device() != nullptr ? p.device()->devicePixelRatio() : 1.0;
    auto box = [&](QPointF centre, const QString& text) {
        const QRect r = AnnotationBox(font, centre, text);
        p.drawImage(r.topLeft(), Annotations().Image(font, text, style.text, dpr));
    };
    if (!value_text.isEmpty())
        box(ValueBoxCentre(plot, style, y), value_text);
    if (!time_text.isEmpty())
        box(TimeBoxCentre(plot, font, x), time_text);
}

} // namespace velq
