// The study host: the count rule that picks CalcMany / Calc / LastReCalc, the modes, the
// last-value snapshot and handle lifetime, observed through the probe plug-in's reports.
#include "charts/model/hit_test.h"
#include "charts/studies/study_host.h"
#include "plugin_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velq {
namespace {

using test::ProgramFolder;
using Calls = std::vector<std::string>;

// Builds n bars at times 45000 + i, with open, close and the last field equal to start + i. High
// is one above, low one below, and volume is 100. With the default start, five bars end at 14, the
// "now=14" of the count test.
SecurityData Bars(int n, double start = 10) {
    SecurityData d;
    for (int i = 0; i < n; ++i)
        d.Append(
            Bar{45000.0 + i, start + i, start + i + 1, start + i - 1, start + i, 100, start + i});
    return d;
}

class HostTest : public ::testing::Test {
protected:
    HostTest() {
        folder_.Add(VELQ_INDICATORS_SO, "GrafDLL", "libIndicators.so");
        folder_.Add(VELQ_PROBE_GOOD, "GrafDLL", "probe.so");
        // The interactive probe sits in its own "GrafDLLInt" folder beside the ordinary plug-ins.
        folder_.Add(VELQ_PROBE_INTERACTIVE, "GrafDLLInt", "tools.so");
        types_ = std::make_unique<TTypeManager>(folder_.Path(), 999);
        host_ = std::make_unique<StudyHost>(*types_);
        sec_ = host_->AddStudy("SEC");
    }

    // EXPECT_TRUE is used rather than ASSERT_TRUE because this helper returns a value. The probe
    // is linked to the security's line series.
    HostedStudy* Probe(const char* code) {
        HostedStudy* s = host_->AddStudy(code);
        EXPECT_TRUE(host_->LinkInput(*s, "BaseDati", "SEC1_Line_1", 1));
        return s;
    }

    // The probe's reports since the previous call, without the study-name prefix.
    Calls Run(HostedStudy& study, int mode) {
        // Clearing first leaves only the reports of this one Recalc. Each report is "NAME: text",
        // and everything up to the first ": " is dropped.
        host_->ClearDiagnostics();
        host_->Recalc(study, mode);
        Calls calls;
        for (const std::string& m : host_->Messages())
            calls.push_back(m.substr(m.find(": ") + 2));
        return calls;
    }

