// A reload as the chart does it: the chart's history of a security (1,000,000 bars) handed
// to the study manager, which gives it to the price and volume studies and their drawn
// series; no indicator runs. Two histories of the same instrument take turns, so that
// every pass is a new history, not an append. With 1,000,000 bars a millisecond per pass
// reads as a nanosecond per bar.
#include "charts/history/data_collection.h"
#include "charts/studies/studio_manager.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace {

using namespace velq;

constexpr int kBars = 1'000'000;

void Fill(TMyDataCollection& col, double first_day) {
    col.SetPeriod(32); // daily bars: one bar per AddBar
    for (int i = 0; i < kBars; ++i) {
        const double p = 100 + 5 * std::sin(i * 0.01) + (i % 97) * 0.01;
        col.AddBar("11_TAALN", 1000 + i % 500, p, p, p - 1, p + 1, p, first_day + i);
    }
}

void ManagerReload(benchmark::State& state) {
    static const TTypeManager types(VELQ_BIN_DIR, 999);
    TStudioManager m(types, true);
    TStudio* price = m.AddStudy("SEC");
    TStudio* volume = m.AddStudy("VOL");
    if (price == nullptr || volume == nullptr) {
        state.SkipWithError("study types missing");
        return;
    }
    for (TStudio* s : {price, volume}) {
        s->Code = "11_TAALN";
        m.Activate(*s);
    }
    TMyDataCollection a, b;
    Fill(a, 10000);
    Fill(b, 10001);
    const TMyDataSet* sets[] = {a.FindSet("11_TAALN"), b.FindSet("11_TAALN")};
    int turn = 0;
    for (auto _ : state) {
        m.RecalcSecurity(*sets[++turn & 1], kRecalcFull);
        benchmark::DoNotOptimize(price->Lines[0].Series->y.data());
    }
    state.SetItemsProcessed(state.iterations() * kBars);
}

} // namespace

BENCHMARK(ManagerReload)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
