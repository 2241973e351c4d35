// Headline lines of the service.
#include "base/base64.h"
#include "service/headline.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

TEST(Headline, AddedHeadlineFieldsDecoded) {
    const std::string line = "HN I|42|7|20261213094500|" + Base64Encode("{IT0001}{IT0002}") + "|" +
                             Base64Encode("http://x/n?id=1") + "|" +
                             Base64Encode("Utili | in crescita");
    // The line is split on pipes into kind, two ids, a 14-digit time and three Base64 fields;
    // decoding after the split lets the title keep its own pipe.
    const auto h = ParseHeadline(line);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->kind, 'I');
    // Key joins the two ids with a dash.
    EXPECT_EQ(h->Key(), "42-7");
    ASSERT_TRUE(h->time);
    EXPECT_EQ(*h->time, (HeadlineTime{2026, 12, 13, 9, 45, 0}));
    EXPECT_EQ(h->instruments, "{IT0001}{IT0002}");
    EXPECT_EQ(h->link, "http://x/n?id=1");
    EXPECT_EQ(h->title, "Utili | in crescita");
}

TEST(Headline, KindsTimesAndMalformedLines) {
    const auto removed = ParseHeadline("HN d|42|7");
    ASSERT_TRUE(removed);
    // The kind letter is upper-cased, and a removal line needs only the two ids.
    EXPECT_EQ(removed->kind, 'D');
    EXPECT_EQ(removed->Key(), "42-7");

    const auto untimed = ParseHeadline("HN I|1|2|adesso|" + Base64Encode("{X}") + "||");
    ASSERT_TRUE(untimed);
    // An unreadable time leaves time empty instead of failing the line.
    EXPECT_FALSE(untimed->time) << "the receiver uses the current time";
    EXPECT_TRUE(untimed->title.empty());

    struct Case {
        const char* name;
        std::string line;
    };
    const Case bad[] = {
        {"other prefix", "HNX I|1|2"},
        {"unknown kind", "HN X|1|2|20260101000000|||"},
        {"no identifiers", "HN I"},
        {"too few fields", "HN I|1|2|20260101000000|e30="},
        {"instruments not Base64", "HN I|1|2|20260101000000|{IT0001}||"},
        {"title not Base64", "HN I|1|2|20260101000000|||***"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_FALSE(ParseHeadline(c.line, &why));
        // Each malformed line fails and fills the reason text.
        EXPECT_FALSE(why.empty());
    }
    // A day past the month's end, month 13, hour 24, a short stamp or a non-digit all fail, while
    // a leap day in a leap year passes.
    for (const char* t :
         {"20260230120000", "20261301000000", "20260101240000", "2026010112000", "2026010112000x"})
        EXPECT_FALSE(ParseHeadlineTime(t)) << t;
    EXPECT_TRUE(ParseHeadlineTime("20240229235959"));
}

} // namespace
} // namespace velq
