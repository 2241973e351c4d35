#include "base/cp1252.h"

#include <gtest/gtest.h>
#include <string>

namespace velq {
namespace {

struct Pair {
    const char* cp1252;
    const char* utf8;
};

TEST(Cp1252, KnownCharacters) {
    const Pair pairs[] = {
        {"", ""},
        {"Borsa", "Borsa"},
        {"\x80", "\xE2\x82\xAC"},     // euro sign
        {"citt\xE0", "citt\xC3\xA0"}, // a grave
        {"\x93quote\x94", "\xE2\x80\x9Cquote\xE2\x80\x9D"},
        {"\x8A\x9F", "\xC5\xA0\xC5\xB8"}, // S caron, Y diaeresis
        {"\xA0\xFF", "\xC2\xA0\xC3\xBF"}, // the Latin-1 half maps to itself
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"}, // unassigned
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.cp1252);
        EXPECT_EQ(Cp1252ToUtf8(p.cp1252), p.utf8);
        EXPECT_EQ(Utf8ToCp1252(p.utf8), p.cp1252);
    }
}

TEST(Cp1252, EveryByteRoundTrips) {
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    const std::string utf8 = Cp1252ToUtf8(all);
    EXPECT_EQ(Utf8ToCp1252(utf8, '#'), all);
}

TEST(Cp1252, UnmappableAndMalformedBecomeReplacement) {
    const Pair cases[] = {
        {"?", "\xE4\xB8\xAD"},     // CJK character: no byte for it
        {"?", "\xF0\x9F\x98\x80"}, // emoji
        {"?", "\xC2\x80"},         // U+0080: 0x80 is the euro sign, not this
        {"a?b", "a\x80"
                "b"},    // stray continuation byte
        {"a?", "a\xC3"}, // truncated at the end
        {"?b", "\xE2\x82"
               "b"},                  // truncated sequence, one replacement
        {"??", "\xC0\xAF"},           // overlong '/'
        {"???", "\xED\xA0\x80"},      // surrogate half
        {"????", "\xF4\x90\x80\x80"}, // above U+10FFFF
        {"?", "\xFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252);
    }
    EXPECT_EQ(Utf8ToCp1252("\xE4\xB8\xAD", '_'), "_");
}

} // namespace
} // namespace velq
