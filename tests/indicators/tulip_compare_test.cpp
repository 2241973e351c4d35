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
        HostedStudy* s = run.Add(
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
    HostedStudy* s = run.Add("MMO", {{"Periodo", "14"}}, 6);
    run.Load(bars_);
    const auto typ = RunTulip(
        "typprice",
        {Column(bars_, &Bar::high), Column(bars_, &Bar::low), Column(bars_, &Bar::close)}, {});
    const Reference ref = RunTulip("sma", {typ.outputs[0]}, {14});
    EXPECT_EQ(Compare(StudyRunner::ByIndex(*s, "LineaMA"), ref, 0), 387);
}

TEST_F(TulipCompare, BollingerBands) {
    StudyRunner run;
    HostedStudy* s = run.Add("BOL", {{"Periodo", "20"}, {"Periodo2", "2.5"}}, 5);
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
    HostedStudy* s =
        run.Add("MAC", {{"Periodo", "13"}, {"Periodo2", "5"}, {"PeriodoSegnale", "4"}}, 5);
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
        HostedStudy* s = run.Add(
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
    HostedStudy* s = run.Add("V_O", {{"Periodo", "5"}, {"Periodo2", "20"}, {"Metodo", "1"}});
    run.Load(bars_);
    const Reference ref = RunTulip("vosc", {Column(bars_, &Bar::volume)}, {5, 20});
    EXPECT_EQ(Compare(StudyRunner::ByIndex(*s, "LineaVO"), ref, 0), 381);
}

TEST_F(TulipCompare, Trix) {
    // Same triple average and seeding; the library divides the change by the previous
    // triple average (a rate of change), Tulip by the new one: t = (e3 - p) / e3 * 100
    // gives ours as (1 / (1 - t / 100) - 1) * 100.
    StudyRunner run;
    HostedStudy* s = run.Add("TRI", {{"Periodo", "7"}}, 5);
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
    HostedStudy* s = run.Add("LRL");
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

// The compared count: every index from first (inclusive) to the end.
int From(int first) {
    return 400 - first;
}

std::vector<std::vector<double>> Hlc(const std::vector<Bar>& bars) {
    return {Column(bars, &Bar::high), Column(bars, &Bar::low), Column(bars, &Bar::close)};
}

TEST_F(TulipCompare, RelativeStrengthIndex) {
    // The library's first value (index N - 1) averages N - 1 moves; from index N on the
    // Wilder averages are Tulip's.
    for (int n : {2, 14}) {
        StudyRunner run;
        HostedStudy* s = run.Add("RSI", {{"Periodo", std::to_string(n)}}, 5);
        run.Load(bars_);
        const auto ours = StudyRunner::ByIndex(*s, "LineaRSI");
        EXPECT_EQ(ours.begin()->first, n - 1);
        const Reference ref = RunTulip("rsi", {Column(bars_, &Bar::close)}, {double(n)});
        EXPECT_EQ(Compare(ours, ref, 0), From(n));
    }
}

TEST_F(TulipCompare, FastStochasticAndWilliamsR) {
    // With a slowing of 1 %K is the fast stochastic; %D its simple average.
    StudyRunner run;
    HostedStudy* s = run.Add("STO", {{"Periodo", "9"}, {"Lentezza", "1"}, {"PeriodoSegnale", "4"}});
    HostedStudy* w = run.Add("WR", {{"Periodo", "11"}});
    run.Load(bars_);
    const Reference ref = RunTulip("stoch", Hlc(bars_), {9, 1, 4});
    EXPECT_EQ(Compare(StudyRunner::ByIndex(*s, "Linea"), ref, 0), From(11));
    EXPECT_EQ(Compare(StudyRunner::ByIndex(*s, "Segnale"), ref, 1), From(12));
    const Reference wr = RunTulip("willr", Hlc(bars_), {11});
    EXPECT_EQ(Compare(StudyRunner::ByIndex(*w, "LineaWR"), wr, 0), From(10));
}

TEST_F(TulipCompare, CommodityChannelIndex) {
    StudyRunner run;
    HostedStudy* s = run.Add("CCI", {{"Periodo", "14"}});
    run.Load(bars_);
    const auto ours = StudyRunner::ByIndex(*s, "LineaCCI");
    EXPECT_EQ(ours.begin()->first, 13);
    EXPECT_EQ(Compare(ours, RunTulip("cci", Hlc(bars_), {14}), 0), From(26));
}

TEST_F(TulipCompare, MomentumAndRatesOfChange) {
    StudyRunner run;
    HostedStudy* mom = run.Add("MOM", {{"Periodo", "10"}}, 5);
    HostedStudy* points = run.Add("ROC", {{"Periodo", "7"}}, 5);
    HostedStudy* percent = run.Add("ROC", {{"Periodo", "7"}, {"Metodo", "1"}}, 3);
    HostedStudy* volume = run.Add("VOC", {{"Periodo", "5"}, {"Metodo", "1"}});
    run.Load(bars_);
    const auto close = Column(bars_, &Bar::close);
    auto percent_of = [](double r) { return r * 100; };
    EXPECT_EQ(Compare(StudyRunner::ByIndex(*mom, "LineaMom"), RunTulip("rocr", {close}, {10}), 0,
                      percent_of),
              From(10));
    EXPECT_EQ(Compare(StudyRunner::ByIndex(*points, "LineaROC"), RunTulip("mom", {close}, {7}), 0),
              From(7));
    EXPECT_EQ(Compare(StudyRunner::ByIndex(*percent, "LineaROC"),
                      RunTulip("roc", {Column(bars_, &Bar::high)}, {7}), 0, percent_of),
              From(7));
    EXPECT_EQ(Compare(StudyRunner::ByIndex(*volume, "LineaVROC"),
                      RunTulip("roc", {Column(bars_, &Bar::volume)}, {5}), 0, percent_of),
              From(5));
}

TEST_F(TulipCompare, AverageTrueRange) {
    // Tulip's first value also counts high - low of point 0, which the library leaves out;
    // the difference (H0 - L0) / N then decays by (N - 1) / N a point.
    const int n = 9;
    StudyRunner run;
    HostedStudy* s = run.Add("ATR", {{"Periodo", std::to_string(n)}});
    run.Load(bars_);
    const auto ours = StudyRunner::ByIndex(*s, "LineaATR");
    const Reference ref = RunTulip("atr", Hlc(bars_), {double(n)});
    int compared = 0;
    for (const auto& [index, value] : ours) {
        const double gap =
            (bars_[0].high - bars_[0].low) / n * std::pow(1.0 - 1.0 / n, index - n + 1);
        EXPECT_TRUE(
            test::Near(value, ref.outputs[0][static_cast<std::size_t>(index - ref.start)] - gap))
            << index;
        ++compared;
    }
    EXPECT_EQ(compared, From(n - 1));
}

TEST_F(TulipCompare, DirectionalIndexFromTulipMovements) {
    // Tulip's raw true ranges and directional movements (dm over one point) smoothed the
    // library's way: the sums of N moves at index N, the sum of N + 1 moves at index N + 1,
    // Wilder's decay from N + 2; ADX the sum of DX values over N from index 2N.
    const int n = 6;
    StudyRunner run;
    HostedStudy* s = run.Add("ADX", {{"Periodo", std::to_string(n)}});
    run.Load(bars_);
    const Reference tr = RunTulip("tr", Hlc(bars_), {});
    const Reference dm = RunTulip("dm", {Column(bars_, &Bar::high), Column(bars_, &Bar::low)}, {1});
    const auto plus = StudyRunner::ByIndex(*s, "+DI");
    const auto minus = StudyRunner::ByIndex(*s, "-DI");
    const auto adx = StudyRunner::ByIndex(*s, "ADX");
    double trs = 0, ps = 0, ms = 0, x = 0;
    int compared = 0;
    for (int i = 1; i < 400; ++i) {
        if (i > n + 1) {
            trs -= trs / n;
            ps -= ps / n;
            ms -= ms / n;
        }
        trs += tr.outputs[0][static_cast<std::size_t>(i)];
        ps += dm.outputs[0][static_cast<std::size_t>(i)];
        ms += dm.outputs[1][static_cast<std::size_t>(i)];
        if (i < n) {
            EXPECT_EQ(plus.count(i), 0u);
            continue;
        }
        const double pdi = ps / trs * 100, mdi = ms / trs * 100;
        x += std::fabs(pdi - mdi) / (pdi + mdi) * 100;
        EXPECT_TRUE(test::Near(plus.at(i), pdi)) << i;
        EXPECT_TRUE(test::Near(minus.at(i), mdi)) << i;
        if (i < 2 * n)
            continue;
        if (i > 2 * n)
            x -= x / n;
        EXPECT_TRUE(test::Near(adx.at(i), x / n)) << i;
        ++compared;
    }
    EXPECT_EQ(compared, From(2 * n));
    EXPECT_EQ(adx.begin()->first, 2 * n);
}

TEST_F(TulipCompare, VerticalHorizontalFilterChaikinAndMassIndex) {
    StudyRunner run;
    HostedStudy* vhf = run.Add("VHF", {{"Periodo", "12"}}, 5);
    HostedStudy* ck = run.Add("CK", {{"Periodo", "10"}, {"RateOfChange", "10"}});
    HostedStudy* mi = run.Add("MI", {{"Periodo", "25"}});
    run.Load(bars_);
    // The library's range spans the N + 1 values whose N moves it sums; Tulip's vhf spans
    // N values. Built from Tulip's max, min, mom and sum instead.
    const auto close = Column(bars_, &Bar::close);
    const Reference hi = RunTulip("max", {close}, {13});
    const Reference lo = RunTulip("min", {close}, {13});
    const Reference move = RunTulip("mom", {close}, {1});
    const Reference size = RunTulip("abs", {move.outputs[0]}, {});
    const Reference moves = RunTulip("sum", {size.outputs[0]}, {12});
    const auto ours = StudyRunner::ByIndex(*vhf, "LineaVHF");
    EXPECT_EQ(ours.begin()->first, 12);
    for (const auto& [index, value] : ours) {
        const auto k = static_cast<std::size_t>(index);
        EXPECT_TRUE(test::Near(value, (hi.outputs[0][k - 12] - lo.outputs[0][k - 12]) /
                                          moves.outputs[0][k - 12]))
            << index;
    }
    EXPECT_EQ(ours.size(), static_cast<std::size_t>(From(12)));
    const std::vector<std::vector<double>> hl = {Column(bars_, &Bar::high),
                                                 Column(bars_, &Bar::low)};
    EXPECT_EQ(Compare(StudyRunner::ByIndex(*ck, "LineaCK"), RunTulip("cvi", hl, {10}), 0),
              From(19));
    const auto mass = StudyRunner::ByIndex(*mi, "LineaMI");
    EXPECT_EQ(mass.begin()->first, 40);
    EXPECT_EQ(Compare(mass, RunTulip("mass", hl, {25}), 0), From(40));
}

TEST_F(TulipCompare, VolumeFlow) {
    StudyRunner run;
    HostedStudy* obv = run.Add("OBV", {}, 5);
    HostedStudy* ad = run.Add("A_D");
    HostedStudy* wad = run.Add("WAD");
    HostedStudy* pvi = run.Add("PVI", {}, 5);
    HostedStudy* nvi = run.Add("NVI", {}, 5);
    HostedStudy* mfi = run.Add("MFI", {{"Periodo", "14"}});
    run.Load(bars_);
    const auto close = Column(bars_, &Bar::close);
    const auto volume = Column(bars_, &Bar::volume);
    EXPECT_EQ(
        Compare(StudyRunner::ByIndex(*obv, "LineaOBV"), RunTulip("obv", {close, volume}, {}), 0),
        From(1));
    auto hlcv = Hlc(bars_);
    hlcv.push_back(volume);
    EXPECT_EQ(Compare(StudyRunner::ByIndex(*ad, "LineaAD"), RunTulip("ad", hlcv, {}), 0), 400);
    EXPECT_EQ(Compare(StudyRunner::ByIndex(*wad, "LineaWAD"), RunTulip("wad", Hlc(bars_), {}), 0),
              From(1));
    // Tulip's volume indexes start at 1000, the library's at 1.
    auto thousandth = [](double v) { return v / 1000; };
    EXPECT_EQ(Compare(StudyRunner::ByIndex(*pvi, "LineaPVI"), RunTulip("pvi", {close, volume}, {}),
                      0, thousandth),
              400);
    EXPECT_EQ(Compare(StudyRunner::ByIndex(*nvi, "LineaNVI"), RunTulip("nvi", {close, volume}, {}),
                      0, thousandth),
              400);
    EXPECT_EQ(Compare(StudyRunner::ByIndex(*mfi, "LineaMFI"), RunTulip("mfi", hlcv, {14}), 0),
              From(14));
}

} // namespace
} // namespace velq
