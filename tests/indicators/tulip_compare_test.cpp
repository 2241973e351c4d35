// The standard indicators of the library against Tulip Indicators on the same series, on
// the points both define. Where the library deliberately differs from the textbook form
// (the DPO shift) the fixtures test its own definition instead.
#include "study_runner.h"

extern "C" {
#include "indicators.h"
}

#include <functional>

namespace velq {
namespace {

using test::Params;
using test::StudyRunner;

struct Reference {
    std::vector<std::vector<double>> outputs; // one per Tulip output
    int start = 0;                            // input index of each output's first value
};

Reference RunTulip(const char* name, const std::vector<std::vector<double>>& inputs,
                   const std::vector<double>& options) {
    const ti_indicator_info* info = ti_find_indicator(name);
    EXPECT_NE(info, nullptr) << name;
    Reference ref;
    if (info == nullptr)
        return ref;
    const int n = static_cast<int>(inputs[0].size());
    ref.start = info->start(options.data());
    const int size = std::max(0, n - ref.start);
    ref.outputs.assign(static_cast<std::size_t>(info->outputs), std::vector<double>(size));
    std::vector<const double*> in;
    for (const auto& v : inputs)
        in.push_back(v.data());
    std::vector<double*> out;
    for (auto& v : ref.outputs)
        out.push_back(v.data());
    EXPECT_EQ(info->indicator(n, in.data(), options.data(), out.data()), TI_OKAY) << name;
    return ref;
}

std::vector<double> Column(const std::vector<Bar>& bars, double Bar::*field) {
    std::vector<double> v;
    for (const Bar& b : bars)
        v.push_back(b.*field);
    return v;
}

// Compares a line of ours with one Tulip output (transformed by map) on shared indexes;
// returns how many points were compared.
int Compare(
    const std::map<int, double>& ours, const Reference& ref, std::size_t output,
    const std::function<double(double)>& map = [](double v) { return v; }) {
    int compared = 0;
    for (const auto& [index, value] : ours) {
        const int k = index - ref.start;
        if (k < 0 || k >= static_cast<int>(ref.outputs[output].size()))
            continue;
        const double expected = map(ref.outputs[output][static_cast<std::size_t>(k)]);
        EXPECT_TRUE(test::Near(value, expected))
            << "index " << index << ": " << value << " vs " << expected;
        ++compared;
    }
    return compared;
}

class TulipCompare : public ::testing::Test {
protected:
    void SetUp() override { bars_ = test::RandomBars(400); }
    std::vector<Bar> bars_;
};

TEST_F(TulipCompare, MovingAverages) {
    struct Case {
        const char* kind;
        int period;
        const char* tulip;
        int source;
        double Bar::*field;
    };
    const Case cases[] = {
        {"0", 12, "sma", 5, &Bar::close},   {"0", 1, "sma", 1, &Bar::average},
        {"1", 12, "ema", 5, &Bar::close},   {"1", 30, "ema", 2, &Bar::open},
        {"2", 10, "trima", 5, &Bar::close}, {"2", 9, "trima", 3, &Bar::high},
        {"2", 2, "trima", 5, &Bar::close},  {"3", 7, "wma", 4, &Bar::low},
        {"3", 20, "wma", 9, &Bar::volume},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tulip) + " " + std::to_string(c.period));
        StudyRunner run;
        Study* s = run.Add(
            "MMO", {{"Periodo", std::to_string(c.period)}, {"TipoMediaMobile", c.kind}}, c.source);
        run.Load(bars_);
        const auto ours = StudyRunner::ByIndex(*s, "LineaMA");
        EXPECT_EQ(ours.begin()->first, c.period - 1);
        const Reference ref = RunTulip(c.tulip, {Column(bars_, c.field)}, {double(c.period)});
        EXPECT_EQ(Compare(ours, ref, 0), 400 - c.period + 1);
    }
}

TEST_F(TulipCompare, TypicalPriceSource) {
    StudyRunner run;
    Study* s = run.Add("MMO", {{"Periodo", "14"}}, 6);
    run.Load(bars_);
    const auto typ = RunTulip(
        "typprice",
        {Column(bars_, &Bar::high), Column(bars_, &Bar::low), Column(bars_, &Bar::close)}, {});
    const Reference ref = RunTulip("sma", {typ.outputs[0]}, {14});
    EXPECT_EQ(Compare(StudyRunner::ByIndex(*s, "LineaMA"), ref, 0), 387);
}

