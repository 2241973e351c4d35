// Chart frames and history answers. A full repaint of a 3-pane chart with 10 studies at
// 1,000,000 bars is set beside the same chart at 1,000 bars (goal: ratio at most 1.5, as a
// frame should cost about the plot's width); a crosshair move beside a full repaint (goal:
// below 0.01); and history answer lines parsed and merged per second. Both real and CPU
// times are printed: on a shared machine the CPU ratio is the steadier one.
#include "charts/history/chart_histories.h"
#include "charts/model/chart_builder.h"
#include "charts/studies/studio_manager.h"
#include "charts/ui/chart_renderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace velq {
namespace {

constexpr int kWidth = 1200, kHeight = 800;

// A chart: the security with three overlays, then MACD with a placed momentum and RSI with
// a placed stochastic and CCI: 10 studies (volume hidden) in three panes.
struct Chart {
    explicit Chart(std::size_t bars) : types(VELQ_BIN_DIR, 999), manager(types, true, {false}) {
        TMyDataCollection col;
        col.SetPeriod(2);
        for (std::size_t i = 0; i < bars; ++i) {
            const double t = static_cast<double>(i);
            const double p = 100 + 10 * std::sin(t * 0.0007) + 3 * std::sin(t * 0.05) +
                             static_cast<double>(i % 17) * 0.1;
            col.AddBar("11_BENCH", 1000 + static_cast<double>(i % 300), p, p + 0.2, p - 1.1,
                       p + 1.3, p, 45000 + t / 1440.0);
        }
        TStudio* sec = manager.AddStudy("SEC");
        sec->Code = "11_BENCH";
        manager.Activate(*sec);
        ApplyPriceStyle(manager, PriceStyle::Candles);
        auto add = [&](const char* code, const char* placement) {
            TStudio* s = manager.AddStudy(code);
            s->Code = "11_BENCH";
            manager.LinkFirstInput(*s, "SEC1_Line_1");
            if (placement)
                manager.SetPlacement(*s, placement);
            manager.Activate(*s);
        };
        add("MMO", "SEC1");
        add("MMO", "SEC1");
        add("BOL", "SEC1");
        add("LRL", "SEC1");
        add("MAC", nullptr);
        add("MOM", "MAC1");
        add("RSI", nullptr);
        add("STO", "RSI1");
        add("CCI", "RSI1");
        manager.Relayout(2);
        manager.RecalcSecurity(*col.FindSet("11_BENCH"), kRecalcFull);
        panes = BuildChartModel(manager, model, PriceStyle::Candles).size();
        model.SetPlot(PlotFor(kWidth, kHeight, style));
        double lo = 0, hi = 0;
        model.DataXRange(lo, hi);
        model.SetXRange(lo - 0.5, hi + 0.5);
        model.FitVertical(model.XMin(), model.XMax());
    }
    TTypeManager types;
    TStudioManager manager;
    ChartModel model;
    ChartPaintStyle style;
    std::size_t panes = 0;
};

Chart& ChartOf(std::size_t bars) {
    static std::map<std::size_t, std::unique_ptr<Chart>> charts;
    auto& c = charts[bars];
    if (!c)
        c = std::make_unique<Chart>(bars);
    return *c;
}

std::string Label(double x, double) {
    return std::to_string(static_cast<long long>(x));
}

void FullRepaint(benchmark::State& state) {
    Chart& c = ChartOf(static_cast<std::size_t>(state.range(0)));
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        // A full repaint fits the axes and draws every series of the window again.
        c.model.FitVertical(c.model.XMin(), c.model.XMax());
        QPainter p(&image);
        PaintChart(p, c.model, c.style, Label);
    }
    state.counters["panes"] = static_cast<double>(c.panes);
    state.counters["series"] = static_cast<double>(c.model.SeriesCount());
}

// The model's share of a frame: the fit and the per-column reduction, without painting.
void FitAndReduce(benchmark::State& state) {
    Chart& c = ChartOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        c.model.FitVertical(c.model.XMin(), c.model.XMax());
        std::size_t columns = 0;
        for (std::size_t i = 0; i < c.model.SeriesCount(); ++i)
            columns += c.model.Decimate(static_cast<int>(i)).size();
        benchmark::DoNotOptimize(columns);
    }
}

