// The strip scrolls while enabled, stands still otherwise, and reports the user's switch.
#include "ticker/ui/marquee_strip.h"
#include "../e2e/gui_app.h"
#include "../e2e/spin_until.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace velq {
namespace {

// Uses a real widget under the shared GUI application. The strip starts stopped, with the logo
// centred. Enabling it jumps the picture to the right edge and starts scrolling. A left double
// click turns scrolling off and emits the new state.
TEST(MarqueeStrip, ScrollsOnlyWhileEnabledAndReportsTheSwitch) {
    testing::GuiApp();
    MarqueeStrip strip;
    strip.resize(MarqueeStrip::kWidth, 20);
    strip.show();
    strip.SetText(QStringLiteral("FTSE MIB 34.512 +0,48%"));
    EXPECT_FALSE(strip.Running());
    const int still = strip.Scroll().Position();
    EXPECT_LT(still, MarqueeStrip::kWidth); // the logo alone, in the middle

    strip.SetEnabled(true);
    EXPECT_EQ(strip.Scroll().Position(), MarqueeStrip::kWidth);
    EXPECT_GT(strip.Scroll().PictureWidth(), 100); // the text is in the picture
    // Waits until the position is more than two pixels below the start, which only a running
    // scroll can cause.
    EXPECT_TRUE(testing::SpinUntil(
        [&] { return strip.Scroll().Position() < MarqueeStrip::kWidth - 2; }, 3000));

    std::vector<bool> toggled;
    QObject::connect(&strip, &MarqueeStrip::enabledToggled,
                     [&](bool enabled) { toggled.push_back(enabled); });
    const QPointF at(10, 10);
    QMouseEvent click(QEvent::MouseButtonDblClick, at, strip.mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&strip, &click);
    EXPECT_EQ(toggled, std::vector<bool>{false});
    EXPECT_FALSE(strip.Running());
    EXPECT_EQ(MarqueeStrip::ToggleCaption(strip.Running()), QStringLiteral("Abilita Ticker"));
    const int stopped = strip.Scroll().Position();
    // The condition never holds, so this only lets three tick intervals pass; a stopped strip must
    // not move in that time.
    testing::SpinUntil([] { return false; }, 3 * MarqueeStrip::kTickMs);
    EXPECT_EQ(strip.Scroll().Position(), stopped);
}

} // namespace
} // namespace velq
