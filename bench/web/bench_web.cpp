// The depth page's cost per quote record against the grid's table sink (same traffic, same
// run; goal: at most 2x), and 1,000 level changes gathered into one frame's script against a
// plain copy of that script's bytes. Ratios are printed after the runs.
#include "../quotes/quote_traffic.h"
#include "depth/depth_page.h"
#include "quotes/quote_columns.h"
#include "quotes/quote_decoder.h"
#include "quotes/quote_sink_list.h"
#include "tables/column_catalogue.h"
#include "tables/table_quote_sink.h"
#include "tables/table_rows.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

using namespace velq;

namespace {

// Passed to MakeQuoteTraffic with a fixed first argument, so every run and both record benchmarks
// decode the same generated lines.
constexpr std::size_t kLineCount = 4000;
constexpr std::size_t kLinesPerFrame = 20;

struct Fixture {
    bench::QuoteTraffic traffic;
    DecodeContext ctx;
    ColumnCatalogue catalogue;
};

const Fixture& GetFixture() {
    // A function-local static built by an immediately invoked lambda, so the traffic, context and
    // catalogue are made once, on the first call; each benchmark that uses them calls this before
    // its timed loop, so building them is never timed.
    static const Fixture f = [] {
        Fixture x;
        x.traffic = bench::MakeQuoteTraffic(20240615, kLineCount);
        x.ctx.now = 45458.5;
        x.ctx.formatter = QuoteFormatter(',', '.');
        std::vector<LookupRow> rows;
        // One catalogue row per column from 1 up to, but not including, Count; column 0 gets none.
        // substr(3) needs each name to be at least three characters long, or it throws.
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

// Every query answers false and every notification is empty, so the pages under test cause no host
// work of their own.
struct QuietHost final : DepthPageHost {
    bool OtherLockedWithCode(std::string_view) const override { return false; }
    bool OtherUnlocked() const override { return false; }
    void ShowMessage(const std::string&) override {}
    void WritesPending() override {}
    void CaptionChanged(const std::string&) override {}
    void LayoutApplied() override {}
    bool SnapshotAllowed() const override { return false; }
    void RequestSnapshot(const std::string&) override {}
    void ActiveSetChanged() override {}
};

// Both depth benchmarks bind this same layout: six columns in order, ten level rows, ten price
// rows and gauges.
DepthBinding FullPage() {
    DepthBinding b;
    b.column_count = 6;
    b.columns = {0, 1, 2, 3, 4, 5};
    b.level_rows = b.price_rows = 10;
    b.has_gauges = true;
    return b;
}

// The grid's sink over one row per code of the traffic.
void TableSinkPerRecord(benchmark::State& state) {
    const Fixture& f = GetFixture();
    TableRows rows;
    rows.SetSpecialColumns(SpecialColumnsOf(f.catalogue));
    // One row per traffic code, each described as "Titolo", so every decoded record has a row to
    // land in.
    std::vector<InstrumentEntry> entries;
    for (const std::string& code : f.traffic.codes)
        entries.push_back({code, "Titolo"});
    rows.Append(entries);
    TableQuoteSink sink(rows);
    sink.SetCatalogue(f.catalogue);
    std::size_t cells = 0;
    for (auto _ : state) {
        for (const auto& line : f.traffic.lines)
            DecodeQuoteLine(line, sink, f.ctx);
        // Draining the dirty cells each iteration makes every pass start from the same clean state
        // and puts the drain inside the timing; the count only feeds DoNotOptimize.
        rows.TakeDirty([&](int, int) { ++cells; });
    }
    benchmark::DoNotOptimize(cells);
    state.counters["records"] = static_cast<double>(f.traffic.records);
}
BENCHMARK(TableSinkPerRecord)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ten bound depth pages (ten open windows, each on one of the busiest codes); every record is
// offered to each, as the workspace does; the scripts are taken once per frame.
void DepthPagesPerRecord(benchmark::State& state) {
    const Fixture& f = GetFixture();
    QuietHost host;
    std::vector<std::unique_ptr<DepthPage>> pages;
    // Holds raw pointers into pages; because it is declared after pages, it is destroyed first and
    // never outlives the pages it points to.
    QuoteSinkList sinks;
    // Fewer than ten pages are built when the traffic has fewer codes.
    for (std::size_t i = 0; i < 10 && i < f.traffic.codes.size(); ++i) {
        auto page = std::make_unique<DepthPage>(host, f.ctx.formatter);
        page->ImpostaTitolo(f.traffic.codes[i], "Titolo", 10, '1', "IT0000000000");
        page->Bind(FullPage());
        // Discards what binding and titling wrote, so the first timed take holds only writes
        // caused by records.
        page->Writes().TakeScript();
        sinks.Add(page.get());
        pages.push_back(std::move(page));
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (std::size_t j = 0; j < f.traffic.lines.size(); ++j) {
            DecodeQuoteLine(f.traffic.lines[j], sinks, f.ctx);
            if (j % kLinesPerFrame == kLinesPerFrame - 1)
                for (auto& p : pages)
                    bytes += p->Writes().TakeScript().size();
        }
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["records"] = static_cast<double>(f.traffic.records);
}
BENCHMARK(DepthPagesPerRecord)->Unit(benchmark::kMillisecond)->UseRealTime();

// The level-change benchmark stores its last script here, CopyOfTheScript copies it and
// PrintRatios prints its size. The copy reference therefore only means something when the
// level-change benchmark ran first in the same process; otherwise the source is empty.
std::string& FrameScript() {
    static std::string script;
    return script;
}

// 1,000 level changes on both sides in one frame, taken as one script.
void ThousandLevelChangesToOneScript(benchmark::State& state) {
    const Fixture& f = GetFixture();
    QuietHost host;
    DepthPage page(host, f.ctx.formatter);
    page.ImpostaTitolo("11_ALCOF", "Titolo", 10, '1', "");
    page.Bind(FullPage());
    page.Writes().TakeScript();
    for (auto _ : state) {
        // Even i goes to Bid and odd i to Ask, and i % 10 keeps that parity, so Bid touches levels
        // 0, 2, 4, 6 and 8 and Ask levels 1, 3, 5, 7 and 9, each written 100 times; i = 999, for
        // example, sets Ask level 9 to 19.99, 1099 and 6.
        for (int i = 0; i < 1000; ++i)
            page.ImpostaLivello(i % 2 ? DepthSide::Ask : DepthSide::Bid, i % 10, 10 + i * 0.01,
                                100 + i, 1 + i % 7);
        // Each frame's script replaces the previous one, so after the loop this holds the last
        // frame's script.
        FrameScript() = page.Writes().TakeScript();
        benchmark::DoNotOptimize(FrameScript().data());
    }
    state.counters["script_bytes"] = static_cast<double>(FrameScript().size());
}
BENCHMARK(ThousandLevelChangesToOneScript)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The reference: copying the bytes of that script.
void CopyOfTheScript(benchmark::State& state) {
    // Copied once before the loop. After the first assign, copy already has the capacity it needs,
    // so the timed loop measures copying the bytes rather than allocating.
    const std::string source = FrameScript();
    std::string copy;
    for (auto _ : state) {
        copy.assign(source.data(), source.size());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(CopyOfTheScript)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Prints the usual console output and also keeps each benchmark's wall time per iteration, keyed
// by function name, for the ratios printed after all runs.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                // "Name/real_time": the function's name is the part before the "/".
                per_iteration_[run.benchmark_name().substr(0, run.benchmark_name().find('/'))] =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const {
        const auto at = [this](const char* name) {
            const auto it = per_iteration_.find(name);
            // A benchmark left out by a filter reads as 0, and the checks below then skip any
            // ratio that needs it.
            return it == per_iteration_.end() ? 0.0 : it->second;
        };
        // For example, 6 ms for the ten pages against 4 ms for the table sink prints 1.50x.
        const double table = at("TableSinkPerRecord"), depth = at("DepthPagesPerRecord");
        const double frame = at("ThousandLevelChangesToOneScript"), copy = at("CopyOfTheScript");
        if (table > 0 && depth > 0)
            std::printf("\nten depth pages / the grid's table sink, same records: %.2fx "
                        "(goal <= 2x)\n",
                        depth / table);
        if (frame > 0 && copy > 0)
            std::printf("1,000 level changes into one script / a copy of its %zu bytes: %.1fx\n",
                        FrameScript().size(), frame / copy);
    }

private:
    std::map<std::string, double> per_iteration_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Arguments the library did not consume end the program with status 1 before any benchmark
    // runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
