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

// The oscillators, range and volume-flow studies: every one replaces its last point
// exactly (extremes a tick had widened are looked for again; the ADX sum, the volume
// indexes and the trade volume direction start again from their values before the point).
std::vector<StudyCase> FamilyStudies() {
    std::vector<StudyCase> cases;
    for (const char* kind : {"0", "1", "2", "3"})
        cases.push_back({"STO %D kind",
                         "STO",
                         {{"Periodo", "4"},
                          {"Lentezza", "3"},
                          {"PeriodoSegnale", "3"},
                          {"TipoMediaMobile", kind}},
                         -1,
                         9});
    cases.push_back({"STO no slowing", "STO", {{"Periodo", "3"}, {"Lentezza", "1"}}, -1, 5});
    cases.push_back({"RSI", "RSI", {{"Periodo", "5"}}, 5, 5});
    cases.push_back({"RSI period 2, typical", "RSI", {{"Periodo", "2"}}, 6, 2});
    cases.push_back({"WR", "WR", {{"Periodo", "5"}}, -1, 5});
    cases.push_back({"CCI", "CCI", {{"Periodo", "5"}}, -1, 5});
    cases.push_back({"MOM", "MOM", {{"Periodo", "4"}}, 5, 5});
    cases.push_back({"ROC points", "ROC", {{"Periodo", "4"}}, 5, 5});
    cases.push_back({"ROC percent", "ROC", {{"Periodo", "4"}, {"Metodo", "1"}}, 8, 5});
    cases.push_back({"VOC", "VOC", {{"Periodo", "3"}, {"Metodo", "1"}}, -1, 4});
    cases.push_back({"PER", "PER", {}, 5, 1});
    cases.push_back({"CLV", "CLV", {}, -1, 1});
    cases.push_back({"ADX", "ADX", {{"Periodo", "4"}}, -1, 9});
    cases.push_back({"ATR", "ATR", {{"Periodo", "4"}}, -1, 4});
    cases.push_back({"ATR period 1", "ATR", {{"Periodo", "1"}}, -1, 1});
    cases.push_back({"VHF", "VHF", {{"Periodo", "4"}}, 5, 5});
    cases.push_back({"CK", "CK", {{"Periodo", "3"}, {"RateOfChange", "2"}}, -1, 5});
    cases.push_back({"MI", "MI", {{"Periodo", "3"}}, -1, 19});
    cases.push_back({"OBV", "OBV", {}, 5, 2});
    cases.push_back({"A_D", "A_D", {}, -1, 1});
    cases.push_back({"WAD", "WAD", {}, -1, 2});
    cases.push_back({"PVT", "PVT", {}, 5, 2});
    cases.push_back({"PVI", "PVI", {}, 5, 1});
    cases.push_back({"NVI", "NVI", {}, 5, 1});
    cases.push_back({"MFI", "MFI", {{"Periodo", "4"}}, -1, 5});
    cases.push_back({"TVI", "TVI", {{"MTV", "0.5"}}, 5, 2});
    return cases;
}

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
    for (const StudyCase& c : FamilyStudies())
        cases.push_back(c);
    return cases;
}

// Every point of every line, x and y.
void ExpectSameLines(const HostedStudy& a, const HostedStudy& b) {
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
            HostedStudy* a = live.Add(study.code, study.params, study.source);
            live.Load(data);
            const std::size_t written = a->lines[0].series->Count();
            // Two ticks on the last bar: up, then down below where it started.
            data.back() = Moved(data.back(), 1.013);
            live.ReplaceLast(data.back());
            data.back() = Moved(data.back(), 0.97);
            live.ReplaceLast(data.back());
            EXPECT_EQ(a->lines[0].series->Count(), written); // replaced, not appended
            StudyRunner fresh;
            HostedStudy* b = fresh.Add(study.code, study.params, study.source);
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
            HostedStudy* c = fresh2.Add(study.code, study.params, study.source);
            fresh2.Load(data);
            ExpectSameLines(*a, *c);
        }
    }
}

