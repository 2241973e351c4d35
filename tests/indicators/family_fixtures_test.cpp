// Small fixtures for the oscillator, range and volume-flow studies: warm-ups, the
// library's own definitions where they depart from the textbook forms, zero divisors,
// live ticks, and parameters that are refused.
#include "study_runner.h"

#include <filesystem>
#include <gmock/gmock.h>

namespace velq {
namespace {

using test::FlatBars;
using test::StudyRunner;
using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::Pointwise;

std::vector<double> Ys(const HostedStudy& s, const std::string& line) {
    return StudyRunner::Line(s, line).y.ToVector();
}

Bar MakeBar(int i, double high, double low, double close, double volume = 1000) {
    return Bar{45000.0 + i, close, high, low, close, volume, (high + low + close) / 3};
}

TEST(FamilyFixtures, RelativeStrengthEdges) {
    StudyRunner rising;
    HostedStudy* r = rising.Add("RSI", {{"Periodo", "3"}});
    rising.Load(FlatBars({1, 2, 3, 4, 5}));
    EXPECT_EQ(StudyRunner::ByIndex(*r, "LineaRSI").begin()->first, 2);
    EXPECT_THAT(Ys(*r, "LineaRSI"), ElementsAre(100, 100, 100));
    StudyRunner flat;
    HostedStudy* f = flat.Add("RSI", {{"Periodo", "3"}});
    flat.Load(FlatBars({7, 7, 7, 7}));
    EXPECT_THAT(Ys(*f, "LineaRSI"), ElementsAre(0, 0));
    // Moves +2, -1: the first averages are over N - 1 = 2 moves, 100 - 100 / (2 + 1).
    StudyRunner mixed;
    HostedStudy* m = mixed.Add("RSI", {{"Periodo", "3"}});
    mixed.Load(FlatBars({5, 7, 6}));
    EXPECT_THAT(Ys(*m, "LineaRSI"), ElementsAre(DoubleNear(100 - 100.0 / 3, 1e-12)));
}

TEST(FamilyFixtures, StochasticSlowsAsARatioOfSums) {
    // K = 1: each point's own range. With S = 2, %K = 100 * sum(C - L) / sum(H - L), not
    // the average of the two fast values (75 and 0 here, whose average is 37.5).
    std::vector<Bar> bars = {MakeBar(0, 14, 10, 13), MakeBar(1, 20, 0, 0)};
    StudyRunner run;
    HostedStudy* s = run.Add("STO", {{"Periodo", "1"}, {"Lentezza", "2"}, {"PeriodoSegnale", "1"}});
    run.Load(bars);
    EXPECT_THAT(Ys(*s, "Linea"), ElementsAre(DoubleNear(100.0 * 3 / 24, 1e-12)));
    // The defaults: %K from index 6, %D from index 9.
    StudyRunner defaults;
    HostedStudy* d = defaults.Add("STO");
    defaults.Load(test::RandomBars(20));
    EXPECT_EQ(StudyRunner::ByIndex(*d, "Linea").begin()->first, 6);
    EXPECT_EQ(StudyRunner::ByIndex(*d, "Segnale").begin()->first, 9);
    // A window with no range and the close on it: 0, not a division by zero.
    StudyRunner flat;
    HostedStudy* f = flat.Add("STO", {{"Periodo", "2"}, {"Lentezza", "1"}});
    flat.Load(FlatBars({3, 3, 3}));
    EXPECT_THAT(Ys(*f, "Linea"), ElementsAre(0, 0));
}

TEST(FamilyFixtures, WilliamsRAndCciEdges) {
    StudyRunner run;
    HostedStudy* w = run.Add("WR", {{"Periodo", "2"}});
    HostedStudy* c = run.Add("CCI", {{"Periodo", "2"}});
    // Close at the high: 0. High = low, close below it: -100. A flat window: CCI 0.
    run.Load(
        {MakeBar(0, 12, 10, 12), MakeBar(1, 12, 11, 12), MakeBar(2, 5, 5, 5), MakeBar(3, 5, 5, 5)});
    EXPECT_THAT(Ys(*w, "LineaWR"), ElementsAre(0, -100 * 7.0 / 7, 0));
    // (15 / 3 is not exactly 5 in doubles: the rounding must not read as a deviation.)
    EXPECT_THAT(Ys(*c, "LineaCCI"),
                ElementsAre(DoubleNear(66.67, 0.01), DoubleNear(-66.67, 0.01), 0));
    StudyRunner below;
    HostedStudy* b = below.Add("WR", {{"Periodo", "1"}});
    below.Load({MakeBar(0, 5, 5, 4)});
    EXPECT_THAT(Ys(*b, "LineaWR"), ElementsAre(-100));
}

TEST(FamilyFixtures, MomentumIsARatioAndSkipsZeroBases) {
    // v / w * 100; at the first index a zero base gives 0, later the previous value.
    StudyRunner run;
    HostedStudy* m = run.Add("MOM", {{"Periodo", "1"}});
    run.Load(FlatBars({0, 4, 0, 6, 3}));
    EXPECT_THAT(Ys(*m, "LineaMom"), ElementsAre(0, 0, 0, 50));
    StudyRunner later;
    HostedStudy* l = later.Add("MOM", {{"Periodo", "1"}});
    later.Load(FlatBars({2, 4, 0, 6}));
    EXPECT_THAT(Ys(*l, "LineaMom"), ElementsAre(200, 0, 0));
}

TEST(FamilyFixtures, RateOfChangePerformanceAndCloseLocation) {
    StudyRunner run;
    HostedStudy* roc = run.Add("ROC", {{"Periodo", "1"}, {"Metodo", "1"}});
    HostedStudy* per = run.Add("PER");
    HostedStudy* clv = run.Add("CLV");
    run.Load({MakeBar(0, 1, 0, 0), MakeBar(1, 8, 2, 8), MakeBar(2, 4, 4, 4), MakeBar(3, 9, 9, 9)});
    // Averages 1/3, 6, 4, 9: percent change from a base near zero is 100 only when it is
    // zero within 0.000001; from 1/3 to 6 it is an ordinary change.
    EXPECT_THAT(Ys(*roc, "LineaROC"),
                Pointwise(DoubleNear(1e-9), {(6 - 1 / 3.0) * 300, -100 / 3.0, 125.0}));
    EXPECT_THAT(Ys(*per, "LineaPerf"),
                Pointwise(DoubleNear(1e-9),
                          {0.0, (6 - 1 / 3.0) * 300, (4 - 1 / 3.0) * 300, (9 - 1 / 3.0) * 300}));
    // Close at the low, at the high, and no range with the close on it.
    EXPECT_THAT(Ys(*clv, "LineaCLV"), ElementsAre(-1, 1, 0, 0));
    StudyRunner zero;
    HostedStudy* z = zero.Add("ROC", {{"Periodo", "1"}, {"Metodo", "1"}});
    zero.Load(FlatBars({0, 5}));
    EXPECT_THAT(Ys(*z, "LineaROC"), ElementsAre(100));
}

TEST(FamilyFixtures, AdxScalingOverMotionlessPoints) {
    // No movement: +DI = -DI = 0 and DX = 100. The first ADX holds N + 1 DX values over N;
    // later values settle towards 100 (N - 1) / N.
    std::vector<double> values(400, 50);
    StudyRunner run;
    HostedStudy* s = run.Add("ADX");
    run.Load(FlatBars(values));
    const auto adx = StudyRunner::ByIndex(*s, "ADX");
    EXPECT_EQ(StudyRunner::ByIndex(*s, "+DI").begin()->first, 14);
    EXPECT_EQ(adx.begin()->first, 28);
    EXPECT_DOUBLE_EQ(adx.begin()->second, 100.0 * 15 / 14);
    EXPECT_NEAR(adx.rbegin()->second, 100.0 * 13 / 14, 1e-6);
    EXPECT_THAT(Ys(*s, "+DI"), ::testing::Each(0.0));
}

TEST(FamilyFixtures, AverageTrueRangeAndVhfWindows) {
    StudyRunner run;
    HostedStudy* atr = run.Add("ATR", {{"Periodo", "1"}});
    // VHF spans N + 1 values: at index 2 with N = 2 the range 10 - 0 over the moves 10 + 1.
    HostedStudy* vhf = run.Add("VHF", {{"Periodo", "2"}});
    run.Load(FlatBars({10, 0, 1, 2, 3}));
    EXPECT_THAT(Ys(*atr, "LineaATR"), ElementsAre(0, 10, 1, 1, 1));
    EXPECT_THAT(Ys(*vhf, "LineaVHF"), ElementsAre(10.0 / 11, 1, 1));
    StudyRunner flat;
    HostedStudy* f = flat.Add("VHF", {{"Periodo", "2"}});
    flat.Load(FlatBars({4, 4, 4, 4}));
    EXPECT_THAT(Ys(*f, "LineaVHF"), ElementsAre(0, 0));
}

TEST(FamilyFixtures, ChaikinAndMassIndexStarts) {
    StudyRunner run;
    HostedStudy* ck = run.Add("CK");
    HostedStudy* mi = run.Add("MI");
    run.Load(test::RandomBars(60));
    EXPECT_EQ(StudyRunner::ByIndex(*ck, "LineaCK").begin()->first, 19);
    EXPECT_EQ(StudyRunner::ByIndex(*mi, "LineaMI").begin()->first, 40);
    // An instrument that never traded a range: the ratios count as 0, never NaN.
    StudyRunner still;
    HostedStudy* m = still.Add("MI", {{"Periodo", "2"}});
    still.Load(FlatBars(std::vector<double>(20, 8)));
    EXPECT_THAT(Ys(*m, "LineaMI"), ElementsAre(0, 0, 0));
}

TEST(FamilyFixtures, OnBalanceVolumeAndItsLiveTicks) {
    std::vector<Bar> bars = {MakeBar(0, 10, 10, 10, 5), MakeBar(1, 11, 11, 11, 6),
                             MakeBar(2, 11, 11, 11, 7), MakeBar(3, 10, 10, 10, 8)};
    StudyRunner run;
    HostedStudy* s = run.Add("OBV", {}, 5);
    run.Load(bars);
    EXPECT_THAT(Ys(*s, "LineaOBV"), ElementsAre(6, 6, -2));
    // The last close moves above the previous one: the old -8 out, +8 in.
    bars.back().close = 12;
    run.ReplaceLast(bars.back());
    EXPECT_EQ(Ys(*s, "LineaOBV").back(), 14);
    // Equal to the previous close: only the old +8 comes out.
    bars.back().close = 11;
    run.ReplaceLast(bars.back());
    EXPECT_EQ(Ys(*s, "LineaOBV").back(), 6);
}

TEST(FamilyFixtures, AccumulationWilliamsAndVolumeIndexes) {
    StudyRunner run;
    HostedStudy* ad = run.Add("A_D");
    HostedStudy* wad = run.Add("WAD");
    HostedStudy* pvi = run.Add("PVI", {}, 5);
    HostedStudy* pvt = run.Add("PVT", {}, 5);
    // Close at the high adds the whole volume, at the low takes it away; a bar with no
    // range and the close on it adds nothing.
    run.Load({MakeBar(0, 12, 10, 12, 100), MakeBar(1, 12, 10, 10, 50), MakeBar(2, 10, 10, 10, 50),
              MakeBar(3, 11, 9, 10, 40)});
    EXPECT_THAT(Ys(*ad, "LineaAD"), ElementsAre(100, 50, 50, 50));
    EXPECT_THAT(Ys(*wad, "LineaWAD"), ElementsAre(10 - 12, 0 + -2, 0 + -2));
    EXPECT_THAT(Ys(*pvi, "LineaPVI"), ElementsAre(1, 1, 1, 1)); // the volume never rises
    EXPECT_THAT(Ys(*pvt, "LineaPVT"),
                Pointwise(DoubleNear(1e-12), {-2.0 / 12 * 50, -2.0 / 12 * 50, -2.0 / 12 * 50}));
}

TEST(FamilyFixtures, MoneyFlowAndTradeVolume) {
    std::vector<double> rising;
    for (int i = 0; i < 20; ++i)
        rising.push_back(10 + i);
    StudyRunner run;
    HostedStudy* mfi = run.Add("MFI");
    run.Load(FlatBars(rising));
    EXPECT_EQ(StudyRunner::ByIndex(*mfi, "LineaMFI").begin()->first, 14);
    EXPECT_THAT(Ys(*mfi, "LineaMFI"), ::testing::Each(100.0));

    // A change of exactly the minimum tick continues the previous direction.
    std::vector<Bar> bars = {MakeBar(0, 10, 10, 10, 3), MakeBar(1, 12, 12, 12, 4),
                             MakeBar(2, 10, 10, 10, 5)};
    StudyRunner tvi_run;
    HostedStudy* tvi = tvi_run.Add("TVI", {{"MTV", "0.5"}}, 5);
    tvi_run.Load(bars);
    EXPECT_THAT(Ys(*tvi, "LineaTVI"), ElementsAre(4, -1));
    // A live tick makes the last move flat: it continues the direction before it (up),
    // not the direction its own previous value had given it.
    bars.back().close = 12;
    tvi_run.ReplaceLast(bars.back());
    EXPECT_THAT(Ys(*tvi, "LineaTVI"), ElementsAre(4, 9));
    bars.back().close = 12.5;
    tvi_run.ReplaceLast(bars.back());
    EXPECT_THAT(Ys(*tvi, "LineaTVI"), ElementsAre(4, 9));
}

TEST(FamilyFixtures, ReferenceLinesWithoutTheDrawingLibrary) {
    // No library provides the horizontal line here (the indicators alone, without the
    // drawing tools the build puts beside them): each oscillator asks for its two lines
    // once (the host refuses them) and calls nothing on the handles it did not get.
    std::string pattern = (std::filesystem::temp_directory_path() / "velq-ind-XXXXXX").string();
    const std::filesystem::path folder = ::mkdtemp(pattern.data());
    std::filesystem::create_directory(folder / "GrafDLL");
    std::filesystem::copy_file(std::filesystem::path(VELQ_BIN_DIR) / "GrafDLL" / "libIndicators.so",
                               folder / "GrafDLL" / "libIndicators.so");
    std::filesystem::permissions(folder / "GrafDLL", std::filesystem::perms::owner_all);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    const TTypeManager indicators_only(folder, 999);
    ASSERT_EQ(indicators_only.FindType("HLN"), nullptr);
    for (const char* code : {"RSI", "STO", "WR", "CCI"}) {
        SCOPED_TRACE(code);
        StudyRunner run(indicators_only, {});
        HostedStudy* s = run.Add(code);
        run.Load(test::RandomBars(40));
        run.Append(test::RandomBars(41).back());
        EXPECT_FALSE(s->lines[0].series->Empty());
        ASSERT_EQ(run.Host().Errors().size(), 2u);
        for (const std::string& e : run.Host().Errors())
            EXPECT_THAT(e, ::testing::StartsWith("CreateLinkedStudio"));
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

TEST(FamilyFixtures, ParametersBelowTheirMinimumAreRefused) {
    struct Case {
        const char* code;
        test::Params params;
        const char* message;
    };
    const Case cases[] = {
        {"RSI", {{"Periodo", "1"}}, "RSI1: Il valore di \"Periodo\" deve essere almeno 2."},
        {"STO", {{"Lentezza", "0"}}, "STO1: Il valore di \"Lentezza %K\" deve essere almeno 1."},
        {"STO",
         {{"PeriodoSegnale", "0"}},
         "STO1: Il valore di \"Periodo %D\" deve essere almeno 1."},
        {"WR", {{"Periodo", "0"}}, "WR1: Il valore di \"Periodo\" deve essere almeno 1."},
        {"CCI", {{"Periodo", "1"}}, "CCI1: Il valore di \"Periodo\" deve essere almeno 2."},
        {"MOM", {{"Periodo", "0"}}, "MOM1: Il valore di \"Periodo\" deve essere almeno 1."},
        {"ROC", {{"Periodo", "-3"}}, "ROC1: Il valore di \"Periodo\" deve essere almeno 1."},
        {"VOC", {{"Periodo", "0"}}, "VOC1: Il valore di \"Periodo\" deve essere almeno 1."},
        {"ADX", {{"Periodo", "1"}}, "ADX1: Il valore di \"Periodo\" deve essere almeno 2."},
        {"ATR", {{"Periodo", "0"}}, "ATR1: Il valore di \"Periodo\" deve essere almeno 1."},
        {"VHF", {{"Periodo", "1"}}, "VHF1: Il valore di \"Periodo\" deve essere almeno 2."},
        {"CK",
         {{"RateOfChange", "0"}},
         "CK1: Il valore di \"Rate-of-change\" deve essere almeno 1."},
        {"MI", {{"Periodo", "0"}}, "MI1: Il valore di \"Periodo\" deve essere almeno 1."},
        {"MFI", {{"Periodo", "1"}}, "MFI1: Il valore di \"Periodo\" deve essere almeno 2."},
        {"TVI",
         {{"MTV", "0.00009"}},
         "TVI1: Per il minimum tick inserire un valore compreso tra 0.0005 e 100!"},
        {"TVI",
         {{"MTV", "100.5"}},
         "TVI1: Per il minimum tick inserire un valore compreso tra 0.0005 e 100!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        StudyRunner run;
        HostedStudy* s = run.Add(c.code, c.params);
        run.Load(test::RandomBars(40));
        EXPECT_TRUE(s->lines[0].series->Empty());
        EXPECT_THAT(run.Host().Messages(), ElementsAre(c.message));
    }
    // The lower bound the minimum tick is tested against is 0.0001, as it always was.
    StudyRunner edge;
    HostedStudy* t = edge.Add("TVI", {{"MTV", "0.0001"}});
    edge.Load(test::RandomBars(5));
    EXPECT_EQ(t->lines[0].series->Count(), 4u);
    EXPECT_TRUE(edge.Host().Messages().empty());
}

} // namespace
} // namespace velq
