// Quote records per second and nanoseconds per field through the client's whole quote path,
// over traffic recorded from velqsim: socket reads -> framing -> compressed-line expansion ->
// dispatch -> quote decoding -> rows that keep their values, with the texts of the cells in view
// written at frames paced for the goal rate (as a grid paints). Measured in the same run, on the
// same bytes: the Unpacker expansion of the compressed lines alone (work no decoder can skip) and a
// bare memchr scan for line ends (the floor). The summary gives the ratios; the goals are 2 million
// records per second on one core and the whole path within 3 times the expansion alone.
//
// The fixture is a capture of velq-tail --record (see fixtures/README). Another capture can be
// given with --fixture=FILE before the benchmark options.
#include "path_rig.h"
#include "service/compressed_line.h"
#include "service/line_framer.h"
#include "service/quote_feed.h"
#include "traffic_fixture.h"
#include "unpacker/unpacker.h"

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
double g_texts_per_pass = 0;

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

// Everything the program does with the bytes, into rows whose shown cells get their texts.
void WholePath(benchmark::State& state) {
    const TrafficFixture& f = Fixture();
    velq::bench::PathRig rig(f, kReadSize);
    rig.RunOnce();
    const QuoteFeedStats& stats = rig.Feed().Stats();
    if (stats.records != f.records || stats.fields != f.fields || stats.skipped != 0) {
        state.SkipWithError("the session did not decode the capture whole");
        return;
    }
    const std::size_t texts_before = rig.TextsWritten();
    for (auto _ : state)
        rig.RunOnce();
    if (rig.FilledCells() == 0 || rig.TextsWritten() == 0)
        state.SkipWithError("no cell was written");
    SetCounters(state);
    // Cells whose value changed, so that their text was written again.
    g_texts_per_pass = static_cast<double>(rig.TextsWritten() - texts_before) /
                       static_cast<double>(state.iterations());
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
    if (g_texts_per_pass > 0)
        std::printf("%.0f cell texts written per pass (a changed value in view, or a text)\n",
                    g_texts_per_pass);
    const double expand = r.Median("UnpackerExpand");
    const double scan = r.Median("MemchrLineEnds");
    std::printf("\nmedian of %zu run(s), CPU time per pass\n", r.Runs("WholePath"));
    std::printf("%-16s %12s %12s %10s %12s %10s\n", "", "us/pass", "records/s", "ns/field",
                "x expansion", "x memchr");
    for (const char* name : {"MemchrLineEnds", "UnpackerExpand", "FrameAndExpand", "WholePath"}) {
        const double s = r.Median(name);
        if (s <= 0)
            continue;
        std::printf("%-16s %12.1f %12.0f %10.2f %12.2f %10.1f\n", name, s * 1e6,
                    static_cast<double>(f.records) / s, s * 1e9 / static_cast<double>(f.fields),
                    expand > 0 ? s / expand : 0.0, scan > 0 ? s / scan : 0.0);
    }
    const double whole = r.Median("WholePath");
    if (whole > 0 && expand > 0)
        std::printf("\nwhole path: %.2f M records/s (goal >= 2), %.1f ns/field, %.2f x expansion "
                    "alone (goal <= 3)\n",
                    static_cast<double>(f.records) / whole / 1e6,
                    whole * 1e9 / static_cast<double>(f.fields), whole / expand);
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
    Fixture(); // a bad capture stops here, before any figure
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
