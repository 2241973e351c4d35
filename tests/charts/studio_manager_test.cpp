// The chart's study manager over the real indicator library: names, the one-security
// rule, pane layout, placements and inputs (cycles refused), removal, recomputation from
// a chart history (full and live), titles and colours.
#include "charts/history/data_collection.h"
#include "charts/studies/studio_manager.h"
#include "plugin_fixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace velq {
namespace {

using Extent = std::pair<double, double>;

class ManagerTest : public ::testing::Test {
protected:
    ManagerTest() {
        folder_.Add(VELQ_INDICATORS_SO, "GrafDLL", "libIndicators.so");
        types_ = std::make_unique<TTypeManager>(folder_.Path(), 999);
        m_ = std::make_unique<TStudioManager>(*types_, false);
        m_->Palette = {0x0000FF, 0x00FF00, 0xFF0000};
        sec_ = m_->AddStudy("SEC");
        sec_->Code = "11_TAALN";
        sec_->Description = "TAAL NORD";
        m_->Activate(*sec_);
    }

    TStudio* Indicator(const char* code, const char* input = "SEC1_Line_1") {
        TStudio* s = m_->AddStudy(code);
        EXPECT_NE(s, nullptr) << code;
        EXPECT_TRUE(m_->LinkInput(*s, "BaseDati", input, 1)) << code;
        m_->Activate(*s);
        return s;
    }

    static Extent Pane(const TStudio* s) { return {s->PaneStart, s->PaneEnd}; }

