// A 20,000-instrument answer to "ILIST <group>" (200 lines of 100 entries) taken by the search
// tree and listed sorted for the window, beside merely cutting the same text at "|" and "=",
// measured in the same run; the ratio is printed at the end.
#include "search/search_tree.h"
#include "base/text_split.h"
#include "../common/time_keeping_reporter.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace velq;

namespace {

// 20,000 entries at 100 per line gives 200 lines.
constexpr int kEntries = 20000;
constexpr int kPerLine = 100;
const std::string kGroup = "11|AZ|Azioni italiane";

// Each line is "ILIST:<group>:" followed by 100 "11_C<number>=Societa <n> S.p.A." entries joined
// by '|'. A new line starts whenever i is a multiple of 100, and the line before it is pushed
// then: i=100 pushes entries 0 to 99. The last line is pushed after the loop. The fixed seed gives
// the same names on every run.
const std::vector<std::string>& Lines() {
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> out;
        std::mt19937 rng(20261213);
        std::string line;
        for (int i = 0; i < kEntries; ++i) {
            if (i % kPerLine == 0) {
                if (!line.empty())
                    out.push_back(line);
                line = "ILIST:" + kGroup + ":";
            } else {
                line += "|";
            }
            line += "11_C" + std::to_string(10000 + i) + "=Societa " +
                    std::to_string(rng() % 1000000) + " S.p.A.";
        }
        out.push_back(line);
        return out;
    }();
    return lines;
}

// Every pass builds a new tree and feeds it the markets, the group, the list's start, all 200
// lines and its end, then takes the sorted rows. Only the last pass's row count is checked against
// the 20,000 entries.
void BM_SearchTree(benchmark::State& state) {
    std::size_t rows = 0;
    for (auto _ : state) {
        SearchTree tree;
        tree.CaricaMercati({"11=Azioni Velq"});
        tree.HandleLine("IGROUP:11|AZ|Azioni italiane");
        tree.HandleLine("ILIST-BEGIN " + kGroup);
        for (const std::string& line : Lines())
            tree.HandleLine(line);
        SearchNode* node = tree.FineLista(kGroup);
        const SearchNodeContent content = SearchTree::Content(*node);
        rows = content.rows.size();
        benchmark::DoNotOptimize(content.rows.data());
    }
    if (rows != static_cast<std::size_t>(kEntries))
        state.SkipWithError("not every entry was listed");
}

void BM_SplitOnly(benchmark::State& state) {
    for (auto _ : state) {
        std::size_t n = 0;
        for (const std::string& line : Lines()) {
            const std::string_view text(line);
            // rfind finds the colon after the group, since neither the group nor the entries
            // contain one. Each entry's '=' position is added to `n` so the cutting is not
            // optimised away.
            for (std::string_view item : SplitAt(text.substr(text.rfind(':') + 1), '|')) {
                n += item.find('=');
                benchmark::DoNotOptimize(item.data());
            }
        }
        benchmark::DoNotOptimize(n);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("ILIST/tree_listed_sorted", BM_SearchTree)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ILIST/split_only", BM_SplitOnly)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    bench::TimeKeepingReporter reporter([](const bench::TimeKeepingReporter& r) {
        const double tree = r.Seconds("ILIST/tree_listed_sorted") * 1e6;
        const double split = r.Seconds("ILIST/split_only") * 1e6;
        // The ratio is tree time over split time; for example, 3.00 means taking and sorting costs
        // three times the bare cutting.
        std::printf("\nILIST answer of %d entries: %.0f us taken, listed and sorted; %.0f us cut "
                    "at \"|\"; ratio %.2f\n",
                    kEntries, tree, split, tree / split);
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
