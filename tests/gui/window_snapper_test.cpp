// Secondary windows near the main window's edges are pulled against them.
#include "frame/ui/window_snapper.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

TEST(WindowSnapper, EdgesWithinTheDistanceSnap) {
    const QRect main(100, 100, 800, 600); // right edge 899, bottom edge 699
    struct Case {
        const char* what;
        QRect window;
        std::optional<QPoint> expected;
    };
    // Right edge 899 makes 900 the first column beside it: 908 is a gap of 8 and 895 an overlap of
    // 5, both pulled to 900; from x -195 the window spans -195..104 over the left edge, so x -200
    // puts its right edge at 99.
    const Case cases[] = {
        {"beside the right edge, a gap of 8", QRect(908, 150, 300, 200), QPoint(900, 150)},
        {"overlapping the right edge by 5", QRect(895, 150, 300, 200), QPoint(900, 150)},
        {"below, left edges almost aligned", QRect(104, 710, 300, 200), QPoint(100, 700)},
        {"against the left edge from outside", QRect(-195, 300, 300, 200), QPoint(-200, 300)},
        {"far away", QRect(1000, 150, 300, 200), std::nullopt},
        {"near the right edge's line but far below", QRect(905, 1000, 300, 200), std::nullopt},
        {"already against it", QRect(900, 150, 300, 200), std::nullopt},
    };
    // A nullopt expectation means SnapToAnchor leaves the window where it is: too far, outside the
    // edge's span, or already touching it.
    for (const Case& c : cases)
        EXPECT_EQ(SnapToAnchor(c.window, main, WindowSnapper::kDistance), c.expected) << c.what;
}

} // namespace
} // namespace velq