TEST_F(TulipCompare, BollingerBands) {
    StudyRunner run;
    Study* s = run.Add("BOL", {{"Periodo", "20"}, {"Periodo2", "2.5"}}, 5);
    run.Load(bars_);
    const Reference ref = RunTulip("bbands", {Column(bars_, &Bar::close)}, {20, 2.5});
    EXPECT_EQ(Compare(StudyRunner::ByIndex(*s, "Lower"), ref, 0), 381);
    EXPECT_EQ(Compare(StudyRunner::ByIndex(*s, "Middle"), ref, 1), 381);
    EXPECT_EQ(Compare(StudyRunner::ByIndex(*s, "Upper"), ref, 2), 381);
}

TEST_F(TulipCompare, Macd) {
    // Tulip replaces the factors of the 12/26 pair by 0.15 / 0.075; other pairs use
    // 2 / (n + 1) as the library does.
    StudyRunner run;
    Study* s = run.Add("MAC", {{"Periodo", "13"}, {"Periodo2", "5"}, {"PeriodoSegnale", "4"}}, 5);
    run.Load(bars_);
    const Reference ref = RunTulip("macd", {Column(bars_, &Bar::close)}, {5, 13, 4});
    EXPECT_EQ(Compare(StudyRunner::ByIndex(*s, "MACD"), ref, 0), 388);
    EXPECT_EQ(Compare(StudyRunner::ByIndex(*s, "Trigger"), ref, 1), 384);
    EXPECT_EQ(Compare(StudyRunner::ByIndex(*s, "Differenza"), ref, 2), 384);
}

TEST_F(TulipCompare, PriceOscillatorInPointsAndPercent) {
    for (const char* method : {"0", "1"}) {
        SCOPED_TRACE(method);
        StudyRunner run;
        Study* s = run.Add(
            "P_O",
            {{"Periodo", "6"}, {"Periodo2", "19"}, {"Metodo", method}, {"TipoMediaMobile", "1"}},
            5);
        run.Load(bars_);
        const Reference ref =
            RunTulip(method[0] == '0' ? "apo" : "ppo", {Column(bars_, &Bar::close)}, {6, 19});
        EXPECT_EQ(Compare(StudyRunner::ByIndex(*s, "LineaPO"), ref, 0), 382);
    }
}

TEST_F(TulipCompare, VolumeOscillatorInPercent) {
    StudyRunner run;
    Study* s = run.Add("V_O", {{"Periodo", "5"}, {"Periodo2", "20"}, {"Metodo", "1"}});
    run.Load(bars_);
    const Reference ref = RunTulip("vosc", {Column(bars_, &Bar::volume)}, {5, 20});
    EXPECT_EQ(Compare(StudyRunner::ByIndex(*s, "LineaVO"), ref, 0), 381);
}

TEST_F(TulipCompare, Trix) {
    // Same triple average and seeding; the library divides the change by the previous
    // triple average (a rate of change), Tulip by the new one: t = (e3 - p) / e3 * 100
    // gives ours as (1 / (1 - t / 100) - 1) * 100.
    StudyRunner run;
    Study* s = run.Add("TRI", {{"Periodo", "7"}}, 5);
    run.Load(bars_);
    const Reference ref = RunTulip("trix", {Column(bars_, &Bar::close)}, {7});
    const auto ours = StudyRunner::ByIndex(*s, "LineaTRIX");
    EXPECT_EQ(ours.begin()->first, 3 * 7 - 2);
    EXPECT_EQ(Compare(ours, ref, 0, [](double t) { return (1 / (1 - t / 100) - 1) * 100; }),
              400 - 19);
}

TEST_F(TulipCompare, LinearRegressionEnds) {
    // Tulip's regression over a window as long as the series gives the fitted value at
    // the last point and the slope (x one apart, as the daily dates here).
    StudyRunner run;
    Study* s = run.Add("LRL");
    run.Load(bars_);
    const std::vector<double> y = Column(bars_, &Bar::average);
    const Reference fit = RunTulip("linreg", {y}, {400});
    const Reference slope = RunTulip("linregslope", {y}, {400});
    const HostSeries& line = StudyRunner::Line(*s, "Linea");
    ASSERT_EQ(line.Count(), 2u);
    EXPECT_EQ(line.x[0], 45000);
    EXPECT_EQ(line.x[1], 45399);
    EXPECT_TRUE(test::Near(line.y[1], fit.outputs[0][0]));
    EXPECT_TRUE(test::Near(line.y[0], fit.outputs[0][0] - 399 * slope.outputs[0][0]));
}

} // namespace
} // namespace velq
