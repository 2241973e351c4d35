// The direct fill of dense runs draws the same pixels as QPainter::drawRects under the same
// clip: runs inside the pane, cut by fractional pane edges, beyond the image, wide and
// clamped ones, on shifted painters, several image formats and a translucent colour.
#include "charts/ui/chart_renderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <random>

namespace velq::testing {
namespace {

QGuiApplication& App() {
    static int argc = 1;
    static char name[] = "chart_fill";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

// A background with a pattern, so a fill that strays or misses shows.
QImage Background(QImage::Format format) {
    QImage image(97, 61, format);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 2, y * 3, (x ^ y) & 0xFF));
    return image;
}

QVector<QRect> Runs() {
    QVector<QRect> runs = {
        QRect(10, 20, 1, 10),            // inside
        QRect(11, -5, 1, 30),            // through the fractional top edge
        QRect(12, 40, 1, 30),            // through the fractional bottom edge
        QRect(2, 10, 3, 5),              // across the left edge
        QRect(88, 10, 3, 5),             // across the right edge
        QRect(20, -1000000, 1, 2000001), // clamped far off both ends
        QRect(30, 70, 1, 5),             // below the image
        QRect(-4, 15, 2, 3),             // left of the image
        QRect(40, 25, 0, 5),             // empty
    };
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> x(-3, 100), y(-10, 70), h(1, 50), w(1, 3);
    for (int i = 0; i < 300; ++i)
        runs.append(QRect(x(rng), y(rng), w(rng), h(rng)));
    return runs;
}

struct Case {
    const char* name;
    QImage::Format format;
    QRectF clip;
    QPointF shift;
    QColor color;
};

TEST(ChartFill, DirectFillMatchesPainter) {
    App();
    const Case cases[] = {
        {"fractional pane", QImage::Format_RGB32, QRectF(4, 7.4, 80, 33.3), {}, QColor(200, 0, 0)},
        {"rounding up", QImage::Format_RGB32, QRectF(4.6, 7.6, 80.2, 33.5), {}, QColor(0, 150, 0)},
        {"whole pixels", QImage::Format_RGB32, QRectF(4, 8, 80, 40), {}, QColor(10, 20, 30)},
        {"past the image", QImage::Format_RGB32, QRectF(-5, -3, 120, 90), {}, QColor(1, 2, 3)},
        {"shifted", QImage::Format_RGB32, QRectF(4, 7.5, 80, 33), {3, -2}, QColor(0, 0, 255)},
        {"half-pixel shift",
         QImage::Format_RGB32,
         QRectF(4, 7, 80, 33),
         {0.5, 0.5},
         QColor(0, 0, 255)},
        {"premultiplied",
         QImage::Format_ARGB32_Premultiplied,
         QRectF(4, 7.2, 80, 33.9),
         {},
         QColor(90, 10, 200)},
        {"argb", QImage::Format_ARGB32, QRectF(4, 7.2, 80, 33.9), {}, QColor(90, 10, 200)},
        {"rgb888", QImage::Format_RGB888, QRectF(4, 7.2, 80, 33.9), {}, QColor(90, 10, 200)},
        {"translucent",
         QImage::Format_RGB32,
         QRectF(4, 7.2, 80, 33.9),
         {},
         QColor(90, 10, 200, 128)},
    };
    const QVector<QRect> runs = Runs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage expected = Background(c.format), actual = Background(c.format);
        {
            QPainter p(&expected);
            p.translate(c.shift);
            p.setClipRect(c.clip);
            p.setPen(Qt::NoPen);
            p.setBrush(c.color);
            p.drawRects(runs);
        }
        {
            QPainter p(&actual);
            p.translate(c.shift);
            p.setClipRect(c.clip);
            FillSpans(p, runs, c.color, c.clip);
            // The painter keeps working after the direct writes.
            p.fillRect(QRect(0, 0, 3, 3), Qt::black);
        }
        {
            QPainter p(&expected);
            p.translate(c.shift);
            p.setClipRect(c.clip);
            p.fillRect(QRect(0, 0, 3, 3), Qt::black);
        }
        ASSERT_EQ(actual.size(), expected.size());
        int differing = 0;
        for (int y = 0; y < actual.height(); ++y)
            for (int x = 0; x < actual.width(); ++x)
                differing += actual.pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(differing, 0);
        EXPECT_NE(actual, Background(c.format)); // something was drawn
    }
}

} // namespace
} // namespace velq::testing

namespace velq::testing {
namespace {

// A crosshair move repaints only the old and the new crosshair's region from the cached layer;
// the result must equal painting the whole layer and the new crosshair.
TEST(ChartCrosshair, RegionRepaintEqualsAFullRepaint) {
    App();
    ChartPaintStyle style;
    ChartModel model;
    model.SetPlot(PlotFor(420, 300, style));
    const QImage layer = Background(QImage::Format_RGB32).scaled(420, 300);
    const QFont font;
    const QString value = QStringLiteral("101,2345 ");
    const QString time = QStringLiteral("ven 2/01/24 10:31:00 ");
    auto full = [&](QPointF at) {
        QImage image = layer.copy();
        QPainter p(&image);
        p.setFont(font);
        PaintCrosshair(p, &layer, model, style, at.x(), at.y(), value, time);
        return image;
    };
    const QPointF moves[] = {{60, 40}, {67, 44}, {300, 250}, {model.Plot().left + 1, 120}};
    QImage screen = full(moves[0]);
    QRegion drawn = CrosshairRegion(model, style, font, moves[0].x(), moves[0].y(), value, time);
    for (std::size_t i = 1; i < std::size(moves); ++i) {
        const QPointF at = moves[i];
        const QRegion next = CrosshairRegion(model, style, font, at.x(), at.y(), value, time);
        {
            QPainter p(&screen);
            p.setFont(font);
            p.setClipRegion(drawn + next);
            BlitRegion(p, layer, drawn + next);
            PaintCrosshair(p, &layer, model, style, at.x(), at.y(), value, time);
        }
        drawn = next;
        EXPECT_EQ(screen, full(at)) << "move " << i;
        // Two bands and two boxes, not the canvas.
        int area = 0;
        for (const QRect& r : next)
            area += r.width() * r.height();
        EXPECT_LT(area, 420 * 300 / 10);
    }
    // The lines are dashed 4 on, 2 off from the plot's edge; the gaps show the layer
    // (below the time annotation, above the horizontal line).
    const QPointF at = moves[2];
    const QImage painted = full(at);
    const int top = static_cast<int>(model.Plot().top);
    const int x = static_cast<int>(at.x());
    for (int k = 60; k < 72; ++k) {
        SCOPED_TRACE(k);
        const QRgb want = k % 6 < 4 ? QColor(90, 90, 90).rgb() : layer.pixel(x, top + k);
        EXPECT_EQ(painted.pixel(x, top + k), want);
    }
}

} // namespace
} // namespace velq::testing
