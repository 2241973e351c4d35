// Dispatcher, access-server list, session parameters, line routing, archive depths.
#include "service/access_server_list.h"
#include "service/archive_depth.h"
#include "service/dispatcher.h"
#include "service/server_line_router.h"
#include "service/session_params.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace velq {
namespace {

// Subscribers run newest first: once, then thrower, then first. A throw is caught and reported
// through the error log with the subscriber's id, and the walk goes on. A subscriber may
// unsubscribe itself mid-walk, which leaves two. Multicast returns false when no subscriber set
// handled.
TEST(Dispatcher, NewestFirstStopsAtHandledAndSurvivesThrowsAndSelfRemoval) {
    TDispatcher d;
    std::vector<std::string> calls, errors;
    d.SetErrorLog([&](const std::string& e) { errors.push_back(e); });
    d.Subscribe("first", [&](int, std::string_view, bool&, int) { calls.push_back("first"); });
    d.Subscribe("thrower", [&](int, std::string_view, bool&, int) {
        calls.push_back("thrower");
        throw std::runtime_error("boom");
    });
    int self = 0;
    self = d.Subscribe("once", [&](int id, std::string_view, bool&, int) {
        calls.push_back("once");
        EXPECT_EQ(id, self);
        d.Unsubscribe(id);
    });
    EXPECT_FALSE(d.Multicast("x"));
    EXPECT_EQ(calls, (std::vector<std::string>{"once", "thrower", "first"}));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Exception on Dispatcher.Multicast(subscriber=1) -> \"boom\"");
    EXPECT_EQ(d.Count(), 2u);

    calls.clear();
    // The newest subscriber sets handled, so the walk stops there and none of the older ones is
    // called.
    d.Subscribe("taker", [&](int, std::string_view, bool& handled, int) {
        calls.push_back("taker");
        handled = true;
    });
    EXPECT_TRUE(d.Multicast("y"));
    EXPECT_EQ(calls, (std::vector<std::string>{"taker"}));
}

TEST(AccessServers, BuiltInEntriesFollowTheDefaultPort) {
    auto identity = [](std::size_t n) { return n - 1; };
    TListaAccessServers s(identity);
    // With default port 9901 the two built-in hosts give two entries. With another default they
    // are listed on that port first, then on 9901 and then on 80. With 80 itself there are four
    // entries.
    s.Build({}, {"one", "two"}, 9901);
    EXPECT_EQ(s.Count(), 2u);
    s.Build({}, {"one", "two"}, 443);
    EXPECT_EQ(s.BuiltIn(), (std::vector<std::string>{"one:443", "two:443", "one:9901", "two:9901",
                                                     "one:80", "two:80"}));
    s.Build({}, {"one", "two"}, 80);
    EXPECT_EQ(s.Count(), 4u);
    // A configured entry drops its name before '='. The built-in one:9901 is left out because
    // ONE:9901 matches it whatever the case. Configured entries come first, and an index past the
    // end gives an empty string.
    s.Build({"x=ONE:9901", "three"}, {"one", "two"}, 9901);
    EXPECT_EQ(s.BuiltIn(), (std::vector<std::string>{"two:9901"}));
    EXPECT_EQ(s.Count(), 3u);
    EXPECT_EQ(s.Entry(0), "ONE:9901");
    EXPECT_EQ(s.Entry(1), "three");
    EXPECT_EQ(s.Entry(3), "");
    // A missing or non-numeric port gives 80, and spaces around the host are trimmed.
    const ServerAddress a = ParseServerEntry("three");
    EXPECT_EQ(a.host, "three");
    EXPECT_EQ(a.port, 80);
    EXPECT_EQ(ParseServerEntry("n= h :abc").port, 80);
    EXPECT_EQ(ParseServerEntry("n= h :81").host, "h");
}

