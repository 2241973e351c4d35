// The page's `external` object: its grammar and what it lets through.
#include "web/page_bridge_state.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

TEST(PageBridge, QuestionMarkIsAnsweredThroughTheMessageHandler) {
    PageBridgeState b;
    // Before Open there is no handler to answer through, so the script is empty. Open names the
    // open handler and sets ReadyState to 1.
    EXPECT_EQ(b.Send("?").script, ""); // not open yet
    const std::string open = b.Open("feed.onOpen", "feed.onMsg", "onErr", "onClose");
    EXPECT_NE(open.find("\"feed.onOpen\""), std::string::npos);
    EXPECT_EQ(b.ReadyState(), 1);
    // Whitespace around ? is ignored. The reply, !\r, goes through the message handler and leaves
    // the codes alone.
    const BridgeSendResult r = b.Send("  ?  ");
    EXPECT_NE(r.script.find("\"feed.onMsg\""), std::string::npos);
    EXPECT_NE(r.script.find("(\"!\\r\")"), std::string::npos);
    EXPECT_FALSE(r.codes_changed);
}

TEST(PageBridge, CodeListsFollowTheLastSign) {
    PageBridgeState b;
    b.Open("", "m", "", "");
    struct Step {
        const char* message;
        std::vector<std::string> codes;
        bool changed;
    };
    // Items take the last sign seen, and items before any sign are added; codes compare without
    // case. AS, XS and YS change codes here, while ZZ is ignored. YS-* empties the list and
    // reports a change only when it held something.
    const Step steps[] = {
        {"AS A1, +A2", {"A1", "A2"}, true},           // before the first sign: added
        {"as+a1", {"A1", "A2"}, false},               // present, without case
        {"XS-A1,A2,+B1,B2", {"B1", "B2"}, true},      // unsigned items repeat the sign
        {"YS-*", {}, true},
        {"YS-*", {}, false},
        {"ZZ+C1", {}, false},                         // other messages are ignored
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.message);
        EXPECT_EQ(b.Send(s.message).codes_changed, s.changed);
        EXPECT_EQ(b.Codes().Codes(), s.codes);
    }
}

TEST(PageBridge, NoPageTextReachesALine) {
    PageBridgeState b;
    b.Open("", "m", "", "");
    // Items holding CR/LF, a space, | or ; are refused (4 here), and only ok is kept.
    const BridgeSendResult r = b.Send("AS+A1\r\nSENDSMTP x,+B 2,+C|3,+D;4,+ok");
    EXPECT_EQ(r.refused, 4u);
    EXPECT_EQ(b.Codes().Codes(), (std::vector<std::string>{"ok"}));
    // One code is already there and 600 more are sent: the list stops at kMaxPageCodes and 101 are
    // refused.
    std::string many = "AS";
    for (int i = 0; i < 600; ++i)
        many += ",+C" + std::to_string(i);
    const BridgeSendResult capped = b.Send(many);
    EXPECT_EQ(b.Codes().size(), kMaxPageCodes);
    EXPECT_EQ(capped.refused, 101u);
}

TEST(PageBridge, HandlerNamesMustBeIdentifiersAndCloseEmptiesCodes) {
    PageBridgeState b;
    // Handler names that are not identifiers make Open return nothing. Then ? gets no answer and
    // codes produce no message script.
    EXPECT_EQ(b.Open("alert(document.cookie)", "x;y", "", ""), "");
    EXPECT_EQ(b.Send("?").script, ""); // no usable handler: no answer
    b.Send("AS+A1");
    EXPECT_EQ(b.MessageScript("A1|r1.5"), "");
    b.Open("", "onMsg", "", "");
    b.Send("AS+A1");
    EXPECT_NE(b.MessageScript("A1|r1.5").find("(\"A1|r1.5\\r\")"), std::string::npos);
    // Close sets ReadyState to 0 and empties the codes; after it, messages and code changes are
    // ignored.
    EXPECT_TRUE(b.Close(""));
    EXPECT_EQ(b.ReadyState(), 0);
    EXPECT_TRUE(b.Codes().empty());
    EXPECT_EQ(b.MessageScript("A1"), "");
    EXPECT_EQ(b.Send("AS+A2").codes_changed, false); // closed
}

} // namespace
} // namespace velq
