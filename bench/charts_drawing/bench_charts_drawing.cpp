// Drawings on a chart of 1,000,000 bars in three panes. Printed ratios, each against a
// reference measured in the same run:
//  - the series layer with 50 drawings beside the same layer without them (goal <= 1.3);
//  - the overlay while a trend line is being placed (rubber band and crosshair) beside the
//    crosshair alone (goal <= 2);
//  - a hit test of the 50 drawings beside the series pick at the same point;
//  - saving and loading a 30-study chart beside parsing and serializing its text as INI.
#include "base/ini_file.h"
#include "base/numbers.h"
#include "charts/files/chart_studies.h"
#include "charts/history/data_collection.h"
#include "charts/model/chart_builder.h"
#include "charts/model/drawing_services.h"
#include "charts/model/series_picking.h"
#include "charts/ui/chart_renderer.h"
#include "charts/ui/drawing_painter.h"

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
constexpr std::size_t kBars = 1000000;

std::string Label(double x, double) {
    return std::to_string(static_cast<long long>(x));
}

// One chart of 1,000,000 bars: the price study, then MAC and RSI, each fed from the price line,
// recalculated once and laid out. Members are built in declaration order, so types comes before
// manager, and manager and model come before drawings, which the initializer list hands both.
struct Chart {
    Chart() : types(VELQ_BIN_DIR, 999), manager(types, true, {false}), drawings(manager, model) {
        col.SetPeriod(2);
        for (std::size_t i = 0; i < kBars; ++i) {
            const double t = static_cast<double>(i);
            // A slow sine of amplitude 10 plus a faster one of amplitude 3 keeps the price within
            // 87 to 113. Each bar's time steps by 1/1440, so bar 999,999 sits at about 45694.4.
            const double p = 100 + 10 * std::sin(t * 0.0007) + 3 * std::sin(t * 0.05);
            col.AddBar("11_BENCH", 1000, p, p + 0.2, p - 1.1, p + 1.3, p, 45000 + t / 1440.0);
        }
        TStudio* sec = manager.AddStudy("SEC");
        sec->Code = "11_BENCH";
        manager.Activate(*sec);
        for (const char* code : {"MAC", "RSI"}) {
            TStudio* s = manager.AddStudy(code);
            s->Code = "11_BENCH";
            manager.LinkFirstInput(*s, "SEC1_Line_1");
            manager.Activate(*s);
        }
        // Run once, after every study is active, so MAC and RSI are computed over the whole
        // history before the first frame.
        manager.RecalcSecurity(*col.FindSet("11_BENCH"), kRecalcFull);
        Layout();
    }
    // Rebuilds the model from the studies, then sets the window to the data's x range widened by
    // 0.5 on each side and fits the vertical scale to it. AddDrawings calls it again so that the
    // new trend lines enter the model.
    void Layout() {
        BuildChartModel(manager, model, PriceStyle::Candles);
        model.SetPlot(PlotFor(kWidth, kHeight, style));
        double lo = 0, hi = 0;
        model.DataXRange(lo, hi);
        model.SetXRange(lo - 0.5, hi + 0.5);
        model.FitVertical(model.XMin(), model.XMax());
    }
    // Trend lines spread over the price pane.
    void AddDrawings(int n) {
        // Trend line k starts at bar 1000 + 19000·k and spans 15000 bars: for k = 49 that is bars
        // 932,000 to 947,000, still inside the history. Start values cycle over 95..101 and end
        // values over 100..104. Only k divisible by 4 gets Visual "3"; the rest get "0".
        for (int k = 0; k < n; ++k) {
            TStudio* d = manager.AddStudy("TRD");
            manager.Activate(*d);
            d->Host->placement = "SEC1";
            const double b0 = 1000 + k * 19000.0, b1 = b0 + 15000;
            StudyHost& host = manager.Host();
            // Bar positions go through the same 45000 + bar/1440 mapping the bars were given, so
            // the lines land on the series.
            host.SetParam(*d->Host, "DataStart", FormatDouble(45000 + b0 / 1440.0));
            host.SetParam(*d->Host, "ValueStart", FormatDouble(95 + k % 7));
            host.SetParam(*d->Host, "DataEnd", FormatDouble(45000 + b1 / 1440.0));
            host.SetParam(*d->Host, "ValueEnd", FormatDouble(100 + k % 5));
            host.SetParam(*d->Host, "Visual", k % 4 == 0 ? "3" : "0");
            host.Recalc(*d->Host, kRecalcFull); // Init reads the placement again
        }
        Layout();
    }
    TMyDataCollection col;
    TTypeManager types;
    TStudioManager manager;
    ChartModel model;
    DrawingServices drawings;
    ChartPaintStyle style;
};