    test::ProgramFolder folder_;
    std::unique_ptr<TTypeManager> types_;
    std::unique_ptr<TStudioManager> m_;
    TStudio* sec_ = nullptr;
};

TEST_F(ManagerTest, FreshNamesAndTheOneSecurityRule) {
    TStudio* a = m_->AddStudy("MMO");
    TStudio* b = m_->AddStudy("MMO");
    EXPECT_EQ(a->Name(), "MMO1");
    EXPECT_EQ(b->Name(), "MMO2");
    EXPECT_EQ(b->Lines[0].Key, "MMO2_Line_1");
    m_->RemoveStudy(a);
    EXPECT_EQ(m_->AddStudy("MMO")->Name(), "MMO1");
    EXPECT_EQ(m_->AddStudy("RSI", "XYZ7XYZ", true)->Name(), "RSI7RSI");
    EXPECT_EQ(m_->AddStudy("SEC"), nullptr);         // SEC2 outside advanced mode
    EXPECT_EQ(m_->AddStudy("SEC", "SEC1"), nullptr); // in use
    EXPECT_EQ(m_->AddStudy("NOPE"), nullptr);
    // A new security shows its first line only; a new indicator all of them; colours
    // follow the palette by the number of series on the chart.
    EXPECT_TRUE(sec_->Lines[0].Visible);
    EXPECT_FALSE(sec_->Lines[1].Visible);
    EXPECT_EQ(sec_->Lines[0].Color, 0x0000FFu);
    EXPECT_EQ(sec_->Lines[2].Color, 0xFF0000u);
    EXPECT_EQ(sec_->Lines[0].AllowedSources, 0x3FEu);
    TStudio* macd = m_->AddStudy("MAC");
    EXPECT_TRUE(std::all_of(macd->Lines.begin(), macd->Lines.end(),
                            [](const TStudioSeries& l) { return l.Visible; }));
    EXPECT_EQ(macd->Lines[2].AllowedSources, 0u);
}

TEST_F(ManagerTest, PanesStackFromTheTop) {
    EXPECT_EQ(Pane(sec_), Extent(0, 100));
    TStudio* macd = Indicator("MAC");
    EXPECT_EQ(Pane(sec_), Extent(0, 75));
    EXPECT_EQ(Pane(macd), Extent(75, 100));
    TStudio* rsi = Indicator("RSI");
    EXPECT_EQ(Pane(sec_), Extent(0, 50));
    EXPECT_EQ(Pane(rsi), Extent(75, 100));
    Indicator("MOM");
    TStudio* roc = Indicator("ROC");
    EXPECT_EQ(Pane(sec_), Extent(0, 20));
    EXPECT_EQ(Pane(roc), Extent(80, 100));
    // An oscillator placed on the security is drawn in its pane, without labels of its
    // own; an average (an overlay) is drawn against the security's own axis.
    TStudio* cci = Indicator("CCI");
    EXPECT_TRUE(m_->SetPlacement(*cci, "SEC1"));
    TStudio* mma = Indicator("MMO");
    EXPECT_TRUE(m_->SetPlacement(*mma, "SEC1"));
    m_->Relayout(2);
    EXPECT_EQ(Pane(cci), Pane(sec_));
    EXPECT_FALSE(cci->LabelsShown);
    EXPECT_EQ(m_->PaneOwnerOf(*mma), sec_);
    EXPECT_EQ(m_->AxisOwnerOf(*mma), sec_);
    EXPECT_EQ(m_->AxisOwnerOf(*cci), cci);
    // Dragging a pane border keeps the other ends.
    ASSERT_TRUE(m_->ResizePane(*sec_, 30));
    EXPECT_EQ(Pane(sec_), Extent(0, 30));
    EXPECT_EQ(Pane(macd), Extent(30, 40));
    EXPECT_EQ(Pane(cci), Extent(0, 30));
    EXPECT_FALSE(m_->ResizePane(*sec_, 45)); // past the next pane's end
    // Hidden studies give their space back.
    m_->SetVisible(*macd, false);
    EXPECT_EQ(m_->PaneOwners().size(), 4u);
    EXPECT_EQ(Pane(sec_), Extent(0, 25));
}

TEST_F(ManagerTest, CyclesOfPlacementsAndInputsAreRefused) {
    TStudio* a = Indicator("MMO");
    TStudio* b = Indicator("MMO", "MMO1_Line_1");
    TStudio* c = Indicator("RSI", "MMO2_Line_1");
    EXPECT_TRUE(m_->DependsOn(*c, *a));
    EXPECT_FALSE(m_->LinkInput(*a, "BaseDati", "RSI1_Line_1", 1)); // a <- b <- c <- a
    EXPECT_FALSE(m_->LinkInput(*a, "BaseDati", "MMO1_Line_1", 1)); // itself
    EXPECT_TRUE(m_->SetPlacement(*b, "MMO1"));
    EXPECT_TRUE(m_->SetPlacement(*c, "MMO2"));
    EXPECT_FALSE(m_->SetPlacement(*a, "RSI1"));
    EXPECT_FALSE(m_->SetPlacement(*a, "MMO1"));
    EXPECT_FALSE(m_->SetPlacement(*a, "NOSUCH"));
    m_->Relayout(2);
    EXPECT_EQ(m_->PaneOwnerOf(*b), a);
    // Placed on a study that has no pane of its own: c gets one.
    EXPECT_EQ(m_->PaneOwnerOf(*c), c);
}

TEST_F(ManagerTest, RemovingASecurityTakesItsIndicatorsAndFreesPlacements) {
    TStudio* macd = Indicator("MAC");
    TStudio* mma = Indicator("MMO", "MAC1_Line_1");
    TStudio* rsi = Indicator("RSI");
    ASSERT_TRUE(m_->SetPlacement(*rsi, "MAC1"));
    ASSERT_TRUE(m_->SetPlacement(*mma, "MAC1"));
    ASSERT_TRUE(m_->RemoveStudy(macd));
    EXPECT_EQ(m_->FindStudy("MAC1"), nullptr);
    EXPECT_EQ(m_->FindStudy("MMO1"), nullptr); // computed from the MACD
    ASSERT_EQ(m_->FindStudy("RSI1"), rsi);
    EXPECT_TRUE(rsi->Placement().empty());
    EXPECT_TRUE(m_->OwnsPane(*rsi));
    EXPECT_EQ(m_->StudyCount(), 2u);
    EXPECT_EQ(m_->FindSeries("MAC1_Line_1"), nullptr);
}

TEST_F(ManagerTest, ComputesFromTheChartHistoryAndFollowsLiveBars) {
    TStudio* macd = Indicator("MAC");
    TStudio* rsi = Indicator("RSI");
    TMyDataCollection col;
    col.SetPeriod(2);
    for (int i = 0; i < 300; ++i) {
        const double p = 100 + 5 * std::sin(i * 0.1) + i * 0.05;
        col.AddBar("11_TAALN", 1000, p, p, p - 1, p + 1, p, 45300 + i / 1440.0);
    }
    TMyDataSet& set = *col.FindSet("11_TAALN");
    m_->RecalcSecurity(set, kRecalcFull);
    const HostSeries& price = *sec_->Lines[0].Series;
    const HostSeries& macd_line = *macd->Lines[0].Series;
    const HostSeries& rsi_line = *rsi->Lines[0].Series;
    ASSERT_EQ(price.Count(), 300u);
    EXPECT_GT(macd_line.Count(), 200u);
    ASSERT_GT(rsi_line.Count(), 200u);
    for (double v : rsi_line.y) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 100);
    }
    const double rsi_before = rsi_line.y.back();
    const std::size_t macd_count = macd_line.Count();

    // A live trade opens a new bar far above: mode 3 extends every series by one point.
    col.Aggregating = true;
    col.AddTrade(set, true, 10, 140, 45300 + 300 / 1440.0);
    m_->RecalcSecurity(set, kRecalcLive);
    EXPECT_EQ(price.Count(), 301u);
    EXPECT_EQ(price.y.back(), 140);
    EXPECT_EQ(macd_line.Count(), macd_count + 1);
    EXPECT_GT(rsi_line.y.back(), rsi_before);
    // The same bar trades again lower: the last point is recomputed, none is added.
    col.AddTrade(set, true, 10, 120, 45300 + 300.5 / 1440.0);
    m_->RecalcSecurity(set, kRecalcLive);
    EXPECT_EQ(price.Count(), 301u);
    EXPECT_EQ(price.y.back(), 120);
    EXPECT_EQ(macd_line.Count(), macd_count + 1);
}

