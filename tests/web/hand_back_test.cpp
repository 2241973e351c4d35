// What pages hand back through element texts and "vlq://" addresses.
#include "web/hand_back.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

// Wraps element id/text pairs as the page's element texts.
HandBack Read(std::vector<std::pair<std::string, std::string>> elements) {
    return ReadHandBack(HandBackTexts{std::move(elements)});
}

TEST(HandBack, SedexListWithPositionAndPairs) {
    // Sedex text is x|y, then code|description pairs, each after "||". The last description loses
    // its CR, LF and "|".
    const HandBack h = Read({{"addtricksedex", "120|340||MI_A2A|A2A SPA||MI_ENI|Eni\r\n|x"}});
    EXPECT_EQ(h.x, 120);
    EXPECT_EQ(h.y, 340);
    ASSERT_EQ(h.add_list.size(), 2u);
    EXPECT_EQ(h.add_list[0], (InstrumentRef{"MI_A2A", "A2A SPA"}));
    EXPECT_EQ(h.add_list[1], (InstrumentRef{"MI_ENI", "Enix"})); // CR, LF and "|" dropped
    EXPECT_TRUE(h.Cancels());
    EXPECT_FALSE(h.detail);
}

TEST(HandBack, FondiPairLosesDotsAndIsFormDecoded) {
    // Fondi text is code|description|x|y. Dots leave the code, + and %20 become spaces, and %E0
    // stays a single byte.
    const HandBack h = Read({{"addtrickfondi", "FO.123.45|Fondo+Azionario%20Italia%E0|10|20"}});
    ASSERT_EQ(h.add_list.size(), 1u);
    EXPECT_EQ(h.add_list[0].code, "FO12345");
    EXPECT_EQ(h.add_list[0].description, "Fondo Azionario Italia\xE0"); // cp1252 byte kept
    EXPECT_EQ(h.x, 10);
    EXPECT_EQ(h.y, 20);
}

TEST(HandBack, UnsafeCodesAndTheCapAreRefused) {
    // The text holds 520 generated codes plus three with a line break, a space or a comma: 523
    // entries in all. kMaxHandBackCodes are kept and 23 refused, and no kept code holds those
    // characters.
    std::string text = "1|1";
    for (int i = 0; i < 520; ++i)
        text += "||C" + std::to_string(i) + "|d";
    text += "||AS+A1\r\nSENDSMTP x|evil||A B|blank||A,B|comma";
    const HandBack h = Read({{"addtricksedex", text}});
    EXPECT_EQ(h.add_list.size(), kMaxHandBackCodes);
    EXPECT_EQ(h.refused, 20u + 3u);
    for (const InstrumentRef& r : h.add_list)
        EXPECT_EQ(r.code.find_first_of(" ,\r\n"), std::string::npos);
}

TEST(HandBack, DetailOnlyWithoutAListChartAlways) {
    // The detail pair is trimmed and decoded. When a list is present the detail is dropped, while
    // the trick chart is kept.
    const HandBack detail = Read({{"detttrickfondi", " MI_ENI | Eni%20SpA "}});
    ASSERT_TRUE(detail.detail);
    EXPECT_EQ(*detail.detail, (InstrumentRef{"MI_ENI", "Eni SpA"}));
    EXPECT_TRUE(detail.Cancels());

    const HandBack both = Read({{"addtrickfondi", "X1|Uno|1|2"},
                                {"detttrickfondi", "MI_ENI|Eni"},
                                {"trick", "MI_A2A|A2A"}});
    EXPECT_FALSE(both.detail);
    ASSERT_TRUE(both.chart);
    EXPECT_EQ(both.chart->code, "MI_A2A");
}

TEST(HandBack, MalformedTextsMatchNothing) {
    // Broken for every id; then texts only the two list ids refuse (for the others "1|2" is
    // the code "1" with the description "2").
    for (const char* t : {"", "|", "A1|", "|descr", " | "})
        for (const char* id : kHandBackIds)
            EXPECT_FALSE(Read({{id, t}}).Cancels()) << id << " " << t;
    // The two list ids refuse these texts: position fields that are missing or not numbers, and
    // pairs that are empty or lack their bar.
    for (const char* t : {"x|y||A|B", "1|2", "1|2||", "1|2||nobar", "A|B|x|1", "A|B|1"})
        for (const char* id : {"addtricksedex", "addtrickfondi"})
            EXPECT_FALSE(Read({{id, t}}).Cancels()) << id << " " << t;
}

TEST(AutoSelection, Answers) {
    using K = AutoSelectionAnswer::Kind;
    struct Case {
        const char* url;
        K kind;
        long long count;
        const char* criterion;
    };
    // The vlq scheme is matched without case, and the count falls back to 0 when it is not a
    // number. A decoded CR or a broken escape is refused; %2541 decodes once, to %41. Text that
    // fits neither shape is Other.
    const Case cases[] = {
        {"vlq://filterChange/", K::FilterChange, 0, ""},
        {"vlq://42|=MKT%3DMTA%26SEG%3DSTAR/", K::Selection, 42, "MKT=MTA&SEG=STAR"},
        {"VLQ://x|=a", K::Selection, 0, "a"},              // count not a number: 0
        {"vlq://7|=a%0Db", K::Refused, 0, ""},              // a CR ends a line: refused
        {"vlq://7|=a%2", K::Refused, 0, ""},                // a broken escape
        {"vlq://7|=%2541", K::Selection, 7, "%41"},         // decoded once only
        {"vlq://hello", K::Other, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto a = ParseAutoSelectionAnswer(c.url);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->kind, c.kind);
        EXPECT_EQ(a->count, c.count);
        EXPECT_EQ(a->criterion, c.criterion);
    }
    // An address with another scheme gives no answer at all. A criterion of 1000 characters is
    // accepted; one of 1001 is refused.
    EXPECT_FALSE(ParseAutoSelectionAnswer("https://x/"));
    const auto huge = ParseAutoSelectionAnswer("vlq://1|=" + std::string(1001, 'a'));
    EXPECT_EQ(huge->kind, K::Refused);
    EXPECT_EQ(ParseAutoSelectionAnswer("vlq://1|=" + std::string(1000, 'a'))->kind, K::Selection);
}

} // namespace
} // namespace velq