TEST(Incremental, ThousandTicksOnTheLastBarLeaveNoDrift) {
    // A live bar may change a thousand times before the next one opens: each change takes
    // the previous one out, so the lines must stay what a fresh computation gives.
    const std::vector<Bar> bars = test::RandomBars(60, 21);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> factor(0.97, 1.03);
    for (const StudyCase& study : FamilyStudies()) {
        SCOPED_TRACE(study.name);
        std::vector<Bar> data(bars.begin(), bars.begin() + 50);
        StudyRunner live;
        HostedStudy* a = live.Add(study.code, study.params, study.source);
        live.Load(data);
        const Bar last = data.back();
        for (int k = 0; k < 1000; ++k) {
            data.back() = Moved(last, factor(rng));
            live.ReplaceLast(data.back());
        }
        for (int k = 50; k < 60; ++k) {
            data.push_back(bars[static_cast<std::size_t>(k)]);
            live.Append(data.back());
        }
        StudyRunner fresh;
        HostedStudy* b = fresh.Add(study.code, study.params, study.source);
        fresh.Load(data);
        ExpectSameLines(*a, *b);
    }
}

TEST(Incremental, AbsurdTicksLeaveNoTraceInTheFamilies) {
    // Overflowing highs, closes and volumes on two live bars, each corrected while live: every sum
    // must be what a fresh computation over the corrected data gives, finite.
    const std::vector<Bar> bars = test::RandomBars(41, 9);
    for (const StudyCase& study : FamilyStudies()) {
        SCOPED_TRACE(study.name);
        std::vector<Bar> data(bars.begin(), bars.begin() + 39);
        StudyRunner run;
        HostedStudy* s = run.Add(study.code, study.params, study.source);
        run.Load(data);
        Bar wild = data.back();
        wild.close = wild.high = wild.average = 1.5e308;
        wild.volume = 1.7e308;
        run.ReplaceLast(wild);
        run.ReplaceLast(data.back()); // corrected before the next bar opens
        Bar wild2 = bars[39];
        wild2.close = wild2.high = wild2.average = 1.6e308;
        wild2.volume = 1.7e308;
        run.Append(wild2);
        data.push_back(bars[39]);
        run.ReplaceLast(bars[39]);
        data.push_back(bars[40]);
        run.Append(bars[40]);
        StudyRunner fresh;
        HostedStudy* f = fresh.Add(study.code, study.params, study.source);
        fresh.Load(data);
        ExpectSameLines(*s, *f);
    }
}

TEST(Incremental, UnchangedTickLeavesTheOutputAlone) {
    const std::vector<Bar> bars = test::RandomBars(30, 5);
    StudyRunner run;
    HostedStudy* s = run.Add("MMO", {{"Periodo", "4"}, {"TipoMediaMobile", "2"}}, 5);
    run.Load(bars);
    const std::vector<double> before = s->lines[0].series->y.ToVector();
    run.ReplaceLast(bars.back());
    EXPECT_EQ(s->lines[0].series->y, before);
    EXPECT_EQ(s->lines[0].counter, 30);
}

TEST(Incremental, TwoInstancesComputeIndependently) {
    const std::vector<Bar> bars = test::RandomBars(50, 3);
    StudyRunner both;
    HostedStudy* a = both.Add("MMO", {{"Periodo", "5"}}, 5);
    HostedStudy* b = both.Add("MMO", {{"Periodo", "9"}}, 5);
    both.Load(bars);
    StudyRunner alone;
    HostedStudy* c = alone.Add("MMO", {{"Periodo", "9"}}, 5);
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
    HostedStudy* s = run.Add("MMO", {{"Periodo", "3"}}, 5);
    run.Load(bars);
    bars.back().close = 1.5e308;
    run.ReplaceLast(bars.back());
    Bar next = test::RandomBars(21, 9).back();
    Bar wild = next;
    wild.close = 1.5e308;
    const std::size_t shown = s->lines[0].series->Count();
    run.Append(wild);
    // The overflowed average is not put on the line (the host would refuse it).
    EXPECT_EQ(s->lines[0].series->Count(), shown);
    EXPECT_TRUE(std::isfinite(s->lines[0].series->y.back()));
    bars.push_back(next);
    run.ReplaceLast(next);
    EXPECT_TRUE(std::isfinite(s->lines[0].series->y.back()));
    StudyRunner fresh;
    HostedStudy* f = fresh.Add("MMO", {{"Periodo", "3"}}, 5);
    fresh.Load(bars);
    ExpectSameLines(*s, *f);
}

