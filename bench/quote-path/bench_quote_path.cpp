// Quote records per second and nanoseconds per field through the client's whole quote path,
// over traffic recorded from velqsim: socket reads -> framing -> compressed-line expansion ->
// dispatch -> quote decoding -> the table's sink -> TableRows -> the grid model, which paints the
// changed cells of a 500-row view at 60 frames a second of simulated time. Measured in the same
// run, on the same bytes: the Unpacker expansion of the compressed lines alone (work no decoder
// can skip), a bare memchr scan for line ends (the floor), the decoding of the quote lines alone
// and the same lines through the grid path, and how late a posted event runs while the whole
// path is fed. The summary gives the ratios; the goals are 3 million records per second on one
// core, the whole path within 2.5 times the expansion alone, the grid path at half the decoding
// alone's rate or better, and a posted event's p99 delay below 20 ms.
//
// The fixture is a capture of velq-tail --record (see fixtures/README). Another capture can be
// given with --fixture=FILE before the benchmark options.
#include "../common/latency_probe.h"
#include "path_rig.h"
#include "quotes/quote_decoder.h"
#include "service/compressed_line.h"
#include "service/line_framer.h"
#include "service/quote_feed.h"
#include "traffic_fixture.h"
#include "unpacker/unpacker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace {

using namespace velq;
using velq::bench::TrafficFixture;

constexpr std::size_t kReadSize = 64 * 1024; // bytes per socket read

std::string g_fixture_path = QUOTE_PATH_FIXTURE;
double g_cells_per_pass = 0;
double g_glyph_share = 0;
double g_p99_event_ms = 0;
double g_events = 0;

const TrafficFixture& Fixture() {
    static const TrafficFixture f = [] {
        TrafficFixture x;
        std::string why;
        if (!velq::bench::LoadTrafficFixture(g_fixture_path, x, why)) {
            std::fprintf(stderr, "bench_quote_path: %s\n", why.c_str());
            std::exit(1);
        }
        return x;
    }();
    return f;
}

void SetCounters(benchmark::State& state) {
    const TrafficFixture& f = Fixture();
    const double passes = static_cast<double>(state.iterations());
    state.counters["records/s"] =
        benchmark::Counter(passes * static_cast<double>(f.records), benchmark::Counter::kIsRate);
    state.counters["s/field"] =
        benchmark::Counter(passes * static_cast<double>(f.fields),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(f.bytes.size()));
}

// The floor: finding the line ends of the capture and nothing else.
void MemchrLineEnds(benchmark::State& state) {
    const std::string& s = Fixture().bytes;
    for (auto _ : state) {
        std::size_t lines = 0;
        const char* p = s.data();
        const char* end = s.data() + s.size();
        while ((p = static_cast<const char*>(
                    std::memchr(p, '\r', static_cast<std::size_t>(end - p)))) != nullptr) {
            ++lines;
            ++p;
        }
        benchmark::DoNotOptimize(lines);
    }
    SetCounters(state);
}
BENCHMARK(MemchrLineEnds);

// Unpacker alone over the compressed lines' payloads, as the session calls it.
void UnpackerExpand(benchmark::State& state) {
    const TrafficFixture& f = Fixture();
    std::vector<unsigned char> block(UNPACKER_STATE_SIZE);
    std::vector<unsigned char> out(LineExpander::kOutputCapacity);
    std::size_t produced_total = 0;
    for (auto _ : state) {
        produced_total = 0;
        for (const std::string& in : f.compressed) {
            int produced = static_cast<int>(out.size());
            ExpandInit(block.data());
            ExpandBuffer(block.data(), reinterpret_cast<const unsigned char*>(in.data()),
                         static_cast<int>(in.size()), out.data(), &produced);
            produced_total += static_cast<std::size_t>(produced);
        }
        benchmark::DoNotOptimize(produced_total);
    }
    if (produced_total != f.expanded_bytes)
        state.SkipWithError("expansion differs from the session's");
    SetCounters(state);
}
BENCHMARK(UnpackerExpand);