// Built on first call and kept for the process. Overlay also places a trend line on this chart, so
// the two share its state.
Chart& Plain() {
    static std::unique_ptr<Chart> c = std::make_unique<Chart>();
    return *c;
}
// A second chart, identical but with 50 trend lines. It is built on first use, before any timing
// loop starts, so construction is never measured.
Chart& Drawn() {
    static std::unique_ptr<Chart> c;
    if (!c) {
        c = std::make_unique<Chart>();
        c->AddDrawings(50);
    }
    return *c;
}

// Series first, then the drawings turned into a display list and painted over them; the measured
// layer includes building that list.
void Layer(QPainter& p, Chart& c) {
    PaintChart(p, c.model, c.style, Label);
    DisplayList list;
    c.drawings.PaintLayer(list);
    PaintDisplayList(p, c.model.Plot(), list);
}

void LayerRender(benchmark::State& state) {
    // Arg 0 takes the plain chart; any other arg (registered: 50) takes the chart with drawings.
    Chart& c = state.range(0) == 0 ? Plain() : Drawn();
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&image);
        Layer(p, c);
    }
    // The list is built once more after the loop, outside the timing, only to report how many
    // shapes the drawings produced.
    DisplayList list;
    c.drawings.PaintLayer(list);
    state.counters["shapes"] = static_cast<double>(list.size()); // what the drawings painted
}

// One pointer move: the layer copied back, then what the overlay shows.
void Overlay(benchmark::State& state) {
    Chart& c = Plain();
    const bool placing = state.range(0) != 0;
    // The placing drawing is started only if none is in progress. The mouse-down at (300, 200)
    // fixes its first point, so every later move draws a band from there.
    if (placing && c.drawings.Placing() == nullptr) {
        TStudio* d = c.manager.AddStudy("TRD");
        c.manager.Activate(*d);
        c.drawings.BeginPlacing(d);
        c.drawings.MouseDown(300, 200);
    }
    // Painted once, without drawings: the source that each move copies back from.
    QImage layer(kWidth, kHeight, QImage::Format_RGB32);
    {
        QPainter p(&layer);
        PaintChart(p, c.model, c.style, Label);
    }
    QImage screen(kWidth, kHeight, QImage::Format_RGB32);
    const QString value = QStringLiteral("101.2345 ");
    const QString time = QStringLiteral("ven 2/01/24 10:31:00 ");
    int x = 400;
    QRegion band; // where the rubber band was
    for (auto _ : state) {
        QPainter p(&screen);
        if (placing) {
            // As the window does: where the band was and where it goes, and the crosshair.
            DisplayList list;
            c.drawings.PaintOverlay(list, x, 250);
            const QRegion now = DisplayListRegion(c.model.Plot(), list);
            // The copied region joins three areas: where the band was, where it is now and where
            // the crosshair goes. Without the old band, its last position would stay on the
            // screen.
            BlitRegion(p, layer,
                       band | now |
                           CrosshairRegion(c.model, c.style, QFont(), x, 250, value, time));
            band = now;
            // Clipped to the new band so that the display list paints only there. Clipping is then
            // turned off so the crosshair is drawn without it.
            p.setClipRegion(band);
            PaintDisplayList(p, c.model.Plot(), list);
            p.setClipping(false);
        } else {
            BlitRegion(p, layer, CrosshairRegion(c.model, c.style, QFont(), x, 250, value, time));
        }
        PaintCrosshair(p, placing ? nullptr : &layer, c.model, c.style, x, 250, value, time);
        // x walks from 400 in steps of 7 and wraps back once past 1000.
        x = x > 1000 ? 400 : x + 7;
    }
    if (placing)
        c.drawings.CancelPlacing();
}

// Both args use the chart with drawings, so the drawing hit test and the series pick run on the
// same model, at the same points and with the same tolerance of 4. x steps by 13 from 100 and
// wraps once past 1100.
void HitTest(benchmark::State& state) {
    Chart& c = Drawn();
    const bool drawings = state.range(0) != 0;
    int x = 100;
    for (auto _ : state) {
        if (drawings)
            benchmark::DoNotOptimize(c.drawings.DrawingAt(x, 300, 4));
        else
            benchmark::DoNotOptimize(PickSeries(c.model, PixelPoint{double(x), 300}, 4));
        x = x > 1100 ? 100 : x + 13;
    }
}

