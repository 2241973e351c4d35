// The scrolling strip's tick with a text of 2,000 characters (the most the strip shows): one
// pixel left and the strip painted, beside a plain blit of a picture of the strip's size into
// the same image, measured in the same run; the ratio is printed at the end.
#include "ticker/ui/marquee_strip.h"
#include "../common/time_keeping_reporter.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

using namespace velq;

namespace {

QImage& Target(const QSize& size) {
    static QImage image(size, QImage::Format_ARGB32_Premultiplied);
    return image;
}

void BM_StripTick(benchmark::State& state) {
    MarqueeStrip strip;
    strip.resize(MarqueeStrip::kWidth, strip.sizeHint().height());
    QString text;
    for (int i = 0; text.size() < 2000; ++i)
        text += QStringLiteral("Velq 40 %1,25 +0,%2%  ").arg(30000 + i).arg(i % 10);
    strip.SetText(text.left(2000));
    strip.SetEnabled(true);
    strip.show(); // a hidden strip does not move
    QImage& image = Target(strip.size());
    for (auto _ : state) {
        strip.Step();
        strip.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    if (strip.Scroll().PictureWidth() < 2000)
        state.SkipWithError("the text was not drawn");
}

void BM_Blit(benchmark::State& state) {
    const QSize size(MarqueeStrip::kWidth, MarqueeStrip().sizeHint().height());
    QPixmap picture(size);
    picture.fill(QColor(0, 0, 128));
    QImage& image = Target(size);
    for (auto _ : state) {
        QPainter p(&image);
        p.drawPixmap(0, 0, picture);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("strip/tick_2000_chars", BM_StripTick)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("strip/blit", BM_Blit)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    bench::TimeKeepingReporter reporter([](const bench::TimeKeepingReporter& r) {
        const double tick = r.Seconds("strip/tick_2000_chars") * 1e6;
        const double blit = r.Seconds("strip/blit") * 1e6;
        std::printf("\nStrip tick with 2000 characters: %.1f us; blit of the strip's size: "
                    "%.1f us; ratio %.2f\n",
                    tick, blit, tick / blit);
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
