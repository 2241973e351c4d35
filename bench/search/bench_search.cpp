// A 20,000-instrument answer to "ILIST <group>" (200 lines of 100 entries) taken by the search
// tree and listed sorted for the window, beside merely cutting the same text at "|" and "=",
// measured in the same run; the ratio is printed at the end.
#include "search/search_tree.h"
#include "base/text_split.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace velq;

namespace {

constexpr int kEntries = 20000;
constexpr int kPerLine = 100;
const std::string kGroup = "11|AZ|Azioni italiane";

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
            for (std::string_view item : SplitAt(text.substr(text.rfind(':') + 1), '|')) {
                n += item.find('=');
                benchmark::DoNotOptimize(item.data());
            }
        }
        benchmark::DoNotOptimize(n);
    }
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                us_[r.benchmark_name()] =
                    r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e6;
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto get = [this](const char* name) {
            const auto it = us_.find(name);
            return it == us_.end() ? std::nan("") : it->second;
        };
        const double tree = get("ILIST/tree_listed_sorted"), split = get("ILIST/split_only");
        std::printf("\nILIST answer of %d entries: %.0f us taken, listed and sorted; %.0f us cut "
                    "at \"|\"; ratio %.2f\n",
                    kEntries, tree, split, tree / split);
    }

private:
    std::map<std::string, double> us_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("ILIST/tree_listed_sorted", BM_SearchTree)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ILIST/split_only", BM_SplitOnly)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
