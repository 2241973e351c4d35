#include "service/row_obj.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

TEST(TRowObj, CreationMarksAndTicks) {
    TRowObj fc("FCABC", false, "x");
    EXPECT_EQ(fc.LevelKind, 'F');
    TRowObj r("MIENI", true, "Eni");
    EXPECT_EQ(r.LevelKind, ' ');
    EXPECT_EQ(r.Code(), "MIENI");

    r.StoreBid(10.5, true); // from 0: no flash
    EXPECT_EQ(r.BidFade, 0);
    EXPECT_EQ(r.BidTrend, ' ');
    r.StoreBid(10.6, true);
    EXPECT_EQ(r.BidFade, TRowObj::kFadeSteps);
    EXPECT_EQ(r.BidTrend, '+');
    r.BidFade = 3;
    r.StoreBid(10.6, true); // equal: unchanged
    EXPECT_EQ(r.BidFade, 3);
    r.StoreAsk(5, false);
    r.StoreAsk(4, false); // colouring off
    EXPECT_EQ(r.AskFade, 0);
    r.StoreAsk(3, true);
    EXPECT_EQ(r.AskTrend, '-');
}

TEST(TRowObj, NetChangeAndPerformance) {
    TRowObj r("X", false, "");
    r.PrevClose = 10;
    EXPECT_FALSE(r.NetChangeText()); // no price yet
    r.Open = 12;
    EXPECT_EQ(*r.NetChangeText(), "+2");
    r.StoreLast(9.75, 0.5);
    EXPECT_EQ(*r.NetChangeText(), "-0.25");
    r.PrevClose = 0;
    EXPECT_FALSE(r.NetChangeText());

    r.RefWeek = 10;
    r.RefYear = 9.75;
    const auto perf = r.PerformanceTexts();
    EXPECT_EQ(perf[0], "-2.50");
    EXPECT_EQ(perf[1], "");
    EXPECT_EQ(perf[4], "+0.00");

    r.ControlPrice = 10;
    r.StoreLast(11, 0.6);
    EXPECT_DOUBLE_EQ(r.ControlChangePct, 10.0);
}

} // namespace
} // namespace velq
