// velq-chart: charts without a window, for scripts and reports. Renders a chart file over a
// CSV price history to PNG or SVG (the studies and drawings of the file through the real
// plug-ins and host), checks a chart file, or lists the saved charts of an instrument.
#include "base/atomic_file.h"
#include "chart_check.h"
#include "charts/files/chart_studies.h"
#include "charts/history/chart_period.h"
#include "charts/history/data_collection.h"
#include "charts/model/chart_builder.h"
#include "charts/model/chart_navigation.h"
#include "charts/model/drawing_services.h"
#include "charts/ui/chart_renderer.h"
#include "charts/ui/drawing_painter.h"
#include "ohlcv_csv.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

using namespace velq;

constexpr const char* kUsage =
    "Usage: velq-chart [options] CHART.chd --csv FILE --out IMAGE.png|IMAGE.svg\n"
    "       velq-chart [options] --check CHART.chd\n"
    "       velq-chart --list FOLDER CODE\n"
    "Renders a chart file (its studies and drawings) over a CSV price history, checks what\n"
    "is wrong in a chart file, or lists the saved charts of an instrument in a folder.\n"
    "Options:\n"
    "  --size WxH      image size (default 1000x600)\n"
    "  --code CODE     the instrument (default: the first security's, else the file name)\n"
    "  --plugins DIR   folder holding GrafDLL/ and GrafDLLInt/ (default: this program's)\n"
    "  --level N       the account's chart level (default 999)\n"
    "  --help          this text\n";

// The folder of the running executable, read from /proc/self/exe, so the result does not depend on
// the directory the program is started from; when that link cannot be read, the folder part of
// argv[0] is used, which is empty for a bare name.
std::string ProgramFolder(const char* argv0) {
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) {
        buffer[n] = 0;
        return std::filesystem::path(buffer).parent_path().string();
    }
    return std::filesystem::path(argv0).parent_path().string();
}

// Every error exits with status 2, which keeps 1 for a check that found problems.
int Fail(const std::string& text) {
    std::cerr << "velq-chart: " << text << "\n";
    return 2;
}

// The file's chart type: 0 is lines, 2 is area, and any other value is candles.
PriceStyle StyleOf(int type) {
    return type == 0 ? PriceStyle::Line : type == 2 ? PriceStyle::Area : PriceStyle::Candles;
}

} // namespace