TEST_F(ManagerTest, TheChartHistoryIsHeldOnceAndARewriteStartsAgain) {
    TStudio* mmo = Indicator("MMO");
    TMyDataCollection col;
    col.SetPeriod(2);
    for (int i = 0; i < 60; ++i)
        col.AddBar("11_TAALN", 1000, 100 + i, 100 + i, 99 + i, 101 + i, 100 + i, 45300 + i / 1440.0);
    TMyDataSet& set = *col.FindSet("11_TAALN");
    m_->RecalcSecurity(set, kRecalcFull);
    const HostSeries& price = *sec_->Lines[0].Series;
    const HostSeries& average = *mmo->Lines[0].Series;
    ASSERT_EQ(price.Count(), 60u);
    // The drawn prices and the average's x are the data set's own columns.
    EXPECT_TRUE(price.x.SharesStoreWith(set.X));
    EXPECT_TRUE(price.y.SharesStoreWith(set.C));
    EXPECT_TRUE(average.x.SharesStoreWith(set.X));
    const std::vector<double> average_x = average.x.ToVector();

    // A live trade in the last bar shows through and is computed incrementally.
    col.Aggregating = true;
    col.AddTrade(set, true, 10, 300, 45300 + 59.5 / 1440.0);
    m_->RecalcSecurity(set, kRecalcLive);
    EXPECT_EQ(price.Count(), 60u);
    EXPECT_EQ(price.y.back(), 300);
    EXPECT_TRUE(price.y.SharesStoreWith(set.C));

    // Bars dropped and one written anew: the host takes the new history, and the series
    // computed from the old one keep their values until they are computed again.
    set.Truncate(40);
    col.AddBar("11_TAALN", 1000, 7, 7, 7, 7, 7, 45300 + 40.5 / 1440.0);
    EXPECT_EQ(average.x, average_x);
    m_->RecalcSecurity(set, kRecalcReset);
    ASSERT_EQ(price.Count(), 41u);
    EXPECT_EQ(price.y.back(), 7);
    EXPECT_EQ(price.x.back(), set.X.back());
    ASSERT_GT(average.Count(), 0u);
    EXPECT_EQ(average.x.back(), set.X.back());
}

TEST_F(ManagerTest, Titles) {
    TStudio* macd = Indicator("MAC");
    EXPECT_EQ(m_->Title(*sec_), "TAAL NORD");
    EXPECT_EQ(m_->ShortTitle(*sec_, false), "TAALN");
    EXPECT_EQ(m_->Title(*macd), "Mov.Avg. Conv/Diver (MACD) (1) TAALN");
}

TEST(StudioColours, ColourTextsAndTemplateInputs) {
    EXPECT_EQ(ColorFromText("#FF0000", 7), 0x0000FFu);
    EXPECT_EQ(ColorFromText(" $00FF80 ", 7), 0x80FF00u);
    EXPECT_EQ(ColorFromText("255", 7), 255u);
    EXPECT_EQ(ColorFromText("", 7), 7u);
    EXPECT_EQ(ColorFromText("#GG0000", 7), 7u);
    EXPECT_EQ(ColorFromText("rosso", 7), 7u);
    EXPECT_EQ(TemplateInputName("TIT1"), "SEC1_Line_1");
    EXPECT_EQ(TemplateInputName("VOL1"), "VOL1_Volume_1");
}

} // namespace
} // namespace velq
