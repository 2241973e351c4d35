// Throughput of velqsim: building quote records, packing them into lines, and the records per
// second a client actually receives over loopback. The reference is a plain copy of the same
// record bytes, measured in the same run.
#include "calendar.h"
#include "compressed_line.h"
#include "market.h"
#include "price_path.h"
#include "protocol_client.h"
#include "universe.h"

#include <benchmark/benchmark.h>
#include <numeric>

namespace {

using namespace velq::sim;

struct Fixture {
    Fixture()
        : universe(BuildUniverse(1)), path(universe, 1), market(universe, path, 1, LocalNow()) {
        for (std::size_t i = 0; i < universe.instruments.size(); ++i)
            all.push_back(i);
        MarketEvent ev;
        const CivilTime now = LocalNow();
        for (int i = 0; i < 4096; ++i) {
            market.Step(market.Pick(all), now, ev);
            if (!ev.plain.empty())
                records.push_back(ev.plain);
        }
    }
    Universe universe;
    PricePath path;
    Market market;
    std::vector<std::size_t> all;
    std::vector<std::string> records;
};

Fixture& Shared() {
    static Fixture f;
    return f;
}

// Reference: appending ready-made record texts to a line buffer.
void BM_CopyRecordsReference(benchmark::State& state) {
    Fixture& f = Shared();
    std::string line;
    std::size_t i = 0;
    for (auto _ : state) {
        line += f.records[i++ % f.records.size()];
        if (line.size() > 6000)
            line.clear();
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyRecordsReference);

// Market events with both record texts built.
void BM_MarketStep(benchmark::State& state) {
    Fixture& f = Shared();
    MarketEvent ev;
    const CivilTime now = LocalNow();
    for (auto _ : state) {
        f.market.Step(f.market.Pick(f.all), now, ev);
        benchmark::DoNotOptimize(ev.plain.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MarketStep);

// Lines of 40 records: 0 plain, 1 '#' with checksum, 2 '@'.
void BM_QuoteLines(benchmark::State& state) {
    Fixture& f = Shared();
    std::vector<std::string> lines;
    for (std::size_t i = 0; i + 40 <= f.records.size(); i += 40)
        lines.push_back(std::accumulate(f.records.begin() + static_cast<std::ptrdiff_t>(i),
                                        f.records.begin() + static_cast<std::ptrdiff_t>(i + 40),
                                        std::string()));
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& text = lines[i++ % lines.size()];
        std::string out = state.range(0) == 1   ? MakeChecksummedLine(text)
                          : state.range(0) == 2 ? MakeUncheckedLine(text)
                                                : text + "\r\n";
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_QuoteLines)->Arg(0)->Arg(1)->Arg(2);

// Records received per second by one client subscribed to every instrument, velqsim running
// as its own process at the given rate with checksummed compressed lines.
void BM_LoopbackRecords(benchmark::State& state) {
    using namespace velq::simtest;
    SimProcess sim(
        {"--rate", std::to_string(state.range(0)), "--lines", "hash", "--idle-timeout-ms", "0"});
    LineClient c;
    if (!sim.ok() || !LoginBothHops(sim, c)) {
        state.SkipWithError("velqsim did not start");
        return;
    }
    std::string subscribe = "AS-*";
    const Universe u = BuildUniverse(1);
    for (const Instrument& in : u.instruments)
        subscribe += (subscribe.size() == 4 ? ",+" : ",") + in.code;
    c.Send(subscribe);
    std::size_t total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::size_t records = 0;
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
            const auto raw = c.ReadLine(100);
            if (!raw)
                continue;
            const auto text = ExpandReceivedLine(*raw);
            if (text && !text->empty() && (*text)[0] == 'a')
                records += CutQuoteLine(*text).size();
        }
        total += records;
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(total));
    state.counters["dropped_lines"] = static_cast<double>(c.dropped_lines);
}
BENCHMARK(BM_LoopbackRecords)
    ->Arg(50000)
    ->Arg(200000)
    ->Arg(400000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
