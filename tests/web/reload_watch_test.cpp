// When pages reload from their home address, on a fake clock.
#include "web/reload_watch.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

using A = ReloadWatch::Action;
// Times are milliseconds on a clock the test hands in; kP is the watch's period.
constexpr long long kP = ReloadWatch::kPeriodMs;

// A failed load at 1000 reloads exactly at 1000+kP, not one millisecond earlier, and leaves no
// deadline behind.
TEST(ReloadWatch, WindowPageWithoutMarkerThatFailsGoesHomeAfterAPeriod) {
    ReloadWatch w(ReloadWatch::Mode::Window);
    w.LoadFinished(false, false, 1000);
    EXPECT_EQ(w.Poll(1000 + kP - 1), A::None);
    EXPECT_EQ(w.Poll(1000 + kP), A::ReloadHome);
    EXPECT_FALSE(w.Deadline());
}

// A page that starts a navigation while its deadline is pending gets one more period: nothing
// happens at 2kP, and the reload comes at 3kP.
TEST(ReloadWatch, WindowPageThatNavigatedGetsOneMorePeriod) {
    ReloadWatch w(ReloadWatch::Mode::Window);
    w.LoadFinished(true, false, 0); // pending from the start
    EXPECT_EQ(w.Poll(kP), A::None);
    EXPECT_EQ(w.Deadline(), 2 * kP);
    w.NavigationStarted();
    EXPECT_EQ(w.Poll(2 * kP), A::None);
    EXPECT_EQ(w.Poll(3 * kP), A::ReloadHome);
}

// A marker page gets no deadline at all. A tab sets none after a successful load; only the failed
// load at 5 leads to a reload at 5+kP.
TEST(ReloadWatch, MarkerPagesAreLeftAloneTabsOnlyRetryErrors) {
    ReloadWatch marked(ReloadWatch::Mode::Window);
    marked.LoadFinished(true, true, 0);
    EXPECT_FALSE(marked.Deadline());
    EXPECT_EQ(marked.Poll(10 * kP), A::None);

    ReloadWatch tab(ReloadWatch::Mode::Tab);
    tab.LoadFinished(true, false, 0);
    EXPECT_FALSE(tab.Deadline());
    tab.LoadFinished(false, false, 5);
    tab.NavigationStarted();
    EXPECT_EQ(tab.Poll(5 + kP), A::ReloadHome);
}

} // namespace
} // namespace velq
