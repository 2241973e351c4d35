/*
 * Checks the service requests one at a time on a fake port. Each Start sends its lines and
 * subscribes, Deliver hands answers back, and the request unsubscribes when its end line or
 * deadline comes.
 */
#include "tables/table_requests.h"
#include "tables/code_lines.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

using test::FakePort;

// A thousand codes of about ten characters cannot fit on one line, so the XS+ lines are split to
// stay within kMaxCodeLine. Counting commas plus one for each line gives exactly 1000, so the code
// containing a comma is never sent. Only the exact echo text finishes the request.
TEST(FullRefresh, SplitsLongLinesAndEndsAtTheEcho) {
    test::App();
    FakePort port;
    std::vector<std::string> codes;
    for (int i = 0; i < 1000; ++i)
        codes.push_back("1_CODE" + std::to_string(i)); // about 10 characters each
    codes.push_back("bad,code");
    int done = -1;
    auto request =
        FullRefreshRequest::Start(port, codes, [&](bool ok, const std::string&) { done = ok; });
    ASSERT_GE(port.sent.size(), 4u);
    EXPECT_EQ(port.sent.front(), "XS-*");
    EXPECT_EQ(port.sent.back(), "ECHO FULL_REFRESH-END");
    std::size_t joined = 0;
    for (std::size_t i = 1; i + 1 < port.sent.size(); ++i) {
        EXPECT_TRUE(port.sent[i].starts_with("XS+"));
        EXPECT_LE(port.sent[i].size(), kMaxCodeLine);
        joined +=
            static_cast<std::size_t>(std::count(port.sent[i].begin(), port.sent[i].end(), ',') + 1);
    }
    EXPECT_EQ(joined, 1000u) << "every safe code once, the unsafe one never";
    EXPECT_FALSE(port.Deliver("FULL_REFRESH-ENDX"));
    EXPECT_TRUE(port.Deliver("FULL_REFRESH-END"));
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(request->Finished());
}

// With a 20 ms deadline and 100 ms of pumping, the callback receives false and the timeout text.
// No subscriber is left to take the late end line.
TEST(FullRefresh, DeadlineEndsTheWaitWithTheTimeoutMessage) {
    test::App();
    FakePort port;
    std::string message;
    bool completed = true;
    auto request = FullRefreshRequest::Start(
        port, {"1_A"},
        [&](bool ok, const std::string& text) {
            completed = ok;
            message = text;
        },
        std::chrono::milliseconds(20));
    test::Pump(100);
    EXPECT_FALSE(completed);
    EXPECT_EQ(message, "Tempo esaurito: operazione annullata.");
    EXPECT_EQ(port.subscriber_count(), 0);
    EXPECT_FALSE(port.Deliver("FULL_REFRESH-END"));
}

// Only lines naming EMITTENTI_SD are claimed. The item is stored in the list manager, the callback
// receives the list name, and no entry is made for the other list.
TEST(DynaListRequest, TakesOnlyItsOwnList) {
    test::App();
    FakePort port;
    TDynaListManager lists;
    std::string finished;
    auto request = DynaListRequest::Start(port, lists, "EMITTENTI_SD",
                                          [&](const std::string& name) { finished = name; });
    EXPECT_EQ(port.sent, (std::vector<std::string>{"DYNALIST EMITTENTI_SD"}));
    EXPECT_FALSE(port.Deliver("DYNALIST-BEGIN OTHER"));
    EXPECT_TRUE(port.Deliver("DYNALIST-BEGIN EMITTENTI_SD"));
    EXPECT_TRUE(port.Deliver("DYNALIST:EMITTENTI_SD:E1=Emittente uno"));
    EXPECT_TRUE(port.Deliver("DYNALIST-END EMITTENTI_SD"));
    EXPECT_EQ(finished, "EMITTENTI_SD");
    EXPECT_EQ(lists.Lookup("EMITTENTI_SD", "E1"), "Emittente uno");
    EXPECT_FALSE(lists.Has("OTHER"));
}

// Start returns null and sends nothing for a subset containing line breaks, a bare '=' criterion,
// or a table name with a path. A valid start gives a tag beginning with the given prefix and the
// table name.
TEST(AutoInsertRequest, RefusesWhatCannotGoIntoALine) {
    test::App();
    FakePort port;
    SubsetCache cache;
    EXPECT_EQ(AutoInsertRequest::Start(port, cache, "T", "MIB\r\nQUIT", 0, "OPN1", {}, {}),
              nullptr);
    EXPECT_EQ(AutoInsertRequest::Start(port, cache, "T", "=", 0, "OPN1", {}, {}), nullptr);
    EXPECT_EQ(AutoInsertRequest::Start(port, cache, "../T", "MIB30", 0, "OPN1", {}, {}), nullptr);
    EXPECT_TRUE(port.sent.empty());
    auto ok = AutoInsertRequest::Start(port, cache, "T", "=crit", 2, "OPN2", {}, {});
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->Tag().starts_with("{OPN2-T-"));
}

} // namespace
} // namespace velq