// The session's parsers alone: framing, checksums, unescaping and expansion, no dispatch.
void FrameAndExpand(benchmark::State& state) {
    const TrafficFixture& f = Fixture();
    LineFramer framer;
    LineExpander expander;
    FramedLine line;
    std::string expanded;
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (std::size_t at = 0; at < f.bytes.size(); at += kReadSize) {
            framer.Feed(std::string_view(f.bytes).substr(at, kReadSize));
            while (framer.Next(line)) {
                if (IsCompressedLine(line.text) &&
                    expander.Expand(line.text, expanded) == ExpandStatus::Ok)
                    bytes += expanded.size();
                else
                    bytes += line.text.size();
            }
        }
        benchmark::DoNotOptimize(bytes);
    }
    SetCounters(state);
}
BENCHMARK(FrameAndExpand);

// Frames a run must have painted.
std::uint64_t Frames(const benchmark::State& state) {
    return static_cast<std::uint64_t>(state.iterations()) * Fixture().records /
           velq::bench::PathRig::kRecordsPerFrame;
}

// The quote lines alone through the decoder, into a sink that only counts: the decoding's cost.
void DecodeOnly(benchmark::State& state) {
    const TrafficFixture& f = Fixture();
    class Counting final : public QuoteSink {
    public:
        void OnRecord(const QuoteRecord& record) override { records += record.opens; }
        std::size_t records = 0;
    } sink;
    DecodeContext ctx;
    ctx.formatter = QuoteFormatter(',', '.');
    for (auto _ : state) {
        for (const std::string& line : f.quote_texts)
            DecodeQuoteLine(line, sink, ctx);
    }
    if (sink.records != f.records * static_cast<std::size_t>(state.iterations()))
        state.SkipWithError("the decoder did not see every record");
    SetCounters(state);
}
BENCHMARK(DecodeOnly);

// The same lines decoded into a table's sink and rows, painted as the whole path paints.
void GridPath(benchmark::State& state) {
    const TrafficFixture& f = Fixture();
    velq::bench::GridRig grid(f.codes, nullptr);
    DecodeContext ctx;
    ctx.formatter = QuoteFormatter(',', '.');
    std::uint64_t records = 0;
    std::uint64_t next_frame = velq::bench::PathRig::kRecordsPerFrame;
    class Counted final : public QuoteSink {
    public:
        Counted(QuoteSink& to, std::uint64_t& n) : to_(to), n_(n) {}
        void OnRecord(const QuoteRecord& record) override {
            n_ += record.opens;
            to_.OnRecord(record);
        }

    private:
        QuoteSink& to_;
        std::uint64_t& n_;
    } sink(grid.sink(), records);
    for (auto _ : state) {
        for (const std::string& line : f.quote_texts) {
            DecodeQuoteLine(line, sink, ctx);
            if (records >= next_frame) {
                next_frame = records + velq::bench::PathRig::kRecordsPerFrame;
                grid.Frame();
            }
        }
    }
    // A frame comes every kRecordsPerFrame records, which may take more than one pass.
    if (grid.cells_painted() == 0 && Frames(state) > 0)
        state.SkipWithError("no cell was painted");
    SetCounters(state);
}
BENCHMARK(GridPath);

// Everything the program does with the bytes, to a painted 500-row view. Between two socket
// reads the event loop has its turn; an event posted every 5 ms records how late it runs.
void WholePath(benchmark::State& state) {
    const TrafficFixture& f = Fixture();
    velq::bench::PathRig rig(f, kReadSize);
    rig.RunOnce();
    const QuoteFeedStats& stats = rig.Feed().Stats();
    if (stats.records != f.records || stats.fields != f.fields || stats.skipped != 0) {
        state.SkipWithError("the session did not decode the capture whole");
        return;
    }
    const std::uint64_t painted_before = rig.grid().cells_painted();
    const std::uint64_t glyphs_before = rig.grid().glyph_runs();
    QElapsedTimer clock;
    clock.start();
    LatencyProbe probe(clock);
    qint64 next_probe = 0;
    const auto event_loop_turn = [&] {
        if (clock.nsecsElapsed() >= next_probe) {
            probe.Post();
            next_probe = clock.nsecsElapsed() + 5'000'000;
        }
        QCoreApplication::processEvents();
    };
    for (auto _ : state)
        rig.RunOnce(event_loop_turn);
    QCoreApplication::processEvents();
    if ((rig.grid().cells_painted() == painted_before && Frames(state) > 0) ||
        rig.Feed().Last().size() == 0)
        state.SkipWithError("nothing was painted");
    SetCounters(state);
    const double painted = static_cast<double>(rig.grid().cells_painted() - painted_before);
    g_cells_per_pass = painted / static_cast<double>(state.iterations());
    g_glyph_share =
        painted > 0 ? static_cast<double>(rig.grid().glyph_runs() - glyphs_before) / painted : 0;
    g_p99_event_ms = probe.P99Ms();
    g_events = static_cast<double>(probe.delays.size());
    state.counters["p99_event_ms"] = g_p99_event_ms;
}
BENCHMARK(WholePath);

