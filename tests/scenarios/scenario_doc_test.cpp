// The scenario file: its exact written form, reading (root, bounds), the ampersand check and
// the older binary form.
#include "scenarios/ampersand_check.h"
#include "scenarios/scenario_doc.h"
#include "scenarios/scenario_legacy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace velq {
namespace {

// Covers escaping of & and <>, raw UTF-8 bytes, negative coordinates, and variables kept in the
// order they were set.
ScenarioDoc Sample() {
    ScenarioDoc doc;
    ScenarioElement main;
    main.kind = "MainWnd";
    main.SetVar("ChartHeight", "-1");
    main.SetVar("ActivePageIndex", "Titoli & indici \xC3\xA8"); // UTF-8 "è"
    main.pos = ScenarioRect{10, 20, 800, 600};
    ScenarioElement chart;
    chart.kind = "Chart";
    chart.SetVar("code", "ENI");
    chart.SetVar("description", "Eni <spa>");
    chart.pos = ScenarioRect{-5, 0, 300, 200};
    doc.elements = {main, chart};
    return doc;
}

TEST(ScenarioDoc, WritesTheFileFormAndReadsItBack) {
    const std::string xml = WriteScenarioXml(Sample());
    // rfind(..., 0) only matches at position 0, so this checks the exact opening bytes:
    // declaration, root, two-space indent per level, and " />" on empty elements.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VlqScenario>\n  <MainWnd>\n"
                        "    <var name=\"ChartHeight\" value=\"-1\" />\n",
                        0),
              0u)
        << xml;
    EXPECT_NE(xml.find("<pos left=\"10\" top=\"20\" width=\"800\" height=\"600\" />"),
              std::string::npos);
    // The & is written as &amp;, and the UTF-8 bytes are written unchanged.
    EXPECT_NE(xml.find("value=\"Titoli &amp; indici \xC3\xA8\""), std::string::npos);
    ScenarioDoc back;
    std::string error;
    ASSERT_TRUE(ParseScenarioXml(xml, back, &error)) << error;
    ASSERT_EQ(back.elements.size(), 2u);
    EXPECT_EQ(back.elements[0].VarOr("ActivePageIndex", ""), "Titoli & indici \xC3\xA8");
    EXPECT_EQ(back.elements[1].pos, (ScenarioRect{-5, 0, 300, 200}));
    EXPECT_EQ(back.elements[1].VarOr("description", ""), "Eni <spa>");
    // A file this program wrote passes the check unchanged.
    bool changed = true;
    EXPECT_EQ(EscapeStrayAmpersands(xml, &changed), xml);
    EXPECT_FALSE(changed);
}

TEST(ScenarioDoc, RefusesOtherRootsBrokenTextAndOversizedFiles) {
    ScenarioDoc doc;
    std::string error;
    EXPECT_FALSE(ParseScenarioXml("<Other/>", doc, &error));
    EXPECT_FALSE(ParseScenarioXml("<VlqScenario><MainWnd></VlqScenario>", doc, &error));
    EXPECT_FALSE(ParseScenarioXml("", doc, &error));
    // The padding alone equals kMaxScenarioBytes, so the tags push the text over the limit. The
    // error text must match exactly.
    std::string big = "<VlqScenario>" + std::string(kMaxScenarioBytes, ' ') + "</VlqScenario>";
    EXPECT_FALSE(ParseScenarioXml(big, doc, &error));
    EXPECT_EQ(error, "file troppo grande");
    // Single-quoted attributes are accepted. A non-numeric left becomes 0 and the missing width
    // and height default to 0, while the parse as a whole still succeeds.
    ASSERT_TRUE(ParseScenarioXml("<VlqScenario><X><pos left='a' top='2'/></X></VlqScenario>", doc,
                                 &error));
    EXPECT_EQ(doc.elements[0].pos, (ScenarioRect{0, 2, 0, 0}));
}

// Well-formed named, decimal and hex references are kept. An & is escaped when it is followed by
// an empty name, an empty number, a name starting with a digit, no semicolon, or the end of the
// text. For example, "&amp" with no semicolon becomes "&amp;amp".
TEST(AmpersandCheck, EscapesOnlyStrayAmpersands) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a & b", "a &amp; b"},
        {"&amp;", "&amp;"},
        {"&#38;&#x26;&lt;", "&#38;&#x26;&lt;"},
        {"&name;", "&name;"},
        {"&;", "&amp;;"},
        {"&#;", "&amp;#;"},
        {"&#x;", "&amp;#x;"},
        {"&1a;", "&amp;1a;"},
        {"AT&T", "AT&amp;T"},
        {"&", "&amp;"},
        {"&amp", "&amp;amp"},
    };
    for (const Case& k : cases) {
        bool changed = false;
        const std::string once = EscapeStrayAmpersands(k.in, &changed);
        EXPECT_EQ(once, k.out) << k.in;
        // `changed` must be set exactly when the output differs from the input.
        EXPECT_EQ(changed, std::string(k.in) != k.out) << k.in;
        // The second pass finds only complete references, so it changes nothing.
        EXPECT_EQ(EscapeStrayAmpersands(once), once) << k.in; // idempotent
    }
}

