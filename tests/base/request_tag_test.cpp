/*
 * Tests the GUID and request-tag text helpers. A GUID is a braced, upper-case version-4 text whose
 * random digits all vary. A tag puts a prefix and an optional name before a GUID inside one pair
 * of braces. HasTagPrefix checks, ignoring case, that a line opens with a brace, the prefix and a
 * dash.
 */
#include "base/request_tag.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <string>

namespace velq {
namespace {

TEST(NewGuidText, FormatIsUpperCaseVersion4) {
    const std::regex shape(
        "^\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}$");
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        const std::string guid = NewGuidText();
        ASSERT_TRUE(std::regex_match(guid, shape)) << guid;
        seen.insert(guid);
    }
    // A single repeated GUID would leave the set below 2000.
    EXPECT_EQ(seen.size(), 2000u);
}

TEST(NewGuidText, RandomBitsVary) {
    // Every random hex digit should change within a few hundred GUIDs; a truncated
    // generator word leaves some of them fixed.
    std::string first = NewGuidText();
    std::string or_diff(first.size(), '\0');
    for (int i = 0; i < 300; ++i) {
        const std::string next = NewGuidText();
        for (std::size_t k = 0; k < next.size(); ++k)
            or_diff[k] = static_cast<char>(or_diff[k] | (next[k] != first[k]));
    }
    for (std::size_t k = 0; k < first.size(); ++k) {
        // Position 15 is the version digit: brace at 0, eight digits, dash at 9, four digits, dash
        // at 14, then '4'. The variant digit at 20 takes one of four values, so it is expected to
        // change.
        const bool fixed = first[k] == '{' || first[k] == '}' || first[k] == '-' || k == 15;
        EXPECT_EQ(or_diff[k] != 0, !fixed) << "position " << k;
    }
}

TEST(NewRequestTag, Layout) {
    const std::regex plain(
        "^\\{SQLM-[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");
    EXPECT_TRUE(std::regex_match(NewRequestTag("SQLM"), plain));
    const std::string named = NewRequestTag("GSCE", "default");
    EXPECT_EQ(named.rfind("{GSCE-default-", 0), 0u);
    // 37 is the GUID after the name without its opening brace: 36 characters plus the closing one.
    EXPECT_EQ(named.size(), std::string("{GSCE-default-").size() + 37);
}

TEST(HasTagPrefix, Boundaries) {
    const struct {
        const char* line;
        const char* prefix;
        bool match;
    } cases[] = {
        {"{GAIP-1B4E28BA-2FA1-11D2-883F-0016D3CCA427}|data", "GAIP", true},
        {"{gaip-1B4E}", "GAIP", true},   // prefix case ignored
        {"{GAIP-", "GAIP", true},        // shortest match
        {"{GAIP", "GAIP", false},        // one byte short
        {"{GAIPX-1B4E}", "GAIP", false}, // longer prefix
        {"{GAI-1B4E}", "GAIP", false},
        {"GAIP-1B4E}", "GAIP", false}, // no brace
        {" {GAIP-1B4E}", "GAIP", false},
        {"", "GAIP", false},
        {"{OPN1-x}", "OPN1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(HasTagPrefix(c.line, c.prefix), c.match);
    }
    EXPECT_TRUE(HasTagPrefix(NewRequestTag("GSCI", "x"), "gsci"));
}

} // namespace
} // namespace velq
