// ControllaAlert on the quote path: 1,000 armed alerts on 200 codes, 20,000 watched values
// (last, bid, ask, volumes) of 300 codes (a third no alert watches). The alert book's index
// by code and kind is set beside a scan of the whole list per value, as the alert list would
// be walked without it, measured in the same run; the ratio is printed at the end.
#include "alerts/alert_book.h"
#include "base/ascii.h"
#include "../common/time_keeping_reporter.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace velq;

namespace {

constexpr int kAlerts = 1000;
constexpr int kAlertCodes = 200;
constexpr int kCodes = 300;
constexpr int kUpdates = 20000;

struct Update {
    int param;
    std::string code;
    double value;
};

struct Fixture {
    std::vector<TDatiAlert> alerts;
    std::vector<Update> updates;
};

std::string Code(int i) {
    return "11_C" + std::to_string(1000 + i);
}

const Fixture& GetFixture() {
    static const Fixture f = [] {
        Fixture x;
        std::mt19937_64 rng(20261213);
        for (int i = 0; i < kAlerts; ++i) {
            TDatiAlert a;
            a.Codice = Code(static_cast<int>(rng() % kAlertCodes));
            a.Parametro = static_cast<std::uint8_t>(rng() % 5);
            // Bands no value leaves, so every alert stays armed for the whole run.
            a.Minimo = 0.5;
            a.Massimo = 1e12;
            x.alerts.push_back(a);
        }
        for (int i = 0; i < kUpdates; ++i)
            x.updates.push_back({static_cast<int>(rng() % 5),
                                 Code(static_cast<int>(rng() % kCodes)),
                                 1.0 + static_cast<double>(rng() % 100000) / 100.0});
        return x;
    }();
    return f;
}

// The list walked for every value: state, kind, code without case, then the band.
std::size_t LinearScan(std::vector<TDatiAlert>& alerts, int param, std::string_view code,
                       double value) {
    std::size_t fired = 0;
    if (value == 0)
        return 0;
    for (TDatiAlert& a : alerts) {
        if (a.Stato != kStateWaiting || a.Parametro != param || !EqualsNoCase(a.Codice, code))
            continue;
        if ((a.Minimo != 0 && value < a.Minimo) || (a.Massimo != 0 && value > a.Massimo)) {
            a.Stato = kStateFired;
            a.ValoreScatto = value;
            ++fired;
        }
    }
    return fired;
}

void BM_LinearScan(benchmark::State& state) {
    const Fixture& f = GetFixture();
    std::vector<TDatiAlert> alerts = f.alerts;
    std::size_t fired = 0;
    for (auto _ : state)
        for (const Update& u : f.updates)
            fired += LinearScan(alerts, u.param, u.code, u.value);
    benchmark::DoNotOptimize(fired);
    state.SetItemsProcessed(state.iterations() * kUpdates);
}

void BM_AlertBook(benchmark::State& state) {
    const Fixture& f = GetFixture();
    AlertBook book;
    book.Assign(f.alerts);
    std::vector<AlertBook::Id> fired;
    for (auto _ : state)
        for (const Update& u : f.updates)
            book.ControllaAlert(u.param, u.code, u.value, fired);
    benchmark::DoNotOptimize(fired.data());
    if (!fired.empty())
        state.SkipWithError("an alert fired: the bands are wrong");
    state.SetItemsProcessed(state.iterations() * kUpdates);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("ControllaAlert/book", BM_AlertBook)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ControllaAlert/linear_scan", BM_LinearScan)
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    bench::TimeKeepingReporter reporter([](const bench::TimeKeepingReporter& r) {
        const double book = r.Seconds("ControllaAlert/book") * 1e9 / kUpdates;
        const double scan = r.Seconds("ControllaAlert/linear_scan") * 1e9 / kUpdates;
        std::printf("\nControllaAlert, %d alerts on %d codes: %.1f ns per value with the index, "
                    "%.1f ns scanning the list; ratio %.4f\n",
                    kAlerts, kAlertCodes, book, scan, book / scan);
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
