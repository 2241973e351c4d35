// Reading and applying a scenario of 200 windows: the file is parsed, its ampersands checked
// and its elements applied to kinds that only count them, reported beside pugixml's parse of
// the same text alone (the floor any reader pays); and the content dialog's list of 1,000 saved
// charts beside reading those files whole.
#include "scenarios/ampersand_check.h"
#include "scenarios/content_charts.h"
#include "scenarios/scenario_doc.h"
#include "scenarios/window_kinds.h"
#include "../common/time_keeping_reporter.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <pugixml.hpp>
#include <unistd.h>

namespace {

// Builds one MainWnd element and then `windows` elements that alternate by index: even ones are
// Chart elements with a "code" value and odd ones are PushForm elements with a "name" value. For
// 200 windows that gives 201 elements, 100 of each kind. The main window's value holds a bare '&',
// and each window is placed one pixel further down and right than the one before it.
std::string Scenario(int windows) {
    velq::ScenarioDoc doc;
    velq::ScenarioElement main;
    main.kind = "MainWnd";
    main.SetVar("ActivePageIndex", "Titoli & indici");
    main.pos = velq::ScenarioRect{0, 0, 1200, 800};
    doc.elements.push_back(main);
    for (int i = 0; i < windows; ++i) {
        velq::ScenarioElement e;
        e.kind = i % 2 == 0 ? "Chart" : "PushForm";
        e.SetVar(i % 2 == 0 ? "code" : "name", "11_CODE" + std::to_string(i));
        e.SetVar("description", "Descrizione del titolo numero " + std::to_string(i));
        e.pos = velq::ScenarioRect{i, i, 400, 300};
        doc.elements.push_back(std::move(e));
    }
    return velq::WriteScenarioXml(doc);
}

// A window kind whose Restore only adds the restored element's width to `count`, or 0 when the
// element has no position. Save reports no elements. For example, one restored Chart element at
// 400 wide adds 400.
class CountingKind final : public velq::WindowKind {
public:
    explicit CountingKind(std::string element) : element_(std::move(element)) {}
    std::string_view Element() const override { return element_; }
    void Save(std::function<void(Elements)> done) override { done({}); }
    void Restore(const velq::ScenarioElement& e, velq::RestoreContext&) override {
        count += e.pos ? e.pos->width : 0;
    }
    long long count = 0;

private:
    std::string element_;
};

// Built on first use and kept in a function-local static, so both benchmarks work on exactly the
// same bytes.
const std::string& Text() {
    static const std::string text = Scenario(200);
    return text;
}

// A fresh document on every pass, so no parse reuses the memory of the one before. Bytes are
// counted the same way as in BM_ReadCheckApply, which lets the printed ratio compare them.
void BM_PugixmlParseAlone(benchmark::State& state) {
    for (auto _ : state) {
        pugi::xml_document xml;
        benchmark::DoNotOptimize(xml.load_buffer(Text().data(), Text().size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text().size()));
}
BENCHMARK(BM_PugixmlParseAlone);

void BM_ReadCheckApply(benchmark::State& state) {
    // The kinds and the registry live outside the loop, so `count` keeps growing over every pass.
    CountingKind main("MainWnd"), chart("Chart"), push("PushForm");
    velq::WindowKindRegistry registry;
    registry.Register(&main);
    registry.Register(&chart);
    registry.Register(&push);
    for (auto _ : state) {
        bool changed = false;
        // Each pass repeats the whole path: escape stray ampersands, parse, then apply. Whether
        // anything changed is not looked at.
        const std::string checked = velq::EscapeStrayAmpersands(Text(), &changed);
        velq::ScenarioDoc doc;
        std::string error;
        const auto unknown = registry.UnknownKinds();
        if (!velq::ParseScenarioXml(checked, doc, &error, &unknown))
            state.SkipWithError("scenario not read");
        velq::RestoreContext context;
        registry.Apply(doc, context);
    }
    // Keeps the restore work observable, so it cannot be dropped as unused.
    benchmark::DoNotOptimize(chart.count);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text().size()));
}
BENCHMARK(BM_ReadCheckApply);

// "Grafici" of "Gestione contenuti" over 1,000 saved charts, beside reading the same files whole.
const std::filesystem::path& ChartFolder() {
    // Created once, on the first chart benchmark that runs. The process id in the folder name
    // keeps runs going at the same time apart. It holds 1,000 files named 11_C10000-1.chd to
    // 11_C10999-1.chd, each with CRLF lines: a [Main] section of three keys, then [OpzGrafico]
    // with 40 options.
    static const std::filesystem::path folder = [] {
        const auto dir = std::filesystem::temp_directory_path() /
                         ("velq_bench_charts_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        for (int i = 0; i < 1000; ++i) {
            std::ofstream f(dir / ("11_C" + std::to_string(10000 + i) + "-1.chd"),
                            std::ios::binary);
            f << "[Main]\r\nDescrizioneGr=Grafico " << i << "\r\nPeriodoRaggr=" << i % 12
              << "\r\nCodListView=11_C" << i << "\r\n[OpzGrafico]\r\n";
            for (int k = 0; k < 40; ++k) // a chart's options and studies after the header
                f << "Opzione" << k << "=" << k * 7 << "\r\n";
        }
        return dir;
    }();
    return folder;
}

void BM_ListChartsOf1000(benchmark::State& state) {
    const auto& folder = ChartFolder();
    for (auto _ : state) {
        // Any count other than the 1,000 files written marks the run as failed.
        const auto charts = velq::ListCharts(folder);
        if (charts.size() != 1000)
            state.SkipWithError("charts not listed");
        benchmark::DoNotOptimize(charts.data());
    }
}
BENCHMARK(BM_ListChartsOf1000)->Unit(benchmark::kMillisecond);

void BM_ReadWholeChartsOf1000(benchmark::State& state) {
    const auto& folder = ChartFolder();
    for (auto _ : state) {
        std::size_t bytes = 0;
        // The reference reads every file in the folder whole and sums its size, which is all that
        // listing them could need to touch.
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::ifstream f(entry.path(), std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(f)),
                                   std::istreambuf_iterator<char>());
            bytes += text.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_ReadWholeChartsOf1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    velq::bench::TimeKeepingReporter reporter(
        [](const velq::bench::TimeKeepingReporter& r) {
            std::printf("\nscenario of 200 windows, read + check + apply / pugixml parse alone: "
                        "%.2f\n",
                        r.Seconds("BM_ReadCheckApply") / r.Seconds("BM_PugixmlParseAlone"));
            std::printf("\"Grafici\" over 1,000 charts / reading them whole: %.2f\n",
                        r.Seconds("BM_ListChartsOf1000") / r.Seconds("BM_ReadWholeChartsOf1000"));
            std::error_code ec;
            // The error_code form keeps a failed delete from throwing. If the chart benchmarks
            // were filtered out, the ChartFolder() call here first creates the 1,000 files and
            // then removes them.
            std::filesystem::remove_all(ChartFolder(), ec);
        },
        velq::bench::TimeKeepingReporter::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