    ProgramFolder folder_;
    std::unique_ptr<TTypeManager> types_;
    std::unique_ptr<StudyHost> host_;
    HostedStudy* sec_ = nullptr;
};

// The host compares the input's count with the line's counter. If they are equal and non-zero, it
// calls LastReCalc. One more point means Calc, and more than one, or a full or reset pass, means
// CalcMany. Fewer points run nothing, but the counter still follows. For example, 5 → 6 gives
// "Calc n=6" and 6 → 8 gives "CalcMany n=8".
TEST_F(HostTest, CountRuleAndModes) {
    HostedStudy* p = Probe("PRB");
    host_->SetData(*sec_, Bars(5));
    struct Step {
        const char* what;
        int bars_to_add; // -k: replace the history with k bars
        int mode;
        Calls expected;
        int counter;
    };
    const Step steps[] = {
        {"full pass over 5",
         0,
         kRecalcFull,
         {"Init full", "Reset", "CheckReset", "CalcMany n=5"},
         5},
        {"unchanged, not empty", 0, kRecalcLive, {"LastReCalc now=14 old=14"}, 5},
        {"one point added", 1, kRecalcLive, {"Calc n=6"}, 6},
        {"two points added", 2, kRecalcLive, {"CalcMany n=8"}, 8},
        {"reload: Init, then incremental",
         0,
         kRecalcReload,
         {"Init", "LastReCalc now=17 old=17"},
         8},
        {"reset without Init", 0, kRecalcReset, {"Reset", "CheckReset", "CalcMany n=8"}, 8},
        {"input shorter: nothing, counter follows", -3, kRecalcLive, {}, 3},
        {"then unchanged", 0, kRecalcLive, {"LastReCalc now=12 old=12"}, 3},
        {"input emptied", -100, kRecalcLive, {}, 0},
        {"unchanged and empty: nothing", 0, kRecalcLive, {}, 0},
        {"one point into an empty input", -1, kRecalcLive, {"Calc n=1"}, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.bars_to_add > 0) {
            SecurityData& d = *host_->Data(*sec_);
            for (int k = 0; k < s.bars_to_add; ++k) {
                // v = 10 + count continues the 10 + i sequence of Bars. After eight bars the last
                // value is 17, the "now=17" of the reload step.
                const double v = 10.0 + static_cast<double>(d.Count());
                d.Append(Bar{45000.0 + static_cast<double>(d.Count()), v, v, v, v, 1, v});
            }
            // The security is recalculated after each change to its data and before the probe is
            // run.
            host_->Recalc(*sec_, kRecalcLive);
        } else if (s.bars_to_add < 0) {
            // -100 stands for an empty history, since 0 already means "leave the data as it is".
            host_->SetData(*sec_, Bars(s.bars_to_add == -100 ? 0 : -s.bars_to_add));
            host_->Recalc(*sec_, kRecalcLive);
        }
        EXPECT_EQ(Run(*p, s.mode), s.expected);
        // The counter is checked after every step, including steps where nothing was called.
        EXPECT_EQ(p->lines[0].counter, s.counter);
    }
}

TEST_F(HostTest, MissingEntryPointMeansNothingRuns) {
    HostedStudy* p = Probe("PRN"); // no CalcMany
    host_->SetData(*sec_, Bars(5));
    // PRN has no CalcMany, so the full pass stops after CheckReset, yet its counter still moves to
    // 5. One new bar then calls Calc with n=6.
    EXPECT_EQ(Run(*p, kRecalcFull), (Calls{"Init full", "Reset", "CheckReset"}));
    EXPECT_EQ(p->lines[0].counter, 5);
    host_->Data(*sec_)->Append(Bar{46000, 1, 1, 1, 1, 1, 1});
    host_->Recalc(*sec_, kRecalcLive);
    EXPECT_EQ(Run(*p, kRecalcLive), (Calls{"Calc n=6"}));
}

TEST_F(HostTest, RefusedParametersComputeNothingUntilAccepted) {
    HostedStudy* p = Probe("PRB");
    host_->SetData(*sec_, Bars(5));
    ASSERT_TRUE(host_->SetParam(*p, "Ok", "0"));
    // With "Ok" at 0 the parameters are refused. The full pass calls no computing entry and a live
    // pass calls nothing. Once "Ok" is back at 1, a reset computes all six bars.
    EXPECT_EQ(Run(*p, kRecalcFull), (Calls{"Init full", "Reset", "CheckReset"}));
    host_->Data(*sec_)->Append(Bar{46000, 1, 1, 1, 1, 1, 1});
    host_->Recalc(*sec_, kRecalcLive);
    EXPECT_EQ(Run(*p, kRecalcLive), Calls{});
    ASSERT_TRUE(host_->SetParam(*p, "Ok", "1"));
    EXPECT_EQ(Run(*p, kRecalcReset), (Calls{"Reset", "CheckReset", "CalcMany n=6"}));
}

TEST_F(HostTest, SnapshotGivesTheLastValuesOfThePreviousPass) {
    HostedStudy* p = Probe("PRB");
    host_->SetData(*sec_, Bars(3));
    Run(*p, kRecalcFull);
    // A live tick moves the last bar's average price from 12 to 12.5, then nothing moves.
    host_->Data(*sec_)->ReplaceLast(Bar{45002, 12, 13, 11, 12.5, 100, 12.5});
    host_->Recalc(*sec_, kRecalcLive);
    EXPECT_EQ(Run(*p, kRecalcLive), Calls{"LastReCalc now=12.5 old=12"});
    EXPECT_EQ(Run(*p, kRecalcLive), Calls{"LastReCalc now=12.5 old=12.5"});
}

TEST_F(HostTest, InteractiveStudiesGetTheirOwnReset) {
    HostedStudy* d = host_->AddStudy("IRB");
    ASSERT_NE(d, nullptr);
    // The interactive study gets ResetInteractive instead of Reset: recompute=0 on the full pass
    // and 1 on a live pass.
    EXPECT_EQ(Run(*d, kRecalcFull), (Calls{"Init full", "ResetInteractive date=1 recompute=0"}));
    EXPECT_EQ(Run(*d, kRecalcLive), (Calls{"ResetInteractive date=1 recompute=1"}));
}

// q reads p's output, so removing p also removes q. The user is finalized first (PRB2, then PRB1),
// both handles go stale, and p's series disappears.
TEST_F(HostTest, RemovingAStudyRemovesItsUsersAndStalesTheirHandles) {
    HostedStudy* p = Probe("PRB");
    HostedStudy* q = host_->AddStudy("PRB");
    ASSERT_TRUE(host_->LinkInput(*q, "BaseDati", "PRB1_Line_1", 1));
    const VelqStudyHandle hp = host_->HandleOf(*p);
    const VelqStudyHandle hq = host_->HandleOf(*q);
    host_->ClearDiagnostics();
    ASSERT_TRUE(host_->RemoveStudy(p));
    EXPECT_EQ(host_->FromHandle(hp), nullptr);
    EXPECT_EQ(host_->FromHandle(hq), nullptr);
    EXPECT_EQ(host_->Messages(), (Calls{"PRB2: Finalize", "PRB1: Finalize"}));
    EXPECT_EQ(host_->FindSeries("PRB1_Line_1"), nullptr);
    // The freed index is reused under a new generation: the old handle stays invalid.
    HostedStudy* again = host_->AddStudy("PRB");
    EXPECT_EQ(again->name, "PRB1");
    EXPECT_NE(host_->HandleOf(*again), hp);
    EXPECT_EQ(host_->FromHandle(hp), nullptr);
    const TStudioCallbacks* t = host_->Table();
    EXPECT_EQ(t->GetSeriesDataCount.fn(t->GetSeriesDataCount.context, hp, 1), -1);
    EXPECT_EQ(host_->LastError(), "GetSeriesDataCount: invalid handle");
}

TEST_F(HostTest, FreshNamesAndSeriesNames) {
    HostedStudy* m1 = host_->AddStudy("MMO");
    HostedStudy* m2 = host_->AddStudy("MMO");
    // Names take the study code plus a number counted per code. The freed MMO1 is given out again
    // after removal.
    EXPECT_EQ(m1->name, "MMO1");
    EXPECT_EQ(m2->name, "MMO2");
    // A security study provides Line_1, Candle_1, Area_1, PointFigure_1 and the reference line
    // Line_2.
    EXPECT_NE(host_->FindSeries("SEC1_Line_1"), nullptr);
    EXPECT_NE(host_->FindSeries("SEC1_Candle_1"), nullptr);
    EXPECT_NE(host_->FindSeries("SEC1_Area_1"), nullptr);
    EXPECT_NE(host_->FindSeries("SEC1_PointFigure_1"), nullptr);
    EXPECT_NE(host_->FindSeries("SEC1_Line_2"), nullptr); // the reference line
    // An unknown study code yields no study.
    EXPECT_EQ(host_->AddStudy("NOPE"), nullptr);
    host_->RemoveStudy(m1);
    EXPECT_EQ(host_->AddStudy("MMO")->name, "MMO1");
}

// -1 means "no hit" and never wins. The smallest distance wins, and ties go to the first index.
// Zero counts as a hit and NaN is passed over. With no real hit the answer is -1, so {-1, 7, 3}
// gives 2 and {5, -1, 5} gives 0.
TEST(HitTest, DistanceMinusOneNeverWinsThePick) {
    struct Case {
        std::vector<double> distances;
        int expected;
    };
    const Case cases[] = {
        {{}, -1},        {{-1}, -1},   {{-1, 7, 3}, 2},
        {{5, -1, 5}, 0}, {{0, -1}, 0}, {{std::nan(""), 4}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PickNearestDrawing(c.distances), c.expected);
}

} // namespace
} // namespace velq
