#include "tables/active_set.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

using Lines = std::vector<std::string>;

struct Step {
    const char* name;
    ActiveSetInputs in;
    Lines expected;
    int count;
};

// Cycles run in order on one state, as the 2-second timer runs them.
TEST(ActiveSet, SequenceOfCycles) {
    ActiveSetInputs base;
    auto with = [&](auto&& edit) {
        ActiveSetInputs in = base;
        edit(in);
        return in;
    };
    const Step steps[] = {
        {"first cycle subscribes the visible rows",
         with([](auto& in) {
             in.visible_codes = {"1_XYZ", "1_ABC"};
         }),
         {"AS+1_ABC,1_XYZ"},
         2},
        {"nothing changed: nothing sent",
         with([](auto& in) {
             in.visible_codes = {"1_abc", "1_XYZ"};
         }),
         {},
         0},
        {"scrolling: removals then additions, newly visible in the set get no snapshot",
         with([](auto& in) {
             in.visible_codes = {"1_XYZ", "1_QRS"};
         }),
         {"AS-1_ABC,+1_QRS"},
         2},
        {"a watched code joins the set",
         with([](auto& in) {
             in.visible_codes = {"1_XYZ", "1_QRS"};
             in.watched_codes = {"2_W"};
         }),
         {"AS+2_W"},
         3},
        {"a subscribed code scrolling into view is only snapshotted",
         with([](auto& in) {
             in.visible_codes = {"1_XYZ", "1_QRS", "2_W"};
             in.watched_codes = {"2_W", "2_V"};
         }),
         {"XS+2_W", "AS+2_V"},
         4},
        {"the DDE link and the depth window on one code subscribe it once, with the book",
         with([](auto& in) {
             in.visible_codes = {"1_XYZ"};
             in.dde_items = {"Last_1_XYZ", "NoUnderscore"};
             in.emit_book_dde = true;
             in.depth_codes = {"1_XYZ"};
         }),
         {"AS-1_QRS,1_XYZ,2_V,2_W,+1_XYZ!"},
         1},
        {"minimized: visible rows and depth windows do not count",
         with([](auto& in) {
             in.views_visible = false;
             in.visible_codes = {"1_XYZ"};
             in.depth_codes = {"1_XYZ"};
             in.dde_items = {"Bid_1_XYZ"};
         }),
         {"AS-1_XYZ!,+1_XYZ"},
         1},
        {"empty candidate after a non-empty set", base, {"AS-*"}, 0},
        {"full cycle with nothing sends the reset anyway",
         with([](auto& in) {
             in.full = true;
             in.push = false;
         }),
         {"YS-*"},
         0},
        {"full cycle resends the whole set in pull mode",
         with([](auto& in) {
             in.full = true;
             in.pull_mode = true;
             in.visible_codes = {"1_B", "1_A"};
         }),
         {"XS-*,+1_A,1_B"},
         2},
        {"unsafe codes from outside never reach a line",
         with([](auto& in) {
             in.visible_codes = {"1_A", "1_B", "X,Y", "Z\r\nQUIT", ""};
         }),
         {},
         0},
    };
    ActiveSetState state;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const ActiveSetCycle cycle = BuildActiveSet(step.in, state);
        EXPECT_EQ(cycle.lines, step.expected);
        EXPECT_EQ(cycle.count, step.count);
    }
}

TEST(ActiveSet, ForcedResetMakesTheNextCycleFullOnce) {
    ActiveSetState state;
    ActiveSetInputs in;
    in.visible_codes = {"1_A"};
    BuildActiveSet(in, state);
    state.force_reset = true;
    EXPECT_EQ(BuildActiveSet(in, state).lines, (Lines{"AS-*,+1_A"}));
    EXPECT_FALSE(state.force_reset);
    EXPECT_TRUE(BuildActiveSet(in, state).lines.empty());
}

TEST(ActiveSet, RejectedCodesAreReported) {
    ActiveSetState state;
    ActiveSetInputs in;
    in.visible_codes = {"1_A", "bad code"};
    const ActiveSetCycle cycle = BuildActiveSet(in, state);
    EXPECT_EQ(cycle.rejected, (Lines{"bad code"}));
    EXPECT_EQ(SnapshotLine({"1_A", "x|y", "1_B"}), "XS+1_A,1_B");
    EXPECT_EQ(SnapshotLine({}), "");
}

} // namespace
} // namespace velq
