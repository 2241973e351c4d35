/*
 * Checks the pure rules behind cell highlighting. They cover how a price move or a last mark sets
 * a direction and a 36-step fade counter, and how the fade runs down. They also cover how colour
 * ramps follow from a background and a mode, the colour conversions, and the width of a histogram
 * bar.
 */
#include "tables/tick_rules.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

// Each row holds the state before, the stored price, the new price, the mode and the expected
// state. A stored price of 0 counts as no known price, so nothing flashes.
TEST(TickRules, AskAndBidFlashOnlyWhenMovingFromAKnownPrice) {
    struct Case {
        const char* name;
        TickState before;
        double stored, value;
        int mode;
        TickState expected;
    };
    const Case cases[] = {
        {"first price never flashes", {' ', 0}, 0, 10.5, 1, {' ', 0}},
        {"up", {' ', 0}, 10.5, 10.6, 1, {'+', 36}},
        {"down restarts a running fade", {'+', 12}, 10.5, 10.4, 2, {'-', 36}},
        {"equal changes nothing", {'-', 3}, 10.5, 10.5, 1, {'-', 3}},
        {"highlighting off", {'-', 3}, 10.5, 11, 0, {'-', 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TickState tick = c.before;
        double stored = c.stored;
        ApplyPriceTick(tick, stored, c.value, c.mode);
        EXPECT_EQ(tick, c.expected);
        EXPECT_EQ(stored, c.value) << "the new price is stored in every case";
    }
}

TEST(TickRules, LastMarkAndFade) {
    TickState tick;
    ApplyLastMark(tick, '+', 1);
    EXPECT_EQ(tick, (TickState{'+', 36}));
    ApplyLastMark(tick, '=', 1);
    EXPECT_EQ(tick, (TickState{'=', 36})) << "'=' keeps the counter";
    ApplyLastMark(tick, '-', 0);
    EXPECT_EQ(tick, (TickState{'=', 36})) << "mode 0 sets nothing";
    // FadeStep returns true while it still decrements, so the loop counts exactly the steps from a
    // full counter down to zero.
    int steps = 0;
    while (FadeStep(tick))
        ++steps;
    EXPECT_EQ(steps, 36);
    EXPECT_EQ(tick, (TickState{'=', 0})) << "the direction outlives the fade";
}

TEST(TickRules, RampsRunFromBackgroundToBase) {
    // In mode 1 the ramp fades step by step, from the background at index 0 to the base colour at
    // 36. In mode 2 it jumps to the base colour already at index 1.
    const ColourRamps fading = BuildColourRamps(0xFFFFFF, 1);
    EXPECT_EQ(fading.up[0], 0xFFFFFFu);
    EXPECT_EQ(fading.up[36], 0x30D030u);
    EXPECT_EQ(fading.down[36], 0xFF6060u);
    // Step 18 on white: 18 * (48 - 255) / 36 + 255 = 151.5 -> truncated toward zero = 152.
    EXPECT_EQ(fading.up[18] >> 16, 152u);
    const ColourRamps steady = BuildColourRamps(0x000000, 2);
    EXPECT_EQ(steady.up[0], 0x000000u);
    EXPECT_EQ(steady.up[1], 0x30D030u);
    EXPECT_EQ(steady.down[20], 0xFF6060u);

    // 0x00BBGGRR on the wire and in files.
    EXPECT_EQ(RgbFromWindowsColour(0x0000FF), 0xFF0000u);
    EXPECT_EQ(WindowsColourFromRgb(0x123456), 0x563412);
    EXPECT_EQ(RgbFromWindowsColour(-2147483643), 0xFFFFFFu);

    // A cell takes a ramp colour only for '+' or '-' with a running counter. A zero counter, or
    // the '=' mark, gives the background.
    EXPECT_EQ(TickCellColour(fading, {'-', 36}), fading.down[36]);
    EXPECT_EQ(TickCellColour(fading, {'+', 0}), fading.background);
    EXPECT_EQ(TickCellColour(fading, {'=', 30}), fading.background);
}

TEST(TickRules, HistogramBarWidth) {
    struct Case {
        double value;
        int max, width, expected;
    };
    // Traced: 1.5 out of a max of 3 gives half the bar, 50. At -4.5 the magnitude exceeds the max,
    // so the bar is capped at the full 100 for width 99. A zero max or a zero width gives 0.
    const Case cases[] = {
        {-4.5, 3, 99, 100}, // capped: a full bar
        {1.5, 3, 99, 50},   {0, 3, 99, 0}, {0.00001, 3, 99, 0}, {2, 0, 99, 0}, {1, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(HistogramBarWidth(c.value, c.max, c.width), c.expected);
    }
}

} // namespace
} // namespace velq
