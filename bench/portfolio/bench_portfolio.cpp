// A quote on the portfolio window's path: an account of 200 instruments and 5,000 movements,
// a last price (with change and time) for one held code revalues that row and the totals. Set
// beside a full recompute of the account's view (the walk over every movement, the holders and
// every row), as a window without the incremental update would redo per quote, measured in the
// same run; the ratio is printed at the end.
#include "portfolio/portfolio_view.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace velq;

namespace {

// There are kHoldings instruments, and the incremental benchmark sends kQuotes quotes per
// iteration.
constexpr int kHoldings = 200;
constexpr int kMovements = 5000;
constexpr int kQuotes = 1000;

// Code(0) is "11_C1000" and Code(199) is "11_C1199".
std::string Code(int i) {
    return "11_C" + std::to_string(1000 + i);
}

// Built once with a fixed seed, so every benchmark and every run sees the same account.
const PortfolioBook& Book() {
    static const PortfolioBook book = [] {
        PortfolioBook b;
        std::mt19937_64 rng(20261213);
        b.TakeListLine("PORTF-ACCTS-BEGIN");
        b.TakeListLine("PORTF-ACCTS:ROSSI|0.19|");
        b.TakeListLine("PORTF-ACCTS-END");
        b.TakeListLine("PORTF-MOVS-BEGIN");
        b.TakeListLine("PORTF-MOVS:0000000001|20200102|E||100000000|||ROSSI|0|");
        for (int i = 1; i < kMovements; ++i) {
            // Movements 1..200 buy codes 0..199 in order, so every instrument is bought at least
            // once. Later movements pick a random code.
            const int code = i <= kHoldings ? i - 1 : static_cast<int>(rng() % kHoldings);
            // Mostly buys, so every instrument is still held at the end.
            const char type = i <= kHoldings || rng() % 4 != 0 ? 'A' : 'V';
            // The movement number is i+1 padded to ten digits, so i=1 gives "0000000002", right
            // after the first line. Days run 1..28 and the price is 5.5..54.5. A buy is for 100
            // units and a sell for 10.
            char line[200];
            std::snprintf(line, sizeof line, "PORTF-MOVS:%.10d|2020%02d%02d|%c|%s|%d.5|%d|Titolo %d|ROSSI|0.19|",
                          i + 1, 1 + i % 12, 1 + i % 28, type, Code(code).c_str(),
                          5 + static_cast<int>(rng() % 50), type == 'A' ? 100 : 10, code);
            b.TakeListLine(line);
        }
        b.TakeListLine("PORTF-MOVS-END");
        return b;
    }();
    return book;
}

// Parallel vectors: codes[i] is the instrument that updates[i] applies to.
struct Quotes {
    std::vector<std::string> codes;
    std::vector<std::vector<QuoteUpdate>> updates;
};

const Quotes& QuoteList() {
    static const Quotes q = [] {
        Quotes x;
        std::mt19937_64 rng(7);
        for (int i = 0; i < kQuotes; ++i) {
            x.codes.push_back(Code(static_cast<int>(rng() % kHoldings)));
            std::vector<QuoteUpdate> ups(2);
            ups[0].field = QuoteField::Last;
            // rng()%1000/100 gives 0..9.99, so Last ranges from 10.00 to 19.99.
            ups[0].number = 10 + static_cast<double>(rng() % 1000) / 100;
            ups[0].number2 = 0.5;
            ups[1].field = QuoteField::ChangePct;
            // rng()%400/100 - 2 gives -2.00..1.99.
            ups[1].number = static_cast<double>(rng() % 400) / 100 - 2;
            x.updates.push_back(std::move(ups));
        }
        return x;
    }();
    return q;
}

// Rebuilt once, outside the timed loop. Each iteration then replays all kQuotes quotes, and
// rows_told adds up the rows the view reports as changed.
void BM_Incremental(benchmark::State& state) {
    PortfolioAccountView view;
    int rows_told = 0;
    view.SetRowsChanged([&](const std::vector<int>& rows) { rows_told += static_cast<int>(rows.size()); });
    view.Rebuild(Book(), "ROSSI");
    if (view.Rows().size() != kHoldings)
        state.SkipWithError("not every instrument is held");
    const Quotes& q = QuoteList();
    for (auto _ : state)
        for (int i = 0; i < kQuotes; ++i) {
            QuoteRecord r;
            r.code = q.codes[static_cast<std::size_t>(i)];
            r.updates = q.updates[static_cast<std::size_t>(i)];
            // Each quote arrives as its own line: the record first, then the line end, so any work
            // held until the line end is done per quote.
            view.OnRecord(r);
            view.OnLineEnd();
        }
    benchmark::DoNotOptimize(view.Totals().Capitale);
    benchmark::DoNotOptimize(rows_told);
    state.SetItemsProcessed(state.iterations() * kQuotes);
}

// One quote per iteration, with i wrapping from 999 back to 0. Items count iterations, so both
// benchmarks give a rate per quote.
void BM_FullRecompute(benchmark::State& state) {
    PortfolioAccountView view;
    view.Rebuild(Book(), "ROSSI");
    const Quotes& q = QuoteList();
    int i = 0;
    for (auto _ : state) {
        // The quote lands in its holder, then everything is built again.
        QuoteRecord r;
        r.code = q.codes[static_cast<std::size_t>(i)];
        r.updates = q.updates[static_cast<std::size_t>(i)];
        view.OnRecord(r);
        view.Rebuild(Book(), "ROSSI");
        i = (i + 1) % kQuotes;
    }
    benchmark::DoNotOptimize(view.Totals().Capitale);
    state.SetItemsProcessed(state.iterations());
}

// Records the CPU microseconds per iteration under each benchmark name. The incremental figure is
// divided by kQuotes, so both numbers are per quote.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                // The CPU time comes back in the run's time unit; dividing by the unit's
                // multiplier gives seconds. For example, 500 us per incremental iteration becomes
                // 0.5 us per quote.
                const double per_iteration_us = r.GetAdjustedCPUTime() /
                                                benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e6;
                us_[r.benchmark_name()] = r.benchmark_name() == "PortfolioQuote/incremental"
                                              ? per_iteration_us / kQuotes
                                              : per_iteration_us;
            }
    }
    // A benchmark that did not run reads as NaN, so the ratio prints nan rather than a wrong
    // number. A ratio below 1 means the row update costs less.
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto get = [this](const char* name) {
            const auto it = us_.find(name);
            return it == us_.end() ? std::nan("") : it->second;
        };
        const double inc = get("PortfolioQuote/incremental");
        const double full = get("PortfolioQuote/full_recompute");
        std::printf("\nPortfolio quote, %d holdings, %d movements: %.3f us per quote with the row "
                    "update, %.1f us with a full recompute; ratio %.5f\n",
                    kHoldings, kMovements, inc, full, inc / full);
    }

private:
    // Keyed by benchmark name; a later repetition overwrites an earlier one.
    std::map<std::string, double> us_;
};

} // namespace

// Both benchmarks are registered before Initialize. The custom reporter prints the ratio in
// Finalize, after every run.
int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("PortfolioQuote/incremental", BM_Incremental)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("PortfolioQuote/full_recompute", BM_FullRecompute)
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
