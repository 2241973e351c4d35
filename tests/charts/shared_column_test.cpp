// Columns shared between holders: what one holder sees never changes because another
// holder wrote, appended or shrank, except for a follower, which sees the changes in
// place of the column it follows (and never reads past what that column still holds).
#include "charts/history/shared_column.h"

#include <gtest/gtest.h>

#include <vector>

namespace velq {
namespace {

using V = std::vector<double>;

TEST(SharedColumn, ACopySharesUntilOneSideChangesACell) {
    SharedColumn a{1, 2, 3};
    SharedColumn b = a;
    EXPECT_TRUE(b.SharesStoreWith(a));
    b.Set(1, 20);
    EXPECT_EQ(a, (V{1, 2, 3}));
    EXPECT_EQ(b, (V{1, 20, 3}));
    EXPECT_FALSE(b.SharesStoreWith(a));
    // Writing an equal value copies nothing.
    SharedColumn c = a;
    c.Set(0, 1);
    EXPECT_TRUE(c.SharesStoreWith(a));
}

TEST(SharedColumn, HoldersAppendAndShrinkWithoutDisturbingEachOther) {
    struct Case {
        const char* name;
        void (*change)(SharedColumn& writer);
        V writer_after;
    };
    const Case cases[] = {
        {"append past the shared end", [](SharedColumn& w) { w.push_back(4); }, V{1, 2, 3, 4}},
        {"shrink then append another value",
         [](SharedColumn& w) {
             w.Truncate(2);
             w.push_back(9);
         },
         V{1, 2, 9}},
        {"clear then refill",
         [](SharedColumn& w) {
             w.clear();
             w.Append(V{7, 8});
         },
         V{7, 8}},
        {"grow for writing",
         [](SharedColumn& w) {
             w.Truncate(1);
             double* cells = w.GrowUninitialized(3);
             cells[0] = 5;
             cells[1] = 6;
         },
         V{1, 5, 6}},
        {"resize with zeros", [](SharedColumn& w) { w.resize(5); }, V{1, 2, 3, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedColumn reader{1, 2, 3};
        SharedColumn writer = reader;
        c.change(writer);
        EXPECT_EQ(writer, c.writer_after);
        EXPECT_EQ(reader, (V{1, 2, 3}));
        // And the other way round: the first holder changes, the copy keeps its points.
        SharedColumn first{1, 2, 3};
        SharedColumn copy = first;
        c.change(first);
        EXPECT_EQ(first, c.writer_after);
        EXPECT_EQ(copy, (V{1, 2, 3}));
    }
}

TEST(SharedColumn, AViewGrowsAlongItsSourceWithoutCopying) {
    SharedColumn input{10, 11, 12, 13, 14};
    SharedColumn line;
    line.AppendFrom(input, 1, 2); // points 1 and 2 of the input
    EXPECT_EQ(line, (V{11, 12}));
    EXPECT_TRUE(line.SharesStoreWith(input));
    line.AppendFrom(input, 3, 1); // the continuation: still shared
    line.push_back(14);           // the next input value: still shared
    EXPECT_EQ(line, (V{11, 12, 13, 14}));
    EXPECT_TRUE(line.SharesStoreWith(input));
    input.push_back(15); // the input grows; the line sees what it saw
    EXPECT_EQ(line, (V{11, 12, 13, 14}));
    line.push_back(99); // a value of its own: the line copies, the input keeps 15
    EXPECT_EQ(line, (V{11, 12, 13, 14, 99}));
    EXPECT_EQ(input, (V{10, 11, 12, 13, 14, 15}));
    EXPECT_FALSE(line.SharesStoreWith(input));

    // A view ending at the store's end taking earlier points of that store: the store
    // moves while it grows, the values still arrive.
    SharedColumn head{1, 2, 3};
    SharedColumn tail;
    tail.ShareFrom(head, 1, 2);
    V expected{2, 3};
    for (int i = 0; i < 40; ++i) {
        tail.AppendFrom(head, 0, 1);
        expected.push_back(1);
    }
    EXPECT_EQ(tail, expected);
    EXPECT_EQ(head, (V{1, 2, 3}));
}

TEST(SharedColumn, AFollowerSeesChangesInPlaceButNeverLosesItsPoints) {
    SharedColumn history{1, 2, 3};
    SharedColumn drawn;
    drawn.Follow(history);
    history.Set(2, 30); // the live bar rewritten: no copy, the follower sees it
    EXPECT_EQ(drawn, (V{1, 2, 30}));
    EXPECT_TRUE(drawn.SharesStoreWith(history));
    history.push_back(4); // appended: the follower keeps its count until it follows again
    EXPECT_EQ(drawn.size(), 3u);
    history.Truncate(1); // the followed column shrinks: the follower still reads its three
    history.push_back(7);
    EXPECT_EQ(drawn, (V{1, 2, 30}));
    EXPECT_EQ(history, (V{1, 7}));
    drawn.Set(0, -1); // a follower that writes gets its own cells
    EXPECT_EQ(drawn, (V{-1, 2, 30}));
    EXPECT_EQ(history, (V{1, 7}));
    // A plain copy of the followed column makes in-place changes copy again.
    SharedColumn kept = history;
    history.Set(1, 8);
    EXPECT_EQ(kept, (V{1, 7}));
}

} // namespace
} // namespace velq
