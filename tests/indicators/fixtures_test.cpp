// Small fixtures for the library's own definitions: warm-up lengths, the deliberate
// departures from textbook forms, parameter refusals, and the price, line and tick
// distribution studies.
#include "charts/studies/fixed_text.h"
#include "study_runner.h"

#include <gmock/gmock.h>

namespace velq {
namespace {

using test::FlatBars;
using test::StudyRunner;
using ::testing::ElementsAre;

// Collects only the y values of the named line, in order, so points a warm-up does not draw simply
// shorten the result.
std::vector<double> Ys(const HostedStudy& s, const std::string& line) {
    return StudyRunner::Line(s, line).y.ToVector();
}

TEST(Fixtures, MovingAverageWarmUpsAndWeights) {
    struct Case {
        const char* kind;
        int period;
        int first_index;
    };
    // Each case gives the averaging kind, the period and the first index drawn; in every listed
    // case that index is period - 1 whatever the kind, e.g. kind 2 with period 5 starts at index
    // 4.
    for (const Case c : {Case{"0", 4, 3}, Case{"1", 4, 3}, Case{"2", 4, 3}, Case{"2", 5, 4},
                         Case{"3", 3, 2}, Case{"0", 1, 0}}) {
        SCOPED_TRACE(std::string(c.kind) + "/" + std::to_string(c.period));
        StudyRunner run;
        HostedStudy* s =
            run.Add("MMO", {{"Periodo", std::to_string(c.period)}, {"TipoMediaMobile", c.kind}});
        run.Load(FlatBars({1, 2, 3, 4, 5, 6, 7}));
        EXPECT_EQ(StudyRunner::ByIndex(*s, "LineaMA").begin()->first, c.first_index);
    }
    // Kind 3 weighs the newest value most: weights 1, 2, 3 over the values 1, 2, 3 give 14 / 6.
    StudyRunner weighted;
    HostedStudy* w = weighted.Add("MMO", {{"Periodo", "3"}, {"TipoMediaMobile", "3"}});
    weighted.Load(FlatBars({1, 2, 3}));
    EXPECT_THAT(Ys(*w, "LineaMA"), ElementsAre((1 + 2 * 2 + 3 * 3) / 6.0));
    // With period 1, kinds 0 and 1 hand back each value unchanged.
    for (const char* kind : {"0", "1"}) {
        StudyRunner one;
        HostedStudy* s = one.Add("MMO", {{"Periodo", "1"}, {"TipoMediaMobile", kind}});
        one.Load(FlatBars({4, 9, 2}));
        EXPECT_THAT(Ys(*s, "LineaMA"), ElementsAre(4, 9, 2));
    }
}

TEST(Fixtures, SourceCodesZeroOneAndUnknownReadTheAveragePrice) {
    std::vector<Bar> bars = test::RandomBars(10);
    // The third argument to Add is the source code; 0, 1 and the unlisted 42 all end on the bar's
    // average field, checked for exact equality.
    for (int code : {0, 1, 42}) {
        StudyRunner run;
        HostedStudy* s = run.Add("MMO", {{"Periodo", "1"}}, code);
        run.Load(bars);
        EXPECT_EQ(Ys(*s, "LineaMA").back(), bars.back().average) << code;
    }
}

TEST(Fixtures, BollingerCentredOnTheSimpleAverage) {
    // A one-point window has no spread, so all three bands equal the value itself.
    StudyRunner one;
    HostedStudy* b1 = one.Add("BOL", {{"Periodo", "1"}});
    one.Load(FlatBars({3, 8}));
    EXPECT_THAT(Ys(*b1, "Upper"), ElementsAre(3, 8));
    EXPECT_THAT(Ys(*b1, "Lower"), ElementsAre(3, 8));
    EXPECT_THAT(Ys(*b1, "Middle"), ElementsAre(3, 8));
    // Exponential kind: the spread is measured around the exponential average, the middle
    // line stays the simple average.
    StudyRunner exp;
    // With Periodo2 at 1 the upper band is expected exactly one deviation above the middle line.
    HostedStudy* b =
        exp.Add("BOL", {{"Periodo", "2"}, {"Periodo2", "1"}, {"TipoMediaMobile", "1"}});
    exp.Load(FlatBars({2, 4, 10}));
    // Index 2: simple (4 + 10) / 2 = 7; exponential k = 2/3: 2, 10/3, 70/9.
    const double a = 70.0 / 9;
    // Population deviation of the last two values around 70/9: (1156 + 400) / 81 / 2 is about 9.6,
    // a sigma of about 3.10, so Upper is near 10.10.
    const double sigma = std::sqrt(((4 - a) * (4 - a) + (10 - a) * (10 - a)) / 2);
    EXPECT_DOUBLE_EQ(Ys(*b, "Middle").back(), 7);
    EXPECT_DOUBLE_EQ(Ys(*b, "Upper").back(), 7 + sigma);
}

TEST(Fixtures, MacdDefaultsAndRefusal) {
    StudyRunner run;
    HostedStudy* m = run.Add("MAC");
    run.Load(test::RandomBars(60));
    // With the defaults the Trigger and Differenza lines begin nine points after MACD, at 34
    // against 25.
    EXPECT_EQ(StudyRunner::ByIndex(*m, "MACD").begin()->first, 25);
    EXPECT_EQ(StudyRunner::ByIndex(*m, "Trigger").begin()->first, 34);
    EXPECT_EQ(StudyRunner::ByIndex(*m, "Differenza").begin()->first, 34);

    StudyRunner bad;
    // Equal short and long periods are refused: the study draws nothing and posts one message.
    HostedStudy* r = bad.Add("MAC", {{"Periodo", "12"}, {"Periodo2", "12"}});
    bad.Load(test::RandomBars(60));
    EXPECT_TRUE(StudyRunner::Line(*r, "MACD").Empty());
    EXPECT_THAT(bad.Host().Messages(),
                ElementsAre("MAC1: Il periodo inferiore deve essere impostato a un valore minore "
                            "del periodo superiore."));
    bad.Append(test::RandomBars(61).back()); // live data do not compute refused parameters
    EXPECT_TRUE(StudyRunner::Line(*r, "MACD").Empty());
}

TEST(Fixtures, PriceOscillatorWithShortPeriodOneIsValueMinusAverage) {
    StudyRunner run;
    // Only Periodo2 is set, so the short side keeps its default; the expected values are each
    // close minus the three-point average, 9 - 6 and 12 - 9.
    HostedStudy* p = run.Add("P_O", {{"Periodo2", "3"}});
    run.Load(FlatBars({3, 6, 9, 12}));
    EXPECT_THAT(Ys(*p, "LineaPO"), ElementsAre(9 - 6.0, 12 - 9.0));

    StudyRunner bad;
    // Equal periods are refused here too, even with enough bars for both.
    HostedStudy* r = bad.Add("P_O", {{"Periodo", "5"}, {"Periodo2", "5"}});
    bad.Load(FlatBars({1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(StudyRunner::Line(*r, "LineaPO").Empty());
    EXPECT_THAT(bad.Host().Messages(),
                ElementsAre("P_O1: Lo Short-term deve essere impostato a un valore minore del "
                            "Long-term."));
}

TEST(Fixtures, DetrendedPriceOscillatorShiftsByHalfThePeriod) {
    // N = 10: H = 5; the first point (i = 9) sits at the x of index 4 and is
    // value(4) - average(0..9). (The textbook form looks N / 2 + 1 back.)
    std::vector<double> v;
    for (int i = 0; i < 12; ++i)
        v.push_back(i * i);
    StudyRunner run;
    HostedStudy* d = run.Add("DPO", {{"Periodo", "10"}});
    run.Load(FlatBars(v));
    // Three points, for i = 9, 10 and 11, drawn at x 4, 5 and 6.
    const auto points = StudyRunner::ByIndex(*d, "LineaDPO");
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points.begin()->first, 4);
    EXPECT_DOUBLE_EQ(points.at(4), 16 - 285 / 10.0);
    // At i = 11 the window is 2..11: the squares of 0..10 sum to 385, plus 121, minus 0 and 1,
    // giving 505.
    EXPECT_DOUBLE_EQ(points.at(6), 36 - (385 - 0 + 121 - 1) / 10.0);
    StudyRunner odd;
    HostedStudy* o = odd.Add("DPO", {{"Periodo", "11"}});
    odd.Load(FlatBars(v));
    // N = 11 shifts by 11 / 2 = 5 in integer terms, so the first point, i = 10, lands at x 5.
    EXPECT_EQ(StudyRunner::ByIndex(*o, "LineaDPO").begin()->first, 5);
}

TEST(Fixtures, TrixFirstPointAndRateOfChange) {
    StudyRunner run;
    HostedStudy* t = run.Add("TRI", {{"Periodo", "3"}});
    run.Load(FlatBars({1, 2, 3, 4, 5, 6, 7, 8, 9}));
    const auto points = StudyRunner::ByIndex(*t, "LineaTRIX");
    ASSERT_EQ(points.begin()->first, 7);
    // By hand, k = 0.5: e1 1, 1.5, 2.25, 3.125, 4.0625, 5.03125, 6.015625, 7.0078125;
    // e2 seeded 2.25 at count 3: 2.6875, 3.375, 4.203125, 5.109375, 6.05859375;
    // e3 seeded 3.375 at count 5: 3.7890625, 4.44921875, 5.25390625 at count 8.
    EXPECT_DOUBLE_EQ(points.at(7), (5.25390625 / 4.44921875 - 1) * 100);
}

TEST(Fixtures, LinearRegressionLine) {
    StudyHostOptions compact;
    // With time_is_date off, the x values in this test are 0 and the last bar index rather than
    // dates.
    compact.time_is_date = false;
    StudyRunner run(compact);
    HostedStudy* l = run.Add("LRL");
    run.Load(FlatBars({1, 3, 5}));
    const HostSeries& line = StudyRunner::Line(*l, "Linea");
    EXPECT_THAT(line.x, ElementsAre(0, 2));
    EXPECT_THAT(line.y, ElementsAre(1, 5));
    // Fourth value 4: x mean 1.5, y mean 3.25; cross deviations sum to 5.5 and squared x
    // deviations to 5, so slope 1.1 and intercept 3.25 - 1.65 = 1.6.
    run.Append(FlatBars({1, 3, 5, 4}).back());
    EXPECT_THAT(line.x, ElementsAre(0, 3)); // both ends move, nothing is appended
    EXPECT_NEAR(line.y[0], 1.6, 1e-12);     // slope 1.1 through the mean (1.5, 3.25)
    EXPECT_NEAR(line.y[1], 1.6 + 3 * 1.1, 1e-12);

    StudyRunner single(compact);
    HostedStudy* s = single.Add("LRL");
    single.Load(FlatBars({7}));
    EXPECT_THAT(StudyRunner::Line(*s, "Linea").y, ElementsAre(7, 7)); // level at the mean
}

TEST(Fixtures, LinearRegressionKeepsIntradaySlopesOnDates) {
    // One bar a minute; y rises 0.5 a minute. The sums over plain dates (x about 45000)
    // would cancel away every digit of the slope.
    std::vector<Bar> bars;
    for (int i = 0; i < 390; ++i) {
        const double y = 20 + 0.5 * i;
        // i / 1440.0 spaces the bars one minute apart in day units from 45000.375; the close rises
        // by 0.5 each bar.
        bars.push_back(Bar{45000.375 + i / 1440.0, y, y, y, y, 1, y});
    }
    StudyRunner run;
    HostedStudy* l = run.Add("LRL");
    run.Load(bars);
    const HostSeries& line = StudyRunner::Line(*l, "Linea");
    ASSERT_EQ(line.Count(), 2u);
    EXPECT_NEAR(line.y[0], 20, 1e-6);
    // The far end is 20 + 0.5 * 389 = 214.5, the 390th minute.
    EXPECT_NEAR(line.y[1], 20 + 0.5 * 389, 1e-6);
}

// Works on the price study the runner hosts itself; Param reads a parameter's value text through
// BoundedText and parses it with std::stod, so it can read back values the study writes, such as
// the automatic box size.
class SecurityFixture : public ::testing::Test {
protected:
    const HostSeries& PointFigure() { return StudyRunner::Line(run_.Price(), "PointFigure"); }
    double Param(const char* name) {
        return std::stod(std::string(BoundedText(run_.Price().FindParam(name)->Value)));
    }
    StudyRunner run_;
};

TEST_F(SecurityFixture, PointAndFigureColumns) {
    run_.Host().SetParam(run_.Price(), "BoxSize", "1");
    // Box size 1: the rise from 10 to 13 builds one column and the drop to 8.5 reverses into a
    // second, falling one.
    run_.Load(FlatBars({10, 12.5, 13, 8.5}));
    const auto& columns = PointFigure().Columns();
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_FALSE(columns[0].falling);
    EXPECT_EQ(columns[0].base, 10);
    EXPECT_EQ(columns[0].boxes, 3); // 1, then 2 for 12.5, none for 13
    EXPECT_TRUE(columns[1].falling);
    EXPECT_EQ(columns[1].boxes, 3); // trunc((12 - 8.5) / 1)
    EXPECT_EQ(columns[1].base, 11);
}

TEST_F(SecurityFixture, AutomaticBoxSize) {
    // No BoxSize is set here, so the study picks one and stores it in the parameter Param reads.
    run_.Load(FlatBars({100, 110, 120}));
    EXPECT_DOUBLE_EQ(Param("BoxSize"), 7.75); // 5 % of 100 + 2.5 % of 110
}

TEST_F(SecurityFixture, FirstPointThenReferenceLine) {
    // previous_reference feeds the RIFPREC line; the data go straight to the host and a full
    // recalculation runs, rather than through Load.
    SecurityData d;
    d.previous_reference = 9;
    d.Append(FlatBars({10}).back());
    run_.Host().SetData(run_.Price(), d);
    run_.Host().RecalcSecurity(run_.Price(), kRecalcFull);
    EXPECT_EQ(Param("BoxSize"), 1); // automatic size with a single point
    EXPECT_EQ(PointFigure().Columns().size(), 1u);
    // One point gives no reference line yet; it appears with the second point and spans the first
    // to the last x.
    EXPECT_TRUE(StudyRunner::Line(run_.Price(), "RIFPREC").Empty());
    run_.Append(Bar{45001, 11, 11, 11, 11, 1, 11});
    const HostSeries& ref = StudyRunner::Line(run_.Price(), "RIFPREC");
    EXPECT_THAT(ref.x, ElementsAre(45000, 45001));
    EXPECT_THAT(ref.y, ElementsAre(9, 9));
    run_.Append(Bar{45002, 11, 11, 11, 11, 1, 11});
    EXPECT_THAT(ref.x, ElementsAre(45000, 45002)); // the end moves
    // A tick on the only bar of a new history rebuilds its column, never adds a second.
    run_.Load(FlatBars({10}));
    run_.ReplaceLast(FlatBars({15}).back());
    EXPECT_EQ(PointFigure().Columns().size(), 1u);
}

TEST_F(SecurityFixture, PercentageRepresentation) {
    // ShowValue 1 turns prices into percent changes from the first close, 50: 55 gives 10, 45
    // gives -10, and the reference 40 gives (40 - 50) / 50 = -20.
    run_.Host().SetParam(run_.Price(), "ShowValue", "1");
    HostedStudy* line = run_.Add("SL", {}, 5); // what other studies see of the close
    SecurityData d;
    d.previous_reference = 40;
    for (const Bar& b : FlatBars({50, 55, 45}))
        d.Append(b);
    run_.Host().SetData(run_.Price(), d);
    run_.Host().RecalcSecurity(run_.Price(), kRecalcFull);
    EXPECT_THAT(Ys(*line, "LineaSecLine"), ElementsAre(0, 10, -10));
    EXPECT_THAT(StudyRunner::Line(run_.Price(), "LINEA").y, ElementsAre(0, 10, -10));
    EXPECT_THAT(StudyRunner::Line(run_.Price(), "RIFPREC").y, ElementsAre(-20, -20));
    EXPECT_TRUE(run_.Price().other_axis);
    // A live tick to 60 is 20 percent above the first close, and the SL line follows it.
    run_.ReplaceLast(FlatBars({50, 55, 60}).back());
    EXPECT_THAT(Ys(*line, "LineaSecLine"), ElementsAre(0, 10, 20));
}

TEST(Fixtures, SimpleLineOfTheVolume) {
    std::vector<Bar> bars = test::RandomBars(8);
    StudyRunner run;
    // Source code 9 selects the volume, so the line copies each bar's volume.
    HostedStudy* s = run.Add("SL", {}, 9);
    run.Load(bars);
    std::vector<double> volumes;
    for (const Bar& b : bars)
        volumes.push_back(b.volume);
    EXPECT_EQ(Ys(*s, "LineaSecLine"), volumes);
}

TEST(Fixtures, TickDistributionCountsTicksAtTheirClose) {
    StudyRunner run;
    HostedStudy* td = run.Add("TD");
    Bar b{45000, 10, 11, 10, 10.5, 1, 10.5};
    run.Load({b});
    b.close = 10.6;
    // Load counts 10.5 once, the tick to 10.6 adds one at 10.6, and the return to 10.5 adds one
    // more there.
    run.ReplaceLast(b);
    b.close = 10.5;
    run.ReplaceLast(b);
    run.ReplaceLast(b); // nothing moved: nothing added
    const HostSeries& bars = StudyRunner::Line(*td, "HorizBarTD");
    std::map<double, double> units;
    // Entries are summed per price before comparing, so the check does not depend on how the
    // series groups them.
    for (std::size_t i = 0; i < bars.Count(); ++i)
        units[bars.x[i]] += bars.y[i];
    EXPECT_EQ(units, (std::map<double, double>{{10.5, 2}, {10.6, 1}}));
}

} // namespace
} // namespace velq
