#include "ticker/banner_rules.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

using std::chrono::milliseconds;

TEST(BannerRules, PageChoiceAndHeight) {
    const BannerAddresses both{"http://t/ticker", "http://t/banner", false};
    const BannerAddresses banner_only{"", "http://t/banner", false};
    EXPECT_EQ(BannerPageAddress(both, true), "http://t/ticker");
    EXPECT_EQ(BannerPageAddress(both, false), "http://t/banner");
    // Without a ticker address the banner page shows even when the ticker is wanted.
    EXPECT_EQ(BannerPageAddress(banner_only, true), "http://t/banner");
    EXPECT_FALSE(ShowsTicker(banner_only, true));

    EXPECT_EQ(BannerHeight(96), 73);
    EXPECT_EQ(BannerHeight(96.5), 72);
    EXPECT_EQ(BannerHeight(144), 72);
}

TEST(BannerRules, IncompletePagesWaitLongerUpToFiveMinutes) {
    BannerRecheck r;
    std::vector<long long> waits;
    for (int i = 0; i < 8; ++i)
        waits.push_back(r.Loaded(false)->count());
    EXPECT_EQ(waits, (std::vector<long long>{10000, 20000, 40000, 80000, 160000, 300000, 300000,
                                             300000}));
    // A complete page, or a new choice, starts from 10 s again.
    EXPECT_FALSE(r.Loaded(true));
    EXPECT_EQ(r.Loaded(false), milliseconds(10000));
    r.Loaded(false);
    r.Reset();
    EXPECT_EQ(r.Next(), milliseconds(10000));
}

TEST(BannerRules, TrickNamesAnInstrument) {
    struct Case {
        const char* text;
        const char* code;        // nullptr: none
        const char* description; // cp1252
    } cases[] = {
        {"11_ALCOF|Alcofer+Energia", "11_ALCOF", "Alcofer Energia"},
        {" 11_ALCOF | Alcofer%20Energia ", "11_ALCOF", "Alcofer Energia"},
        {"90_X|Citt%C3%A0", "90_X", "Citt\xE0"},         // UTF-8 when valid
        {"90_X|Citt%E0+alta", "90_X", "Citt\xE0 alta"},  // else the bytes are cp1252
        {"90_X|a%7Cb%0Dc", "90_X", "abc"},                // no "|" or line break gets through
        {"90_X|", nullptr, nullptr},
        {"|Alcofer", nullptr, nullptr},
        {" ", nullptr, nullptr},
        {"no bar", nullptr, nullptr},
        {"AS+1,2|x", nullptr, nullptr}, // not a code
    };
    for (const Case& c : cases) {
        const auto got = ReadTrick(c.text);
        if (c.code == nullptr) {
            EXPECT_FALSE(got) << c.text;
            continue;
        }
        ASSERT_TRUE(got) << c.text;
        EXPECT_EQ(got->code, c.code) << c.text;
        EXPECT_EQ(got->description, c.description) << c.text;
    }
}

} // namespace
} // namespace velq
