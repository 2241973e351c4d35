// Nanoseconds per point of a full pass (Reset + CalcMany) of each study over 1,000,000
// bars, through the real host and plug-in, beside Tulip Indicators on the same data in the
// same run; the time of one live tick (the last bar changed, LastReCalc) on the same
// history; and the host's own cost of a reload (a new history handed to the price and
// volume studies, with the series the chart draws, no indicator). The table at the end
// gives CPU-time ratios (goal: at most 1.2, 1.0 for the averages, momentum and rate of
// change); a tick is set beside Tulip's full pass, which is what it would need for one.
#include "charts/studies/study_host.h"

extern "C" {
#include "indicators.h"
}

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace velq;

// Every study and every Tulip call gets this many points; all ns-per-point figures divide by it.
constexpr int kBars = 1'000'000;

// The same history twice: as Bar records for the host and as separate columns for Tulip's input
// pointers.
struct Data {
    std::vector<Bar> bars;
    std::vector<double> open, high, low, close, volume, average;
};

// Built once with fixed seed 42, so every benchmark and every run sees the same walk. Each close
// moves from the previous one by a normal step of standard deviation 1%.
const Data& Bars() {
    static const Data data = [] {
        Data d;
        std::mt19937 rng(42);
        std::normal_distribution<double> step(0, 0.01);
        std::uniform_real_distribution<double> wick(0, 0.01);
        double price = 100;
        for (int i = 0; i < kBars; ++i) {
            Bar b;
            b.time = 40000 + i / 100.0;
            b.open = price;
            b.close = price * (1 + step(rng));
            // High and low reach up to 1% beyond the larger and the smaller of open and close, so
            // low ≤ open, close ≤ high always holds.
            b.high = std::max(b.open, b.close) * (1 + wick(rng));
            b.low = std::min(b.open, b.close) * (1 - wick(rng));
            // wick is in [0, 0.01), so volumes fall in 1000..10999.
            b.volume = 1000 + static_cast<int>(wick(rng) * 1e6);
            // Average equals the close, so studies fed the price line and Tulip fed d.average read
            // the same numbers.
            b.average = b.close;
            price = b.close;
            d.bars.push_back(b);
            d.open.push_back(b.open);
            d.high.push_back(b.high);
            d.low.push_back(b.low);
            d.close.push_back(b.close);
            d.volume.push_back(b.volume);
            d.average.push_back(b.average);
        }
        return d;
    }();
    return data;
}

// One type manager shared by all host benchmarks, built on first use.
const TTypeManager& Types() {
    static const TTypeManager types(VELQ_BIN_DIR, 999);
    return types;
}

// One study set beside its Tulip counterpart. options are passed to Tulip as they stand.
// volume_input makes both sides read the volume instead of the price.
struct Case {
    const char* label;
    const char* code;
    std::vector<std::pair<const char*, const char*>> params;
    const char* tulip; // nullptr: no counterpart
    std::vector<double> options;
    bool volume_input;
};

// Static, so the Case pointers that main hands to the benchmarks stay valid for the whole run. LRL
// gives Tulip a period of kBars, the whole history. MOM is set beside rocr, and VOC beside roc on
// volume.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"MMO simple 20", "MMO", {{"Periodo", "20"}}, "sma", {20}, false},
        {"MMO exponential 20",
         "MMO",
         {{"Periodo", "20"}, {"TipoMediaMobile", "1"}},
         "ema",
         {20},
         false},
        {"MMO triangular 20",
         "MMO",
         {{"Periodo", "20"}, {"TipoMediaMobile", "2"}},
         "trima",
         {20},
         false},
        {"MMO weighted 20",
         "MMO",
         {{"Periodo", "20"}, {"TipoMediaMobile", "3"}},
         "wma",
         {20},
         false},
        {"BOL 20 x2", "BOL", {{"Periodo", "20"}}, "bbands", {20, 2}, false},
        {"MAC 26/12/9", "MAC", {}, "macd", {12, 26, 9}, false},
        {"P_O exponential 12/26",
         "P_O",
         {{"Periodo", "12"}, {"Periodo2", "26"}, {"TipoMediaMobile", "1"}},
         "apo",
         {12, 26},
         false},
        {"V_O percent 5/20",
         "V_O",
         {{"Periodo", "5"}, {"Periodo2", "20"}, {"Metodo", "1"}},
         "vosc",
         {5, 20},
         true},
        {"DPO 20", "DPO", {{"Periodo", "20"}}, "dpo", {20}, false},
        {"TRI 12", "TRI", {{"Periodo", "12"}}, "trix", {12}, false},
        {"LRL", "LRL", {}, "linreg", {kBars}, false},
        {"SL", "SL", {}, nullptr, {}, false},
        {"TD", "TD", {}, nullptr, {}, false},
        {"RSI 14", "RSI", {}, "rsi", {14}, false},
        {"STO 5/3/3", "STO", {}, "stoch", {5, 3, 3}, false},
        {"WR 14", "WR", {}, "willr", {14}, false},
        {"CCI 20", "CCI", {{"Periodo", "20"}}, "cci", {20}, false},
        {"MOM 12", "MOM", {}, "rocr", {12}, false},
        {"ROC 12", "ROC", {}, "roc", {12}, false},
        {"VOC 12", "VOC", {}, "roc", {12}, true},
        {"PER", "PER", {}, nullptr, {}, false},
        {"CLV", "CLV", {}, nullptr, {}, false},
        {"ADX 14", "ADX", {}, "adx", {14}, false},
        {"ATR 14", "ATR", {}, "atr", {14}, false},
        {"VHF 12", "VHF", {}, "vhf", {12}, false},
        {"CK 10/10", "CK", {}, "cvi", {10}, false},
        {"MI 25", "MI", {}, "mass", {25}, false},
        {"OBV", "OBV", {}, "obv", {}, false},
        {"A_D", "A_D", {}, "ad", {}, false},
        {"WAD", "WAD", {}, "wad", {}, false},
        {"PVT", "PVT", {}, nullptr, {}, false},
        {"PVI", "PVI", {}, "pvi", {}, false},
        {"NVI", "NVI", {}, "nvi", {}, false},
        {"MFI 14", "MFI", {}, "mfi", {14}, false},
        {"TVI", "TVI", {}, nullptr, {}, false},
    };
    return cases;
}