int main(int argc, char** argv) {
    std::string chart, csv, out, code, plugins = ProgramFolder(argv[0]), list_folder;
    int level = 999, width = 1000, height = 600;
    bool check = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option given last with no value gets an empty string, which the later checks treat as
        // absent; for example, a lone --out then fails at the --csv/--out test.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--csv") {
            csv = next();
        } else if (a == "--out") {
            out = next();
        } else if (a == "--code") {
            code = next();
        } else if (a == "--plugins") {
            plugins = next();
        } else if (a == "--level") {
            // atoi gives 0 for a non-number, so a bad level is not reported.
            level = std::atoi(next().c_str());
        } else if (a == "--size") {
            const std::string s = next();
            // Width must be 100 to 10000 and height 80 to 10000: 1200x800 passes, while 50x50
            // fails.
            if (std::sscanf(s.c_str(), "%dx%d", &width, &height) != 2 || width < 100 ||
                height < 80 || width > 10000 || height > 10000)
                return Fail("dimensione non valida: " + s);
        } else if (a == "--check") {
            check = true;
        } else if (a == "--list") {
            list_folder = next();
            // --list takes two values and also sets the code; it is handled before any chart file
            // or --check given with it.
            code = next();
        } else if (!a.empty() && a[0] == '-') {
            return Fail("opzione sconosciuta: " + a + "\n" + kUsage);
        } else {
            // A bare word is the chart file, and a later one replaces an earlier one.
            chart = a;
        }
    }
    if (!list_folder.empty()) {
        if (code.empty())
            return Fail("--list vuole una cartella e un codice");
        for (const SavedChart& c : ListInstrumentCharts(list_folder, code))
            std::cout << c.path.filename().string() << "\t" << c.description << "\t"
                      << (c.period ? std::to_string(*c.period) : std::string()) << "\n";
        return 0;
    }
    if (chart.empty())
        return Fail(std::string("manca il file del grafico\n") + kUsage);
    IniFile ini;
    LayoutBlock block;
    std::string error;
    if (!ReadChartFile(chart, ini, block, &error))
        return Fail("impossibile leggere " + chart + ": " + error);
    // Study types are loaded from the plug-in folder and limited by the account level; the check
    // needs them as well, to know which study codes exist.
    TTypeManager types(plugins, level);
    if (check) {
        const std::vector<std::string> problems = CheckChartFile(ini, block, types);
        for (const std::string& p : problems)
            std::cout << p << "\n";
        return problems.empty() ? 0 : 1;
    }
    if (csv.empty() || out.empty())
        return Fail(std::string("servono --csv e --out\n") + kUsage);
    std::string text;
    if (!ReadWholeFile(csv, text, &error))
        return Fail("impossibile leggere " + csv + ": " + error);
    const OhlcvCsv history = ReadOhlcvCsv(text);
    if (!history.error.empty())
        return Fail(history.error);
    // Without --code, the ISIN of SEC1 in the file is used, or else the code taken from the stem
    // of the file name.
    if (code.empty())
        code = ini.ReadString("SEC1", "CodiceISIN",
                              UnescapeChartCode(SplitChartStem(std::filesystem::path(chart).stem().string()).code));

    // Without a display, the offscreen platform lets QGuiApplication start; a platform already set
    // by the caller is kept.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    const ChartOptions options = ReadChartOptions(ini, ChartSource::kCurrent, code, ChartDefaults{});
    TStudioManager manager(types, true, StudyHostOptions{true});
    if (auto palette = ReadPalette(ini); !palette.empty())
        manager.Palette = palette;
    RestoreStudies(manager, ini, options.studies, block,
                   StudyRestore{ChartSource::kCurrent, code, code, options.period});
    TMyDataCollection data;
    // A period in the file that is not known falls back to daily bars.
    data.SetPeriod(FindPeriod(options.period) ? options.period : kPeriodDay);
    for (const Bar& b : history.bars)
        data.AddBar(code, b.volume, b.average != 0 ? b.average : b.close, b.close, b.low, b.high,
                    b.open, b.time);
    // Every security study is pointed at the code the CSV bars were added under, so that the
    // recalculation finds their data.
    for (std::size_t i = 0; i < manager.StudyCount(); ++i) {
        TStudio& s = *manager.StudyAt(i);
        if (s.IsSecurity())
            s.Code = code;
    }
    // When no data set exists under the code, the studies are not recalculated.
    if (TMyDataSet* set = data.FindSet(code))
        manager.RecalcSecurity(*set, kRecalcFull);
    ApplyPriceStyle(manager, StyleOf(options.chart_type));
    ChartModel model;
    DrawingServices drawings(manager, model);
    BuildChartModel(manager, model, StyleOf(options.chart_type));
    const ChartPaintStyle style;
    model.SetPlot(PlotFor(width, height, style));
    double lo = 0, hi = 0;
    // Half a bar of margin on each side keeps the first and last bars from being cut at the edges.
    if (model.DataXRange(lo, hi))
        model.SetXRange(lo - 0.5, hi + 0.5);
    // The vertical scale is fitted to the data over the whole visible x range.
    model.FitVertical(model.XMin(), model.XMax());
    drawings.ResetDrawings();
    const bool daily = !IsIntraday(data.Period());
    auto paint = [&](QPainter& p) {
        // A non-finite previous position is passed on as no previous label.
        PaintChart(p, model, style, [daily](double x, double previous) {
            return TimeAxisLabel(x, std::isfinite(previous) ? std::optional<double>(previous)
                                                             : std::nullopt,
                                 daily);
        });
        DisplayList list;
        drawings.PaintLayer(list);
        PaintDisplayList(p, model.Plot(), list);
    };
    // Only a name ending in .svg gives SVG; any other name is saved as a raster image, with Qt
    // choosing the format from the extension.
    if (out.size() > 4 && out.substr(out.size() - 4) == ".svg") {
        QSvgGenerator svg;
        svg.setFileName(QString::fromStdString(out));
        svg.setSize(QSize(width, height));
        svg.setViewBox(QRect(0, 0, width, height));
        svg.setTitle(QString::fromStdString(code));
        QPainter p(&svg);
        paint(p);
    } else {
        QImage image(width, height, QImage::Format_RGB32);
        {
            QPainter p(&image);
            paint(p);
        }
        if (!image.save(QString::fromStdString(out)))
            return Fail("impossibile scrivere " + out);
    }
    // Messages collected by the study host go to stderr after the image is written, and they do
    // not change the exit status.
    for (const std::string& m : manager.Host().Messages())
        std::cerr << m << "\n";
    return 0;
}