TEST(Incremental, LongHistoriesAcrossWriteWindows) {
    // Lines are written in windows of a few thousand points: a history of 20,000 bars
    // computed at once, and the same computed in two passes split elsewhere, must agree,
    // and the simple average must be the plain mean of its window everywhere.
    const std::vector<Bar> bars = test::RandomBars(20000, 5);
    const std::vector<std::pair<std::string, Params>> studies = {
        {"MMO", {{"Periodo", "20"}}},
        {"MMO", {{"Periodo", "20"}, {"TipoMediaMobile", "1"}}},
        {"MMO", {{"Periodo", "20"}, {"TipoMediaMobile", "3"}}},
        {"MOM", {{"Periodo", "12"}}},
        {"ROC", {{"Periodo", "12"}, {"Metodo", "1"}}},
        {"RSI", {{"Periodo", "14"}}},
        {"BOL", {{"Periodo", "20"}}},
        {"MAC", {}},
        {"MAC", {{"PeriodoSegnale", "9"}, {"TipoMediaMobile", "2"}}},
        {"DPO", {{"Periodo", "20"}}},
        {"TRI", {{"Periodo", "12"}}},
        {"ATR", {{"Periodo", "14"}}},
        {"CK", {{"Periodo", "10"}, {"RateOfChange", "10"}}},
        {"MI", {{"Periodo", "25"}}},
        {"V_O", {{"Periodo", "5"}, {"Periodo2", "20"}, {"Metodo", "1"}}},
        {"P_O", {{"Periodo", "12"}, {"Periodo2", "26"}, {"TipoMediaMobile", "3"}}},
    };
    for (const auto& [code, params] : studies) {
        std::string label = code;
        for (const auto& [name, value] : params)
            label += " " + name + "=" + value;
        SCOPED_TRACE(label);
        StudyRunner whole;
        HostedStudy* a = whole.Add(code, params);
        whole.Load(bars);
        StudyRunner split;
        HostedStudy* b = split.Add(code, params);
        split.Load(std::vector<Bar>(bars.begin(), bars.begin() + 12345));
        for (std::size_t i = 12345; i < bars.size(); ++i) {
            split.Host().Data(split.Price())->Append(bars[i]);
            split.Host().Data(*split.Host().FindStudy("VOL1"))->Append(bars[i]);
        }
        split.Live();
        EXPECT_TRUE(whole.Host().Messages().empty());
        ExpectSameLines(*a, *b);
    }
    StudyRunner run;
    HostedStudy* sma = run.Add("MMO", {{"Periodo", "20"}});
    run.Load(bars);
    const HostSeries& line = *sma->lines[0].series;
    ASSERT_EQ(line.Count(), bars.size() - 19);
    for (std::size_t k = 0; k < line.Count(); k += 997) {
        double sum = 0;
        for (std::size_t j = k; j < k + 20; ++j)
            sum += bars[j].average;
        EXPECT_TRUE(test::Near(line.y[k], sum / 20)) << k;
        EXPECT_EQ(line.x[k], bars[k + 19].time);
    }
}

TEST(Incremental, OlderHostsGetTheSameLines) {
    // A host of an earlier contract has no line windows (version 2 and 3) or no windows at
    // all (version 1): the batch forms then write through their own arrays, which must
    // give the same points, x included, as the windows of the current host.
    const std::vector<Bar> bars = test::RandomBars(20000, 8);
    const std::vector<std::pair<std::string, Params>> studies = {
        {"MAC", {}},
        {"MAC", {{"TipoMediaMobile", "0"}}},
        {"DPO", {{"Periodo", "20"}}},
        {"DPO", {{"Periodo", "7"}}},
        {"TRI", {{"Periodo", "12"}}},
        {"ATR", {{"Periodo", "14"}}},
        {"CK", {{"Periodo", "10"}, {"RateOfChange", "3"}}},
        {"MI", {{"Periodo", "25"}}},
        {"V_O", {{"Periodo", "5"}, {"Periodo2", "20"}, {"TipoMediaMobile", "2"}}},
    };
    for (const auto& [code, params] : studies) {
        StudyRunner current;
        HostedStudy* a = current.Add(code, params);
        current.Load(bars);
        for (const std::uint32_t slots : {VELQ_CALLBACK_SLOTS_V3, VELQ_CALLBACK_SLOTS_V1}) {
            std::string label = code + " with " + std::to_string(slots) + " slots";
            for (const auto& [name, value] : params)
                label += " " + name + "=" + value;
            SCOPED_TRACE(label);
            StudyRunner older;
            // The same host, announcing fewer slots to the plug-ins.
            const_cast<TStudioCallbacks*>(older.Host().Table())->SlotCount = slots;
            HostedStudy* b = older.Add(code, params);
            older.Load(bars);
            EXPECT_TRUE(older.Host().Messages().empty());
            ExpectSameLines(*a, *b);
        }
    }
}

} // namespace
} // namespace velq