// Arg 1: the value annotation gets a text it never had on every move (the pointer moving
// up or down); 0: both texts stay (the pointer moving within a bar and a price step).
void CrosshairMove(benchmark::State& state) {
    Chart& c = ChartOf(1000000);
    const bool new_texts = state.range(0) != 0;
    QImage layer(kWidth, kHeight, QImage::Format_RGB32);
    {
        QPainter p(&layer);
        PaintChart(p, c.model, c.style, Label);
    }
    QImage screen(kWidth, kHeight, QImage::Format_RGB32);
    QString value = QStringLiteral("101.2345 ");
    int step = 0;
    const QString time = QStringLiteral("ven 2/01/24 10:31:00 ");
    const QFont font;
    double x = 100;
    QRegion drawn;
    // As the window does it: the layer is copied back where the crosshair was and where it
    // goes, then the crosshair is drawn there.
    for (auto _ : state) {
        if (new_texts)
            value = QString::number(100 + (++step % 100000) * 0.0001, 'f', 4) + QLatin1Char(' ');
        const QRegion next = CrosshairRegion(c.model, c.style, font, x, 300, value, time);
        const QRegion dirty = drawn + next;
        QPainter p(&screen);
        p.setFont(font);
        p.setClipRegion(dirty);
        BlitRegion(p, layer, dirty);
        PaintCrosshair(p, &layer, c.model, c.style, x, 300, value, time);
        drawn = next;
        x = x > 1000 ? 100 : x + 7;
    }
}

// Answers of 1000 bars a block in lines of 100 records, as the service sends them.
std::vector<std::string> AnswerLines() {
    std::vector<std::string> lines;
    lines.push_back("GRAF_DS-BEGIN 5|11_BENCH|12E|VOL|1MIN");
    for (int line = 0; line < 10; ++line) {
        std::string text = "GRAF_DS: 5|11_BENCH|20240110" + std::to_string(100000 + line * 200);
        for (int r = 0; r < 100; ++r) {
            if (r > 0) {
                char offset[32];
                std::snprintf(offset, sizeof offset, "|%.9f", r / 1440.0);
                text += offset;
            }
            text += "|12E5|1200|12E|12F5|12D5|12E";
        }
        lines.push_back(text);
    }
    lines.push_back("GRAF_DS-END 5|11_BENCH|1MIN|LAST");
    return lines;
}

void HistoryAnswers(benchmark::State& state) {
    const std::vector<std::string> lines = AnswerLines();
    std::size_t records = 0;
    for (auto _ : state) {
        ChartHistories chart(5);
        chart.ranges = {45290, 45300, 44900, 45300};
        chart.SetPeriod(2);
        chart.PrepareRequest("11_BENCH", false);
        for (const std::string& l : lines)
            if (const auto parsed = ParseHistoryLine(l))
                chart.Apply(*parsed, 45300.5);
        records += chart.Main().FindSet("11_BENCH")->Count();
    }
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
            {
                ms_[r.benchmark_name()] =
                    r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e3;
                cpu_ms_[r.benchmark_name()] =
                    r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e3;
            }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto* times : {&ms_, &cpu_ms_}) {
            auto get = [times](const char* name) {
                auto it = times->find(name);
                return it == times->end() ? std::nan("") : it->second;
            };
            const char* kind = times == &ms_ ? "real" : "CPU";
            const double big = get("full_repaint/1000000/real_time"),
                         small = get("full_repaint/1000/real_time");
            const double cross = get("crosshair_move/0/real_time");
            const double cross_new = get("crosshair_move/1/real_time");
            std::printf("\n%s: full repaint, 1,000,000 bars: %.3f ms; 1,000 bars: %.3f ms; "
                        "ratio %.2f (goal <= 1.5)\n",
                        kind, big, small, big / small);
            std::printf("%s: crosshair move / full repaint at 1,000,000 bars: %.3f ms / %.3f ms = "
                        "%.3f (goal < 0.01)\n",
                        kind, cross, big, cross / big);
            std::printf("%s: the same with a new value text on every move: %.3f ms / %.3f ms = "
                        "%.3f\n",
                        kind, cross_new, big, cross_new / big);
        }
    }

private:
    std::map<std::string, double> ms_;
    std::map<std::string, double> cpu_ms_;
};

} // namespace
} // namespace velq

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the labels
    using namespace velq;
    benchmark::RegisterBenchmark("full_repaint", FullRepaint)
        ->Arg(1000)
        ->Arg(1000000)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("fit_and_reduce", FitAndReduce)
        ->Arg(1000)
        ->Arg(1000000)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("crosshair_move", CrosshairMove)
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("history_answers", HistoryAnswers)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
