// The incremental invariant: computing n points, then changing the last point and letting
// LastReCalc replace it (and later adding points live), gives what a computation from the
// first point over the final data gives.
#include "study_runner.h"

namespace velq {
namespace {

using test::Params;
using test::StudyRunner;

struct StudyCase {
    const char* name;
    const char* code;
    Params params;
    int source;
    int warmup; // points before the first output
};

std::vector<StudyCase> ExactStudies() {
    std::vector<StudyCase> cases;
    for (const char* kind : {"0", "1", "2", "3"}) {
        cases.push_back({"MMO kind", "MMO", {{"Periodo", "6"}, {"TipoMediaMobile", kind}}, 5, 6});
        cases.push_back(
            {"MMO kind, typical", "MMO", {{"Periodo", "5"}, {"TipoMediaMobile", kind}}, 6, 5});
        cases.push_back({"BOL kind", "BOL", {{"Periodo", "5"}, {"TipoMediaMobile", kind}}, 8, 5});
        cases.push_back({"MAC signal kind",
                         "MAC",
                         {{"Periodo", "6"},
                          {"Periodo2", "3"},
                          {"PeriodoSegnale", "4"},
                          {"TipoMediaMobile", kind}},
                         1,
                         10});
        cases.push_back(
            {"P_O kind, percent",
             "P_O",
             {{"Periodo", "2"}, {"Periodo2", "5"}, {"Metodo", "1"}, {"TipoMediaMobile", kind}},
             5,
             5});
        cases.push_back({"V_O kind",
                         "V_O",
                         {{"Periodo", "2"}, {"Periodo2", "6"}, {"TipoMediaMobile", kind}},
                         -1,
                         6});
    }
    cases.push_back(
        {"MMO period 1 exponential", "MMO", {{"Periodo", "1"}, {"TipoMediaMobile", "1"}}, 5, 1});
    cases.push_back({"MAC period 1",
                     "MAC",
                     {{"Periodo", "4"}, {"Periodo2", "1"}, {"PeriodoSegnale", "1"}},
                     1,
                     5});
    cases.push_back({"DPO", "DPO", {{"Periodo", "7"}}, 4, 7});
    cases.push_back({"TRI", "TRI", {{"Periodo", "3"}}, 5, 8});
    cases.push_back({"TRI period 2", "TRI", {{"Periodo", "2"}}, 7, 5});
    cases.push_back({"LRL", "LRL", {}, -1, 1});
    cases.push_back({"SL volume", "SL", {}, 9, 1});
    cases.push_back({"SL median", "SL", {}, 7, 1});
    return cases;
}

// Every point of every line, x and y.
void ExpectSameLines(const Study& a, const Study& b) {
    ASSERT_EQ(a.lines.size(), b.lines.size());
    for (std::size_t k = 0; k < a.lines.size(); ++k) {
        const HostSeries& sa = *a.lines[k].series;
        const HostSeries& sb = *b.lines[k].series;
        SCOPED_TRACE(a.lines[k].line_name);
        ASSERT_EQ(sa.Count(), sb.Count());
        for (std::size_t i = 0; i < sa.Count(); ++i) {
            EXPECT_EQ(sa.x[i], sb.x[i]) << i;
            EXPECT_TRUE(test::Near(sa.y[i], sb.y[i])) << i << ": " << sa.y[i] << " vs " << sb.y[i];
        }
    }
}

Bar Moved(Bar b, double factor) {
    b.open *= factor;
    b.high *= factor;
    b.low *= factor;
    b.close *= factor;
    b.average *= factor;
    b.volume = std::round(b.volume * factor);
    return b;
}

TEST(Incremental, LastReCalcEqualsAFreshComputation) {
    const std::vector<Bar> bars = test::RandomBars(40, 11);
    for (const StudyCase& study : ExactStudies()) {
        // Sizes around the warm-up boundary, and a longer one.
        for (int n : {1, 2, study.warmup - 1, study.warmup, study.warmup + 1, 30}) {
            if (n < 1)
                continue;
            std::string label = study.name;
            for (const auto& [name, value] : study.params)
                label += " " + name + "=" + value;
            SCOPED_TRACE(label + ", n=" + std::to_string(n));
            std::vector<Bar> data(bars.begin(), bars.begin() + n);
            StudyRunner live;
            Study* a = live.Add(study.code, study.params, study.source);
            live.Load(data);
            const std::size_t written = a->lines[0].series->Count();
            // Two ticks on the last bar: up, then down below where it started.
            data.back() = Moved(data.back(), 1.013);
            live.ReplaceLast(data.back());
            data.back() = Moved(data.back(), 0.97);
            live.ReplaceLast(data.back());
            EXPECT_EQ(a->lines[0].series->Count(), written); // replaced, not appended
            StudyRunner fresh;
            Study* b = fresh.Add(study.code, study.params, study.source);
            fresh.Load(data);
            ExpectSameLines(*a, *b);

            // Then new bars arrive one by one, each ticked once.
            for (int k = n; k < n + 3; ++k) {
                data.push_back(bars[static_cast<std::size_t>(k)]);
                live.Append(data.back());
                data.back() = Moved(data.back(), 1.004);
                live.ReplaceLast(data.back());
            }
            StudyRunner fresh2;
            Study* c = fresh2.Add(study.code, study.params, study.source);
            fresh2.Load(data);
            ExpectSameLines(*a, *c);
        }
    }
}

TEST(Incremental, UnchangedTickLeavesTheOutputAlone) {
    const std::vector<Bar> bars = test::RandomBars(30, 5);
    StudyRunner run;
    Study* s = run.Add("MMO", {{"Periodo", "4"}, {"TipoMediaMobile", "2"}}, 5);
    run.Load(bars);
    const std::vector<double> before = s->lines[0].series->y;
    run.ReplaceLast(bars.back());
    EXPECT_EQ(s->lines[0].series->y, before);
    EXPECT_EQ(s->lines[0].counter, 30);
}

TEST(Incremental, TwoInstancesComputeIndependently) {
    const std::vector<Bar> bars = test::RandomBars(50, 3);
    StudyRunner both;
    Study* a = both.Add("MMO", {{"Periodo", "5"}}, 5);
    Study* b = both.Add("MMO", {{"Periodo", "9"}}, 5);
    both.Load(bars);
    StudyRunner alone;
    Study* c = alone.Add("MMO", {{"Periodo", "9"}}, 5);
    alone.Load(bars);
    ExpectSameLines(*b, *c);
    EXPECT_EQ(a->lines[0].series->Count(), 46u);
    EXPECT_EQ(b->lines[0].series->Count(), 42u);
}

TEST(Incremental, NonFiniteValueDoesNotStick) {
    // Two absurd closes overflow the running sum; once the newest is corrected the average
    // must be what a fresh computation gives, not infinite or NaN for ever.
    std::vector<Bar> bars = test::RandomBars(20, 9);
    StudyRunner run;
    Study* s = run.Add("MMO", {{"Periodo", "3"}}, 5);
    run.Load(bars);
    bars.back().close = 1.5e308;
    run.ReplaceLast(bars.back());
    Bar next = test::RandomBars(21, 9).back();
    Bar wild = next;
    wild.close = 1.5e308;
    run.Append(wild);
    EXPECT_FALSE(std::isfinite(s->lines[0].series->y.back()));
    bars.push_back(next);
    run.ReplaceLast(next);
    EXPECT_TRUE(std::isfinite(s->lines[0].series->y.back()));
    StudyRunner fresh;
    Study* f = fresh.Add("MMO", {{"Periodo", "3"}}, 5);
    fresh.Load(bars);
    ExpectSameLines(*s, *f);
}

} // namespace
} // namespace velq
