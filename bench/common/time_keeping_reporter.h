#pragma once
// The console report, plus each benchmark's time per iteration kept by name (the median of
// its repetitions) so that a summary can print ratios measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace velq::bench {

class TimeKeepingReporter : public benchmark::ConsoleReporter {
public:
    enum class Clock { Cpu, Real };
    using Summary = std::function<void(const TimeKeepingReporter&)>;

    explicit TimeKeepingReporter(Summary summary, Clock clock = Clock::Cpu)
        : summary_(std::move(summary)), clock_(clock) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred || r.iterations == 0)
                continue;
            const double total = clock_ == Clock::Cpu ? r.cpu_accumulated_time : r.real_accumulated_time;
            seconds_[r.benchmark_name()].push_back(total / static_cast<double>(r.iterations));
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        if (summary_)
            summary_(*this);
    }

    // Seconds per iteration of the benchmark so named; NaN when it did not run or failed.
    double Seconds(const std::string& name) const {
        const auto it = seconds_.find(name);
        if (it == seconds_.end() || it->second.empty())
            return std::nan("");
        std::vector<double> s = it->second;
        std::sort(s.begin(), s.end());
        const std::size_t n = s.size();
        return n % 2 == 1 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
    }

private:
    Summary summary_;
    Clock clock_;
    std::map<std::string, std::vector<double>> seconds_;
};

} // namespace velq::bench
