/*
 * Checks where MarqueeScroll starts and when it asks for a new picture, for a 320-pixel strip with
 * a 40-pixel logo. Also checks how MarqueeShownText caps long texts.
 */
#include "ticker/marquee_scroll.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

TEST(MarqueeScroll, StartsAndWrapsAsThePictureLeaves) {
    struct Case {
        const char* what;
        int text_width;
        bool entering;
        int start;
    } cases[] = {
        {"text enters from the right edge", 100, false, 320},
        {"logo only, still: in the middle", 0, false, 140},
        {"logo only, scrolling: from the right edge", 0, true, 320},
    };
    for (const Case& c : cases) {
        MarqueeScroll s;
        s.Build(320, 40, c.text_width, c.entering);
        EXPECT_EQ(s.Position(), c.start) << c.what;
        // Picture width is logo plus text plus 8; for the first case that is 40 + 100 + 8 = 148.
        EXPECT_EQ(s.PictureWidth(), 40 + c.text_width + 8) << c.what;
        // It moves one pixel per tick and asks for a new picture once wholly out of the strip.
        int ticks = 0;
        // Tick returns true once the picture has fully left. Traced for the first case: 320 + 148
        // = 468 false ticks bring it to -148, and the tick that returns true leaves it at -149.
        while (!s.Tick())
            ++ticks;
        EXPECT_EQ(ticks, c.start + s.PictureWidth()) << c.what;
        EXPECT_EQ(s.Position(), -s.PictureWidth() - 1) << c.what;
    }
}

TEST(MarqueeScroll, LongTextsAreCutWholeCharacters) {
    // The cap counts characters, not bytes. 2500 ASCII bytes keep kMaxMarqueeChars bytes, while
    // two-byte characters keep twice that and never split a character.
    EXPECT_EQ(MarqueeShownText(std::string(2500, 'x')).size(), kMaxMarqueeChars);
    std::string accented;
    for (int i = 0; i < 2001; ++i)
        accented += "\xC3\xA8"; // è
    const std::string shown = MarqueeShownText(accented);
    EXPECT_EQ(shown.size(), 2 * kMaxMarqueeChars);
    EXPECT_EQ(MarqueeShownText("FTSE MIB +0,5%"), "FTSE MIB +0,5%");
}

} // namespace
} // namespace velq