// Encodes a string as a 4-byte little-endian length followed by its bytes, built byte by byte so
// the result does not depend on the host. For example, "ENI" becomes 03 00 00 00 'E' 'N' 'I'.
std::string S(std::string_view s) {
    std::string out(4, '\0');
    const auto n = static_cast<std::uint32_t>(s.size());
    for (int i = 0; i < 4; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<char>(n >> (8 * i));
    return out + std::string(s);
}
std::string I(std::int32_t v) {
    std::string out(4, '\0');
    std::memcpy(out.data(), &v, 4); // the test host is little-endian
    return out;
}

// After the header come 8 ints and a single byte, then records, each led by a tag string. The
// result has 5 elements: the two from the fixed part, plus chart, FormWeb2 and FormPush. The
// "Bravo" record only adds ChartHeight to the main window, and reading stops at "Mystery", so the
// FormPush after it is dropped while the read still succeeds.
TEST(LegacyScenario, ReadsRecordsUntilAnUnknownTag) {
    std::string sce = S(kLegacyScenarioHeader) + I(1) + I(2) + I(800) + I(600) + I(0) + I(100) +
                      I(400) + I(400) + std::string(1, '\1');
    sce += S("chart") + S("ENI") + S("Eni \xE8") + I(10) + I(20) + I(300) + I(200);
    sce += S("FormWeb2") + S("Notizie") + S("http://u") + S("uri") + I(1) + I(1) + I(2) + I(2);
    sce += S("FormPush") + S("Tab1") + I(5) + I(6) + I(7) + I(8);
    sce += S("Bravo") + I(2) + S("ChartHeight") + I(300);
    sce += S("Mystery") + S("FormPush") + S("Lost") + I(0) + I(0) + I(1) + I(1);
    ScenarioDoc doc;
    std::string error;
    ASSERT_TRUE(ReadLegacyScenario(sce, doc, &error)) << error;
    ASSERT_EQ(doc.elements.size(), 5u);
    EXPECT_EQ(doc.elements[0].kind, "MainWnd");
    EXPECT_EQ(doc.elements[0].VarOr("ActivePageIndex", ""), "2");
    EXPECT_EQ(doc.elements[0].VarOr("ChartHeight", ""), "300");
    EXPECT_EQ(doc.elements[1].VarOr("visible", ""), "1");
    // The single byte \xE8 in the file comes back as the UTF-8 pair C3 A8.
    EXPECT_EQ(doc.elements[2].VarOr("description", ""), "Eni \xC3\xA8");
    EXPECT_EQ(doc.elements[3].VarOr("URI", ""), "uri");
    EXPECT_EQ(doc.elements[4].VarOr("name", ""), "Tab1");
}

TEST(LegacyScenario, LengthsBeyondTheFileEndTheRead) {
    const std::string head = S(kLegacyScenarioHeader);
    ScenarioDoc doc;
    std::string error;
    // Four bytes after the header fall short of the fixed part, so the read fails.
    EXPECT_FALSE(ReadLegacyScenario(head + I(1), doc, &error)); // fixed part cut short
    EXPECT_FALSE(ReadLegacyScenario(S("Other"), doc, &error));
    // 33 zero bytes are exactly the fixed part: 8 ints of 4 bytes each, plus the single byte.
    std::string sce = head + std::string(33, '\0');
    sce += S("Chart") + I(0x7FFFFFFF) + "ENI"; // a length far past the end
    ASSERT_TRUE(ReadLegacyScenario(sce, doc, &error));
    EXPECT_EQ(doc.elements.size(), 2u); // main window and monitor only
    // A negative length also ends reading without failing, leaving only the two fixed elements.
    sce = head + std::string(33, '\0') + S("Chart") + I(-4);
    ASSERT_TRUE(ReadLegacyScenario(sce, doc, &error));
    EXPECT_EQ(doc.elements.size(), 2u);
}

} // namespace
} // namespace velq