// Console output as usual, plus the CPU time of one pass over the capture for each run (the
// machine may be shared: wall time would count the other processes too); the summary takes
// the median of the repetitions.
class TimeKeepingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                seconds_[run.run_name.function_name].push_back(run.cpu_accumulated_time /
                                                               static_cast<double>(run.iterations));
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Median(const std::string& name) const {
        const auto it = seconds_.find(name);
        if (it == seconds_.end() || it->second.empty())
            return 0.0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    std::size_t Runs(const std::string& name) const {
        const auto it = seconds_.find(name);
        return it == seconds_.end() ? 0 : it->second.size();
    }

private:
    std::map<std::string, std::vector<double>> seconds_;
};

void PrintSummary(const TimeKeepingReporter& r) {
    const TrafficFixture& f = Fixture();
    std::printf("\ncapture %s\n", g_fixture_path.c_str());
    std::printf("%zu bytes, %zu lines (%zu compressed, %zu bytes once expanded), %zu quote "
                "lines, %zu records, %zu fields, %zu instruments\n",
                f.bytes.size(), f.lines, f.compressed_lines, f.expanded_bytes, f.quote_lines,
                f.records, f.fields, f.codes.size());
    if (g_cells_per_pass > 0)
        std::printf("%.0f changed cells painted per pass in a %d-row view (%.0f%% as glyph runs)\n",
                    g_cells_per_pass, velq::bench::GridRig::kRows, g_glyph_share * 100);
    const double expand = r.Median("UnpackerExpand");
    const double scan = r.Median("MemchrLineEnds");
    std::printf("\nmedian of %zu run(s), CPU time per pass\n", r.Runs("WholePath"));
    std::printf("%-16s %12s %12s %10s %12s %10s\n", "", "us/pass", "records/s", "ns/field",
                "x expansion", "x memchr");
    for (const char* name : {"MemchrLineEnds", "UnpackerExpand", "FrameAndExpand", "DecodeOnly",
                             "GridPath", "WholePath"}) {
        const double s = r.Median(name);
        if (s <= 0)
            continue;
        std::printf("%-16s %12.1f %12.0f %10.2f %12.2f %10.1f\n", name, s * 1e6,
                    static_cast<double>(f.records) / s, s * 1e9 / static_cast<double>(f.fields),
                    expand > 0 ? s / expand : 0.0, scan > 0 ? s / scan : 0.0);
    }
    const double whole = r.Median("WholePath");
    if (whole > 0 && expand > 0)
        std::printf("\nwhole path: %.2f M records/s (goal >= 3), %.1f ns/field, %.2f x expansion "
                    "alone (goal <= 2.5), %.1f x memchr\n",
                    static_cast<double>(f.records) / whole / 1e6,
                    whole * 1e9 / static_cast<double>(f.fields), whole / expand,
                    scan > 0 ? whole / scan : 0.0);
    const double decode = r.Median("DecodeOnly");
    const double grid = r.Median("GridPath");
    if (decode > 0 && grid > 0)
        std::printf("grid path: %.2f of decode-only throughput (goal >= 0.5)\n", decode / grid);
    if (g_events > 0)
        std::printf("posted event under load: p99 %.2f ms over %.0f events (goal < 20)\n",
                    g_p99_event_ms, g_events);
}

} // namespace

int main(int argc, char** argv) {
    // --fixture=FILE is ours; everything else goes to the benchmark library.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strncmp(argv[i], "--fixture=", 10) == 0)
            g_fixture_path = argv[i] + 10;
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    // Fonts for the grid's paint; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qt_argc = 1;
    char* qt_argv[] = {argv[0], nullptr};
    QGuiApplication app(qt_argc, qt_argv);
    Fixture(); // a bad capture stops here, before any figure
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