void Ours(benchmark::State& state, const Case* c) {
    StudyHost host(Types());
    HostedStudy* price = host.AddStudy("SEC");
    HostedStudy* volume = host.AddStudy("VOL");
    HostedStudy* study = host.AddStudy(c->code);
    // A study code the type manager does not know makes the run an error instead of a crash.
    if (!price || !volume || !study) {
        state.SkipWithError("study types missing");
        return;
    }
    for (const auto& [name, value] : c->params)
        host.SetParam(*study, name, value);
    // The link target and its number depend only on volume_input; the same call appears in Tick.
    host.LinkInput(*study, "BaseDati", c->volume_input ? "VOL1_Volume_1" : "SEC1_Line_1",
                   c->volume_input ? 9 : 1);
    SecurityData d;
    for (const Bar& b : Bars().bars)
        d.Append(b);
    // The volume study is given d before d is moved into the price study; in the other order it
    // would get a moved-from object.
    host.SetData(*volume, d);
    host.SetData(*price, std::move(d));
    // Volume and price are recalculated before the study, so its input lines hold the whole
    // history. The timed loop then repeats only the study's reset pass.
    host.Recalc(*volume, kRecalcFull);
    host.Recalc(*price, kRecalcFull);
    host.Recalc(*study, kRecalcFull);
    for (auto _ : state) {
        host.Recalc(*study, kRecalcReset);
        benchmark::DoNotOptimize(study->lines[0].series->y.data());
    }
    state.SetItemsProcessed(state.iterations() * kBars);
}

// One live tick: the last bar's close moves, the price study and the study recompute
// incrementally (LastReCalc). The close alternates so that every tick is a change.
void Tick(benchmark::State& state, const Case* c) {
    StudyHost host(Types());
    HostedStudy* price = host.AddStudy("SEC");
    HostedStudy* volume = host.AddStudy("VOL");
    HostedStudy* study = host.AddStudy(c->code);
    if (!price || !volume || !study) {
        state.SkipWithError("study types missing");
        return;
    }
    for (const auto& [name, value] : c->params)
        host.SetParam(*study, name, value);
    host.LinkInput(*study, "BaseDati", c->volume_input ? "VOL1_Volume_1" : "SEC1_Line_1",
                   c->volume_input ? 9 : 1);
    SecurityData d;
    for (const Bar& b : Bars().bars)
        d.Append(b);
    host.SetData(*volume, d);
    host.SetData(*price, std::move(d));
    // A full recalc through RecalcSecurity before the loop; each tick then only replaces the last
    // bar.
    host.RecalcSecurity(*price, kRecalcFull);
    Bar last = Bars().bars.back();
    int flip = 0;
    for (auto _ : state) {
        Bar b = last;
        // Every tick starts from the same last bar and odd ticks scale it by 1.001, even ones by
        // 0.999, so two ticks in a row always differ. A close of 100 gives 100.1, 99.9, 100.1 and
        // so on.
        b.close *= (++flip & 1) ? 1.001 : 0.999;
        b.average = b.close;
        b.volume += flip & 1;
        // Both data sets get the new bar before any live recalc. Price and volume run before the
        // study so it reads their updated last value.
        host.Data(*price)->ReplaceLast(b);
        host.Data(*volume)->ReplaceLast(b);
        host.Recalc(*price, kRecalcLive);
        host.Recalc(*volume, kRecalcLive);
        host.Recalc(*study, kRecalcLive);
    }
}

// The host's side of a reload: the new history replaces the old one in the price and
// volume studies and their drawn series follow; no indicator runs.
void Reload(benchmark::State& state) {
    StudyHost host(Types());
    HostedStudy* price = host.AddStudy("SEC");
    HostedStudy* volume = host.AddStudy("VOL");
    SecurityData d;
    for (const Bar& b : Bars().bars)
        d.Append(b);
    for (auto _ : state) {
        // The same d is handed over each iteration, so every pass is a full reload of 1,000,000
        // bars.
        host.SetData(*volume, d);
        host.SetData(*price, d);
        host.Recalc(*volume, kRecalcFull);
        host.Recalc(*price, kRecalcFull);
    }
    state.SetItemsProcessed(state.iterations() * kBars);
}