// A chart of 30 studies: security, volume and 28 indicators.
std::string ThirtyStudyText(TTypeManager& types) {
    TStudioManager m(types, true, {false});
    TStudio* sec = m.AddStudy("SEC");
    sec->Code = "11_BENCH";
    m.Activate(*sec);
    m.Activate(*m.AddStudy("VOL"));
    const char* codes[] = {"MMO", "BOL", "MAC", "RSI", "STO", "CCI", "MOM"};
    // The loop stops on the manager's own count, so it ends at 30 studies whatever each AddStudy
    // adds. The seven codes repeat in turn.
    for (int i = 0; m.StudyCount() < 30; ++i) {
        TStudio* s = m.AddStudy(codes[i % 7]);
        m.LinkFirstInput(*s, "SEC1_Line_1");
        m.Activate(*s);
    }
    IniFile ini;
    ChartOptions o;
    o.studies = WriteStudies(ini, m, false);
    WriteChartOptions(ini, o, false, 45000);
    LayoutBlock block;
    WriteStudyLayout(block, m);
    // The INI text with the layout block appended; SaveLoad's SplitChartText separates the two
    // again.
    return ini.Serialize() + FormatLayoutBlock(block);
}

void SaveLoad(benchmark::State& state) {
    // Static, so the type manager and the 30-study text are built once and shared by both args.
    static TTypeManager types(VELQ_BIN_DIR, 999);
    static const std::string text = ThirtyStudyText(types);
    // Arg 1: the full load and save of the chart. Arg 0: the same text only parsed and serialized
    // as INI, layout block included.
    const bool chart = state.range(0) != 0;
    for (auto _ : state) {
        if (chart) {
            std::string ini_text;
            LayoutBlock block;
            SplitChartText(text, ini_text, block);
            const IniFile ini = IniFile::Parse(ini_text);
            const ChartOptions o = ReadChartOptions(ini, ChartSource::kCurrent, "11_BENCH", {});
            TStudioManager m(types, true, {false});
            RestoreStudies(m, ini, o.studies, block,
                           StudyRestore{ChartSource::kCurrent, "11_BENCH", "B", 2});
            IniFile out;
            // Options are written before the studies, the same order ThirtyStudyText uses.
            WriteChartOptions(out, o, false, 45000);
            WriteStudies(out, m, false);
            LayoutBlock out_block;
            WriteStudyLayout(out_block, m);
            benchmark::DoNotOptimize(out.Serialize() + FormatLayoutBlock(out_block));
        } else {
            const IniFile ini = IniFile::Parse(text);
            benchmark::DoNotOptimize(ini.Serialize());
        }
    }
}

// Keeps each run's CPU time per iteration in milliseconds by name. A later run with the same name
// overwrites the earlier one.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                cpu_[r.benchmark_name()] =
                    r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e3;
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // A name that did not run yields NaN, so its ratio prints as nan instead of stopping the
        // summary.
        auto get = [this](const char* name) {
            auto it = cpu_.find(name);
            return it == cpu_.end() ? std::nan("") : it->second;
        };
        auto ratio = [&](const char* what, const char* a, const char* b, const char* goal) {
            std::printf("CPU: %s: %.4f ms / %.4f ms = %.3f%s\n", what, get(a), get(b),
                        get(a) / get(b), goal);
        };
        std::printf("\n");
        // The keys are the registered name plus the arg, as Google Benchmark names each run.
        ratio("layer, 50 drawings / none", "layer_render/50", "layer_render/0", " (goal <= 1.3)");
        ratio("overlay placing / crosshair only", "overlay/1", "overlay/0", " (goal <= 2)");
        ratio("hit test of 50 drawings / series pick", "hit_test/1", "hit_test/0", "");
        ratio("30-study chart saved and loaded / INI parse and serialize", "save_load/1",
              "save_load/0", "");
    }

private:
    std::map<std::string, double> cpu_;
};

} // namespace
} // namespace velq

int main(int argc, char** argv) {
    // Set before the application is created, so images can be painted without a display. The
    // QGuiApplication is then needed for the fonts used by labels and crosshair texts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    using namespace velq;
    benchmark::RegisterBenchmark("layer_render", LayerRender)
        ->Arg(0)
        ->Arg(50)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("overlay", Overlay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("hit_test", HitTest)
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("save_load", SaveLoad)
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