TEST(AccessServers, ShuffleChangesOrderBetweenRuns) {
    TListaAccessServers s;
    std::vector<std::string> many;
    for (int i = 0; i < 20; ++i)
        many.push_back("h" + std::to_string(i) + ":1");
    s.Build(many, {}, 9901);
    const auto first = s.Configured();
    s.Shuffle();
    EXPECT_NE(s.Configured(), first); // 1 in 20! chance of a false failure
}

TEST(SessionParams, ValuesSwitchesAndPersonalisation) {
    SessionParams p;
    for (const char* item : {"_ASL=7", "_Pull=1", "_Portfolio=2", "News=http://n", "_AppName=X"})
        p.Add(item);
    auto s = SessionSwitches::From(p);
    EXPECT_EQ(s.asl, 7);
    EXPECT_TRUE(s.pull);
    EXPECT_FALSE(s.portfolio); // only the digit 1 is true
    EXPECT_EQ(s.app_name, "X");
    // ll is never set, so it reads 1000. Personalisation then matches keys whatever their case,
    // trims values, splits on CRLF or LF, and removes a switch whose value is #delete!#.
    EXPECT_EQ(s.ll, 1000);
    EXPECT_EQ(p.PageEntries().size(), 1u);
    p.ApplyPersonalization("_asl= 9 \r\n_Pull=#delete!#\nnew=1");
    EXPECT_EQ(p.Number("_ASL", 0), 9);
    EXPECT_FALSE(p.Value("_Pull"));
    EXPECT_EQ(p.Text("new"), "1");
}

// Prefixes are case-sensitive: info, portf and ilist in lower case are ignored, though igroup is
// taken in lower case. A line starting with a lower-case a is a quote record whatever follows.
TEST(ServerLineRouter, Table) {
    struct Case {
        const char* line;
        ServerLineKind kind;
    } cases[] = {
        {"aXYZ r1", ServerLineKind::Quote},
        {"Aquote", ServerLineKind::Ignored},
        {"refresh-begin", ServerLineKind::RefreshBegin},
        {"FULL_REFRESH-END", ServerLineKind::FullRefreshEnd},
        {"latest-version:1.2", ServerLineKind::LatestVersion},
        {"INFO:x", ServerLineKind::Info},
        {"info:x", ServerLineKind::Ignored},
        {"?", ServerLineKind::Probe},
        {"ECHO x", ServerLineKind::Echo},
        {"FILE:1|x", ServerLineKind::File},
        {"START-MARKER", ServerLineKind::StartMarker},
        {"ilist:1", ServerLineKind::Ignored},
        {"ILIST:1", ServerLineKind::InstrumentList},
        {"igroup:1", ServerLineKind::InstrumentList},
        {"arcextension: D=1", ServerLineKind::Quote}, // lower-case a: a quote record
        {"ArcExtension: D=1", ServerLineKind::ArcExtension},
        {"graf_ds-begin x", ServerLineKind::ChartHistory},
        {"ndg:a|b", ServerLineKind::Ndg},
        {"PORTF:OK", ServerLineKind::Portfolio},
        {"portf:ok", ServerLineKind::Ignored},
        {"sendsmtp:ok a@b", ServerLineKind::SendSmtpOk},
        {"DYNALIST:X:a|b", ServerLineKind::DynaList},
        {"HN I|1|2|t|i|l|t", ServerLineKind::Headline},
        {"RESEND-CURRENT-ACTIVESET", ServerLineKind::ResendActiveSet},
        {"whatever", ServerLineKind::Ignored},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyServerLine(c.line), c.kind) << c.line;
}

TEST(ArchiveDepth, AnswerSetsNamedDepthsWithFallbacks) {
    ArchiveDepth d;
    // D=-5 and M=abc are refused, leaving 3653 and 20. Lower-case h sets H, and the unknown X is
    // skipped.
    ApplyArcExtension("ARCEXTENSION: D=-5 X=9 M=abc h=12 I", d);
    EXPECT_EQ(d.D, 3653);
    EXPECT_EQ(d.M, 20);
    EXPECT_EQ(d.H, 12);
    EXPECT_EQ(d.I, 5); // "I" is too short to count
}

} // namespace
} // namespace velq