void Tulip(benchmark::State& state, const Case* c) {
    const ti_indicator_info* info = ti_find_indicator(c->tulip);
    const Data& d = Bars();
    std::vector<const double*> inputs;
    // Inputs are chosen by Tulip's input names: volume, high and low by name. Any other input gets
    // the volume column when volume_input is set, otherwise the average, which equals the close.
    for (int k = 0; k < info->inputs; ++k) {
        const std::string name = info->input_names[k];
        inputs.push_back(name == "volume" ? d.volume.data()
                         : name == "high" ? d.high.data()
                         : name == "low"  ? d.low.data()
                                          : (c->volume_input ? d.volume.data() : d.average.data()));
    }
    // Each output is given kBars slots, allocated once outside the loop; outputs that Tulip
    // shortens by its start period still fit.
    std::vector<std::vector<double>> outputs(static_cast<std::size_t>(info->outputs),
                                             std::vector<double>(kBars));
    std::vector<double*> out;
    for (auto& o : outputs)
        out.push_back(o.data());
    for (auto _ : state) {
        info->indicator(kBars, inputs.data(), c->options.data(), out.data());
        benchmark::DoNotOptimize(out[0]);
    }
    state.SetItemsProcessed(state.iterations() * kBars);
}

// Prints each pair's ns per point and ratio once all runs are in.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // CPU time per iteration, turned into nanoseconds and divided by kBars. A 5 ms pass gives 5 /
    // 1e3 × 1e9 / 1e6 = 5 ns per point. Tick runs are stored the same way, though a tick is not a
    // pass over every bar.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                ns_per_point_[r.benchmark_name()] = r.GetAdjustedCPUTime() * 1e9 /
                                                    benchmark::GetTimeUnitMultiplier(r.time_unit) /
                                                    kBars;
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-24s %11s %11s %7s %12s %10s\n", "study (1,000,000 bars)",
                    "CalcMany", "Tulip", "ratio", "tick us", "tick/Tulip");
        std::printf("%-24s %11s %11s %7s %12s %10s\n", "", "ns/pt", "ns/pt", "", "", "");
        for (const Case& c : Cases()) {
            const auto ours = ns_per_point_.find(std::string("ours/") + c.label);
            const auto tulip = ns_per_point_.find(std::string("tulip/") + c.label);
            const auto tick = ns_per_point_.find(std::string("tick/") + c.label);
            // Rows exist only for cases whose host run was reported, so a filtered-out case leaves
            // no line.
            if (ours == ns_per_point_.end())
                continue;
            // A tick's time per run (the table keeps ns per point of the history).
            const double tick_us = tick == ns_per_point_.end() ? -1 : tick->second * kBars / 1e3;
            char tick_text[32] = "-";
            char tick_ratio[32] = "-";
            if (tick_us >= 0)
                std::snprintf(tick_text, sizeof tick_text, "%.2f", tick_us);
            // One tick divided by Tulip's whole pass. For example, 2 µs against 3 ns/pt × 1e6 = 3
            // ms gives 0.000667.
            if (tick_us >= 0 && tulip != ns_per_point_.end())
                std::snprintf(tick_ratio, sizeof tick_ratio, "%.6f",
                              tick_us * 1e3 / (tulip->second * kBars));
            if (tulip == ns_per_point_.end())
                std::printf("%-24s %11.2f %11s %7s %12s %10s\n", c.label, ours->second, "-", "-",
                            tick_text, tick_ratio);
            else
                std::printf("%-24s %11.2f %11.2f %7.2f %12s %10s\n", c.label, ours->second,
                            tulip->second, ours->second / tulip->second, tick_text, tick_ratio);
        }
        // ns per bar × kBars / 1e6 gives milliseconds per reload: 4 ns per bar is 4 ms.
        const auto reload = ns_per_point_.find("host/reload");
        if (reload != ns_per_point_.end())
            std::printf("\nreload, host side (price + volume studies): %.2f ns per bar, %.1f ms\n",
                        reload->second, reload->second * kBars / 1e6);
    }

private:
    std::map<std::string, double> ns_per_point_;
};

} // namespace

int main(int argc, char** argv) {
    for (const Case& c : Cases()) {
        // The Case pointer passed here points into the static vector, so it outlives registration.
        benchmark::RegisterBenchmark((std::string("ours/") + c.label).c_str(), Ours, &c)
            ->Unit(benchmark::kMillisecond);
        // A Tulip run is registered only for cases that name a counterpart; the others print "-"
        // in the table.
        if (c.tulip)
            benchmark::RegisterBenchmark((std::string("tulip/") + c.label).c_str(), Tulip, &c)
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("tick/") + c.label).c_str(), Tick, &c)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("host/reload", Reload)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
