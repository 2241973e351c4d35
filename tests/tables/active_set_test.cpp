/*
 * Tests BuildActiveSet. It turns one cycle's inputs and a lasting ActiveSetState into service
 * command lines. The inputs are the visible rows, watched codes, DDE items, depth windows and mode
 * flags. Cycles use "AS" for changes and for full cycles with push, "YS" for full cycles without
 * push, and "XS" for full cycles in pull mode and for snapshots. The state keeps the subscribed
 * set and the force_reset flag between calls, so the calls in one test build on each other in
 * order. The tests also cover rejected codes, SnapshotLines, and splitting long commands into
 * lines of at most kMaxCodeLine.
 */
#include "tables/active_set.h"
#include "tables/code_lines.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace velq {
namespace {

using Lines = std::vector<std::string>;

// One cycle of the sequence: the inputs for that call, the lines it must produce and the count it
// must report.
struct Step {
    const char* name;
    ActiveSetInputs in;
    Lines expected;
    int count;
};

// Cycles run in order on one state, as the 2-second timer runs them.
TEST(ActiveSet, SequenceOfCycles) {
    ActiveSetInputs base;
    // Each step starts from default inputs, so any input a step leaves out is back at its default
    // and can drop codes from the set. The DDE step shows this: the watched codes are removed
    // there.
    auto with = [&](auto&& edit) {
        ActiveSetInputs in = base;
        edit(in);
        return in;
    };
    const Step steps[] = {
        {"first cycle subscribes the visible rows",
         with([](auto& in) {
             // The set is sent sorted, so 1_ABC comes first on the line although 1_XYZ was listed
             // first.
             in.visible_codes = {"1_XYZ", "1_ABC"};
         }),
         {"AS+1_ABC,1_XYZ"},
         2},
        {"nothing changed: nothing sent",
         with([](auto& in) {
             // Codes compare without case: 1_abc matches the subscribed 1_ABC, so nothing is sent.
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
             // The count is the size of the whole set, 3 here, not the number of codes on the
             // line.
             in.watched_codes = {"2_W"};
         }),
         {"AS+2_W"},
         3},
        {"a subscribed code scrolling into view is only snapshotted",
         with([](auto& in) {
             // 2_W was already subscribed through the watch list, so coming into view earns it
             // only an XS snapshot line, sent before the AS line for the new 2_V.
             in.visible_codes = {"1_XYZ", "1_QRS", "2_W"};
             in.watched_codes = {"2_W", "2_V"};
         }),
         {"XS+2_W", "AS+2_V"},
         4},
        {"the DDE link and the depth window on one code subscribe it once, with the book",
         with([](auto& in) {
             // Neither watched code is carried over, so 2_V and 2_W leave the set. 1_XYZ is
             // removed and added again with a trailing ! because a depth window now wants its
             // book, which leaves a count of 1.
             in.visible_codes = {"1_XYZ"};
             // Last_1_XYZ stands for 1_XYZ, while an item with no underscore adds no code.
             in.dde_items = {"Last_1_XYZ", "NoUnderscore"};
             in.emit_book_dde = true;
             in.depth_codes = {"1_XYZ"};
         }),
         {"AS-1_QRS,1_XYZ,2_V,2_W,+1_XYZ!"},
         1},
        {"minimized: visible rows and depth windows do not count",
         with([](auto& in) {
             // With the views hidden only the DDE item keeps 1_XYZ, and without emit_book_dde it
             // is wanted without the book: the ! form is removed and the plain one added.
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
             // A full cycle without push uses YS and opens with the -* reset even when there is
             // nothing to add.
             in.push = false;
         }),
         {"YS-*"},
         0},
        {"full cycle resends the whole set in pull mode",
         with([](auto& in) {
             in.full = true;
             // In pull mode a full cycle uses the XS verb.
             in.pull_mode = true;
             in.visible_codes = {"1_B", "1_A"};
         }),
         {"XS-*,+1_A,1_B"},
         2},
        {"unsafe codes from outside never reach a line",
         with([](auto& in) {
             // Codes holding the separator, a line break or nothing are dropped. 1_A and 1_B are
             // already subscribed, so no line is sent, and a cycle that sends nothing reports a
             // count of 0, as in the unchanged step.
             in.visible_codes = {"1_A", "1_B", "X,Y", "Z\r\nQUIT", ""};
         }),
         {},
         0},
    };
    // One state runs through all steps, so each expectation depends on every step before it.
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
    // The flag makes the next cycle resend the whole set behind -*. It is then cleared, and the
    // following cycle, with nothing changed, sends nothing.
    state.force_reset = true;
    EXPECT_EQ(BuildActiveSet(in, state).lines, (Lines{"AS-*,+1_A"}));
    EXPECT_FALSE(state.force_reset);
    EXPECT_TRUE(BuildActiveSet(in, state).lines.empty());
}

TEST(ActiveSet, RejectedCodesAreReported) {
    ActiveSetState state;
    ActiveSetInputs in;
    // The code with a space is not sent but listed in cycle.rejected.
    in.visible_codes = {"1_A", "bad code"};
    const ActiveSetCycle cycle = BuildActiveSet(in, state);
    EXPECT_EQ(cycle.rejected, (Lines{"bad code"}));
    // SnapshotLines drops unsafe codes too, and an empty list gives no line at all.
    EXPECT_EQ(SnapshotLines({"1_A", "x|y", "1_B"}), (Lines{"XS+1_A,1_B"}));
    EXPECT_TRUE(SnapshotLines({}).empty());
}

// Numbering from 100000 gives every code the same width, so byte order equals generation order and
// the sorted set lines up with the expected list.
Lines Codes(int count, const char* prefix = "1_C") {
    Lines codes;
    for (int i = 0; i < count; ++i)
        codes.push_back(prefix + std::to_string(100000 + i));
    return codes;
}

// Every line of a long command stays within the service's limit and reads on its own: the
// verb first, each group's sign repeated where it continues; together they carry every code
// once, in order.
TEST(ActiveSet, LongCommandsAreSplitIntoLinesThatStandAlone) {
    struct Case {
        const char* name;
        int before, after; // codes subscribed before, codes wanted now (disjoint)
        bool full, push;
        const char* verb;
    };
    const Case cases[] = {
        {"a full cycle of 5,000 codes without push", 0, 5000, true, false, "YS"},
        {"a full cycle with push", 0, 2000, true, true, "AS"},
        {"5,000 removals and 5,000 additions", 5000, 5000, false, true, "AS"},
        {"a short command stays one line", 0, 3, false, true, "AS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActiveSetState state;
        // The different prefixes keep the removed codes apart from the added ones.
        state.active_set = Codes(c.before, "2_R");
        ActiveSetInputs in;
        in.full = c.full;
        in.push = c.push;
        in.watched_codes = Codes(c.after);
        const ActiveSetCycle cycle = BuildActiveSet(in, state);
        ASSERT_FALSE(cycle.lines.empty());
        std::string joined; // the lines' contents glued back into one command
        for (const std::string& line : cycle.lines) {
            EXPECT_LE(line.size(), kMaxCodeLine);
            if (line.rfind("XS+", 0) == 0 && std::string(c.verb) == "YS")
                continue; // the snapshot of codes a "YS" cycle subscribes anew
            ASSERT_EQ(line.rfind(c.verb, 0), 0u) << line.substr(0, 20);
            // Byte 2 follows the two-letter verb and must be a sign: each line opens or continues
            // a removal or an addition group.
            const char sign = line[2];
            EXPECT_TRUE(sign == '-' || sign == '+') << line.substr(0, 20);
            std::string body = line.substr(2);
            if (!joined.empty()) {
                // A continuation repeats the sign of the group it continues, or starts the next.
                const char open = joined.rfind('+') != std::string::npos ? '+' : '-';
                if (body[0] == open)
                    body.erase(0, 1);
                joined += ',';
            }
            joined += body;
        }
        // In a full cycle the removal group is just -*, so the old 2_R codes are not listed.
        std::string expected = c.full ? "-*" : "";
        auto group = [&](char sign, const Lines& codes) {
            for (std::size_t i = 0; i < codes.size(); ++i) {
                if (!expected.empty())
                    expected += ',';
                if (i == 0)
                    expected += sign;
                expected += codes[i];
            }
        };
        if (!c.full)
            group('-', Codes(c.before, "2_R"));
        group('+', Codes(c.after));
        EXPECT_EQ(joined, expected);
        // Only the three-code case fits on one line; every larger case must split.
        EXPECT_EQ(cycle.lines.size() == 1, c.after == 3);
    }
}

// "YS" re-states the set without current values: codes the service did not push before get a
// snapshot of their own (at login the first full cycle is often a "YS" one).
TEST(ActiveSet, FullCycleWithoutPushSnapshotsOnlyTheNewCodes) {
    ActiveSetState state;
    ActiveSetInputs in;
    in.watched_codes = {"1_A", "1_B"};
    BuildActiveSet(in, state);
    in.full = true;
    in.push = false;
    in.watched_codes = {"1_A", "1_B", "1_C"};
    // 1_A and 1_B were pushed by the earlier AS cycle, so only the new 1_C gets an XS snapshot
    // after the YS line. Repeating the cycle snapshots nothing.
    EXPECT_EQ(BuildActiveSet(in, state).lines, (Lines{"YS-*,+1_A,1_B,1_C", "XS+1_C"}));
    EXPECT_EQ(BuildActiveSet(in, state).lines, (Lines{"YS-*,+1_A,1_B,1_C"}));
    in.pull_mode = true; // "XS" answers with values itself
    in.watched_codes = {"1_D"};
    EXPECT_EQ(BuildActiveSet(in, state).lines, (Lines{"XS-*,+1_D"}));
}

TEST(ActiveSet, LongSnapshotsAreSplitToo) {
    const Lines lines = SnapshotLines(Codes(5000));
    ASSERT_GT(lines.size(), 1u);
    std::size_t codes = 0;
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), kMaxCodeLine);
        EXPECT_EQ(line.rfind("XS+", 0), 0u);
        // Codes hold no commas, so the commas plus one give the number of codes on each line.
        codes += static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')) + 1;
    }
    EXPECT_EQ(codes, 5000u);
}

} // namespace
} // namespace velq
