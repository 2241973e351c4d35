// The live grid's share of the quote path: generated quote traffic decoded straight into a
// counting sink (the reference, measured in the same run) and decoded into a visible grid of
// 500 rows (offscreen platform) with frames flushed and painted between socket-sized batches.
// Also reports the 99th percentile delay of an event posted to the GUI thread meanwhile.
#include "../common/latency_probe.h"
#include "../quotes/quote_traffic.h"
#include "quotes/quote_columns.h"
#include "quotes/quote_decoder.h"
#include "tables/table_controller.h"
#include "tables/table_file.h"
#include "tables/table_quote_sink.h"
#include "tables/ui/table_grid_model.h"
#include "tables/ui/table_grid_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>

using namespace velq;

namespace {

// 4,000 lines in batches of 20 gives 200 batches and event-loop turns per pass.
constexpr std::size_t kLineCount = 4000;
constexpr int kRows = 500;
constexpr std::size_t kLinesPerBatch = 20; // about one socket read at stress rate

struct Fixture {
    bench::QuoteTraffic traffic;
    DecodeContext ctx;
    ColumnCatalogue catalogue;
};

const Fixture& GetFixture() {
    // Built once and shared by all three benchmarks. The catalogue gets one row per column from
    // index 1 up to Count - 1. Its Italian description drops the first three characters of the
    // name, so every such name needs at least three characters or substr throws.
    static const Fixture f = [] {
        Fixture x;
        x.traffic = bench::MakeQuoteTraffic(20240615, kLineCount);
        x.ctx.now = 45458.5;
        x.ctx.formatter = QuoteFormatter(',', '.');
        std::vector<LookupRow> rows;
        for (int c = 1; c < static_cast<int>(QuoteColumn::Count); ++c) {
            const std::string name(QuoteColumnName(static_cast<QuoteColumn>(c)));
            rows.push_back({{"fld_ident", name},
                            {"ita_desc", name.substr(3)},
                            {"width", "64"},
                            {"align", "R"},
                            {"typical_use", "ALL"}});
        }
        x.catalogue = ColumnCatalogue::FromRows(rows);
        return x;
    }();
    return f;
}

// Counts the records that open and folds every update's number and text length into `checksum`, so
// decoding cannot be optimised away.
class CountingSink final : public QuoteSink {
public:
    void OnRecord(const QuoteRecord& record) override {
        records += record.opens;
        for (const QuoteUpdate& u : record.updates)
            checksum += u.number + static_cast<double>(u.text.size());
    }
    std::size_t records = 0;
    double checksum = 0;
};

// A port that sends nothing. Subscribe always returns 1 whatever is asked.
class NullPort final : public TableServicePort {
public:
    void SendLine(const std::string&, LineEnd) override {}
    int Subscribe(const std::string&, LineHandler) override { return 1; }
    void Unsubscribe(int) override {}
};

// argc and argv are static because QApplication needs them valid for its whole life. The offscreen
// platform is chosen only when no platform is set already.
QApplication& App() {
    static int argc = 1;
    static char name[] = "bench_tables";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// records/s is a rate, so the library divides it by the run's time. The raw total also goes out as
// "records" so the summary can divide it by CPU time itself.
void SetRecordCounters(benchmark::State& state, std::size_t records) {
    state.SetItemsProcessed(static_cast<std::int64_t>(records));
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
    // For the summary's rates over CPU time (the machine may be shared).
    state.counters["records"] = static_cast<double>(records);
}

void DecodeOnly(benchmark::State& state) {
    const Fixture& f = GetFixture();
    // The sink lives outside the loop, so `records` totals every pass. The rate therefore covers
    // all iterations.
    CountingSink sink;
    for (auto _ : state)
        for (const auto& line : f.traffic.lines)
            DecodeQuoteLine(line, sink, f.ctx);
    benchmark::DoNotOptimize(sink.checksum);
    SetRecordCounters(state, sink.records);
}
BENCHMARK(DecodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The rows alone (no model, no view): where the feed's own cost shows.
void DecodeIntoRows(benchmark::State& state) {
    const Fixture& f = GetFixture();
    TableRows rows;
    rows.SetSpecialColumns(SpecialColumnsOf(f.catalogue));
    std::vector<InstrumentEntry> entries;
    // The codes repeat when there are fewer than 500. For example, with 300 codes, rows 300 to 499
    // reuse codes 0 to 199.
    for (int i = 0; i < kRows; ++i)
        entries.push_back(
            {f.traffic.codes[static_cast<std::size_t>(i) % f.traffic.codes.size()], "Titolo"});
    rows.Append(entries);
    TableQuoteSink sink(rows);
    sink.SetCatalogue(f.catalogue);
    std::size_t cells = 0;
    for (auto _ : state) {
        for (const auto& line : f.traffic.lines)
            DecodeQuoteLine(line, sink, f.ctx);
        // Collects the cells changed in this pass, as the grid would take them for a frame.
        rows.TakeDirty([&](int, int) { ++cells; });
    }
    benchmark::DoNotOptimize(cells);
    SetRecordCounters(state, sink.records());
}
BENCHMARK(DecodeIntoRows)->Unit(benchmark::kMillisecond)->UseRealTime();

void DecodeIntoVisibleGrid(benchmark::State& state) {
    const Fixture& f = GetFixture();
    App();
    namespace fs = std::filesystem;
    // A random folder name keeps runs apart. The table file written here is what CaricaTabella
    // loads by the name "Bench".
    const fs::path dir =
        fs::temp_directory_path() / ("velq-bench-" + std::to_string(std::random_device{}()));
    TableStore store(dir, dir / "TabDefault.tbd", dir / "none.tbd");
    TableDocument doc;
    for (int i = 0; i < kRows; ++i) {
        const std::string& code =
            f.traffic.codes[static_cast<std::size_t>(i) % f.traffic.codes.size()];
        doc.instruments.push_back({code, "Titolo " + std::to_string(i)});
    }
    SaveTableFile(*store.PathFor("Bench"), doc);
    NullPort port;
    SubsetCache cache;
    TableController::Setup setup;
    setup.port = &port;
    setup.subsets = &cache;
    setup.store = &store;
    TableController controller(setup);
    TableGridModel model(controller, f.catalogue);
    TableGridView view(model);
    view.resize(1600, 1000);
    view.show();
    controller.CaricaTabella("Bench");
    // One turn of the event loop lets the load and the first paint settle before the row count is
    // checked and timing starts.
    QApplication::processEvents();
    if (controller.Rows().size() != kRows) {
        state.SkipWithError("the table did not load");
        return;
    }

    TableQuoteSink sink(controller.Rows());
    sink.SetCatalogue(f.catalogue);
    QElapsedTimer clock;
    clock.start();
    // next_probe starts at 0, so the first batch posts a probe. After that a probe goes out at
    // most once per 5 ms of clock time, and its delay is measured when the event loop reaches it.
    LatencyProbe probe(clock);
    qint64 next_probe = 0;
    const quint64 cells_before = model.AnnouncedCells();
    for (auto _ : state) {
        for (std::size_t i = 0; i < f.traffic.lines.size(); i += kLinesPerBatch) {
            const std::size_t end = std::min(f.traffic.lines.size(), i + kLinesPerBatch);
            for (std::size_t j = i; j < end; ++j)
                DecodeQuoteLine(f.traffic.lines[j], sink, f.ctx);
            if (clock.nsecsElapsed() >= next_probe) {
                probe.Post();
                next_probe = clock.nsecsElapsed() + 5'000'000; // every 5 ms
            }
            QApplication::processEvents(); // the event loop's turn between socket reads
        }
    }
    // A last turn drains what the final batch left queued before the counters are read.
    QApplication::processEvents();
    SetRecordCounters(state, sink.records());
    state.counters["p99_event_ms"] = probe.P99Ms();
    // Only cells announced during the timed passes count; the ones from loading are subtracted.
    state.counters["cells_announced"] = static_cast<double>(model.AnnouncedCells() - cells_before);
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(DecodeIntoVisibleGrid)->Unit(benchmark::kMillisecond)->UseRealTime();

// Console output as usual, then the medians of the repetitions side by side: the grid paths'
// records per second as a share of decoding alone, and the event delay.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Keeps only the counters of iteration runs that did not fail, grouped by benchmark name.
    // Records per CPU second is derived here, from the raw total over accumulated CPU time. All
    // runs are then passed on to the console output unchanged.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            auto& figures = figures_[run.run_name.function_name];
            for (const char* name : {"records/s", "p99_event_ms"}) {
                const auto it = run.counters.find(name);
                if (it != run.counters.end())
                    figures[name].push_back(it->second.value);
            }
            const auto records = run.counters.find("records");
            if (records != run.counters.end() && run.cpu_accumulated_time > 0)
                figures["records/cpu s"].push_back(records->second.value /
                                                   run.cpu_accumulated_time);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Returns 0 when the run or counter was never recorded. An even count averages the two middle
    // values: {3, 1, 4, 2} sorts to 1, 2, 3, 4 and gives 2.5.
    double Median(const std::string& run, const std::string& counter) const {
        const auto r = figures_.find(run);
        if (r == figures_.end())
            return 0;
        const auto c = r->second.find(counter);
        if (c == r->second.end() || c->second.empty())
            return 0;
        std::vector<double> v = c->second;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    void PrintSummary() const {
        // Wall time counts the other processes of a shared machine; CPU time does not (but
        // frames still come every 16 ms of wall time, so a loaded machine paints more of them
        // per record).
        std::printf("\nmedians%*s %16s %8s %16s %8s %10s\n", 15, "", "records/s wall", "share",
                    "records/s CPU", "share", "p99 ms");
        const double decode = Median("DecodeOnly", "records/s");
        const double decode_cpu = Median("DecodeOnly", "records/cpu s");
        // Each share is a rate over decoding alone, so the DecodeOnly row always reads 1.00. A row
        // is left out when its own rate or either DecodeOnly figure is missing.
        for (const char* name : {"DecodeOnly", "DecodeIntoRows", "DecodeIntoVisibleGrid"}) {
            const double rate = Median(name, "records/s");
            const double cpu = Median(name, "records/cpu s");
            if (rate <= 0 || decode <= 0 || decode_cpu <= 0)
                continue;
            std::printf("%-22s %16.0f %8.2f %16.0f %8.2f", name, rate, rate / decode, cpu,
                        cpu / decode_cpu);
            const double p99 = Median(name, "p99_event_ms");
            // Only runs that posted probes have a delay, so in practice the column is filled for
            // the grid row alone.
            if (p99 > 0)
                std::printf(" %10.3f", p99);
            std::printf("\n");
        }
        std::printf("goal: the visible grid keeps >= 0.50 of decode only, p99 < 50 ms\n");
    }

private:
    std::map<std::string, std::map<std::string, std::vector<double>>> figures_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // An unknown flag stops the program before anything runs. The summary is printed only after
    // all runs have been reported.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}
