// Whole exchanges through the fake socket: both logins, start-up, keep-alive, failures.
#include "base/crc.h"
#include "session_fixture.h"
#include "unpacker/lzw_encoder.h"

#include <algorithm>

namespace velq::testing {
namespace {

// Gives the position of the first match, or lines.size() when the line was never sent, which the
// ASSERT_LT below uses as the not-found check.
std::size_t IndexOf(const std::vector<std::string>& lines, std::string_view line) {
    return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

TEST_F(SessionFixture, LoginThroughBothHopsThenStartupMarker) {
    session_->RaiseEvent(SessionEvent::Start);
    EXPECT_EQ(socket().host, "hostA");
    EXPECT_EQ(socket().port, 7001);
    socket().Connect();
    // The answer arrives one byte at a time, its LF in a later read.
    const std::string welcome = "welcome 127.0.0.1:9100 [_AppName=Demo|_ASL=7|_XDDE=abc] TOKEN42\r";
    // The string ends in CR with no LF, and the checks below expect the session to have acted on
    // the line already, so a CR alone ends it.
    for (char c : welcome)
        socket().Receive(std::string(1, c));
    EXPECT_EQ(session_->State(), SessionState::DataConnecting);
    EXPECT_EQ(socket().host, "127.0.0.1");
    EXPECT_EQ(socket().port, 9100);
    EXPECT_EQ(session_->Switches().app_name, "Demo");
    EXPECT_EQ(session_->PrivateProfile(), "_XDDE=ab");
    EXPECT_EQ(session_->DigestDate(), "05032026");

    socket().Receive("\n"); // the LF of the welcome line, late: not a line of its own
    socket().Connect();
    // The data-server login is L followed by the token from the welcome line.
    EXPECT_EQ(socket().Lines().back(), "LTOKEN42");
    socket().Receive("welcome\r\n");
    ASSERT_EQ(session_->State(), SessionState::Online);
    // After a successful login the index equals the list's count, 2 here.
    EXPECT_EQ(session_->ServerIndex(), servers_.Count());

    const auto lines = socket().Lines();
    const std::vector<std::string> startup = {"ASL 7", "EXLIST", "LATEST-VERSION VelqApp 0.1.0",
                                              "INFO",  "TIME",   "ECHO START-MARKER"};
    // Each start-up line must be sent, and not before the one listed ahead of it; ASL 7 comes from
    // the _ASL=7 switch of the welcome.
    std::size_t last = 0;
    for (const auto& l : startup) {
        const std::size_t at = IndexOf(lines, l);
        ASSERT_LT(at, lines.size()) << l;
        EXPECT_GE(at, last) << l;
        last = at;
    }

    // The full re-subscription (the host's last start-up step) goes out before MARQUEE.
    bool marquee_before_resubscription = true;
    // The hook runs inside StartupFinished, so Sent there captures whether MARQUEE had already
    // gone out at that moment.
    host_.on_startup_finished = [&] { marquee_before_resubscription = Sent("MARQUEE"); };
    socket().Receive("START-MARKER\r\n");
    EXPECT_FALSE(marquee_before_resubscription);
    EXPECT_TRUE(session_->StartupDone());
    EXPECT_TRUE(Sent("MARQUEE"));
    EXPECT_TRUE(Sent("ARCEXTENSION"));
    EXPECT_EQ(host_.startup_finished, 1);

    // D is negative and M is not a number. The expected values are 3653 and 20 for them, 365 for
    // the absent H, and the sent 9 for I.
    socket().Receive("ARCEXTENSION: D=-5 X=9 M=abc I=9\r\n");
    EXPECT_EQ(session_->Depth().D, 3653);
    EXPECT_EQ(session_->Depth().M, 20);
    EXPECT_EQ(session_->Depth().I, 9);
    EXPECT_EQ(session_->Depth().H, 365);
    EXPECT_EQ(host_.archive_depth, 1);
}

TEST_F(SessionFixture, StartupMarkerSendsMarqueeThenArchiveDepthThenHeadlines) {
    // The channel value is padded with spaces, yet the expected headline request is HN NEWS.
    LogIn("welcome 127.0.0.1:9100 [_Channels= NEWS ] TOKEN\r\n");
    socket().sent.clear();
    socket().Receive("START-MARKER\r\n");
    const std::vector<std::string> expected = {"MARQUEE", "ARCEXTENSION", "HN NEWS"};
    EXPECT_EQ(socket().Lines(), expected);
}

TEST_F(SessionFixture, ReconnectRepeatsStartupButNotVersionOrArchiveDepth) {
    LogIn();
    // The first session gets its version answer and archive depth, which the second session is
    // expected not to ask for again.
    socket().Receive("LATEST-VERSION:1.0 0.9\r\nSTART-MARKER\r\nARCEXTENSION: D=100\r\n");
    socket().PeerClose();
    EXPECT_EQ(session_->State(), SessionState::Idle);
    socket().sent.clear();
    LogIn();
    socket().Receive("START-MARKER\r\n");
    EXPECT_TRUE(Sent("ECHO START-MARKER"));
    EXPECT_FALSE(Sent("LATEST-VERSION VelqApp 0.1.0"));
    EXPECT_FALSE(Sent("ARCEXTENSION"));
    EXPECT_TRUE(Sent("MARQUEE"));
}

TEST_F(SessionFixture, KeepAliveProbesThenTimesOut) {
    LogIn();
    socket().Receive("START-MARKER\r\n");
    ASSERT_TRUE(keepalive().IsActive());
    // At 20000 ms of silence no probe goes out, and at 20001 one does. Then 19 ticks of 2000 reach
    // 58001 without a second probe, and one more tick, at 60001, ends the session.
    clock().now += 20000;
    keepalive().Fire();
    EXPECT_FALSE(Sent("?")); // exactly 20000 ms is not yet idle
    clock().now += 1;
    keepalive().Fire();
    EXPECT_TRUE(Sent("?"));
    EXPECT_EQ(session_->State(), SessionState::Online);
    for (int tick = 0; tick < 19; ++tick) { // the rest of the silence: no second probe
        clock().now += 2000;
        keepalive().Fire();
    }
    EXPECT_EQ(SentCount("?"), 1);
    clock().now += 2000; // 60001 since the last line
    keepalive().Fire();
    EXPECT_EQ(session_->State(), SessionState::Idle);
    EXPECT_FALSE(socket().open);
    EXPECT_EQ(host_.statuses.back(), "Timeout");
}

TEST_F(SessionFixture, KeepAliveProbesOncePerSilenceAndResendsANonEmptySet) {
    LogIn();
    socket().Receive("START-MARKER\r\n");
    host_.active_set_empty = false;
    for (int silence = 1; silence <= 2; ++silence) {
        // Fifteen ticks of 2000 ms make 30000 ms. Each silence gets one probe and, since the host
        // reports a non-empty set, one resend.
        for (int tick = 0; tick < 15; ++tick) { // 30 s without a line
            clock().now += 2000;
            keepalive().Fire();
        }
        EXPECT_EQ(SentCount("?"), silence);
        EXPECT_EQ(host_.resends, silence);
        socket().Receive("!\r\n"); // the service answers: a new silence starts
    }
    EXPECT_EQ(session_->State(), SessionState::Online);
}

TEST_F(SessionFixture, MissingStartupMarkerEndsSessionWithStepLabel) {
    LogIn();
    // The session is logged in but has no START-MARKER yet: 20001 ms later it ends, and the status
    // names step (3).
    clock().now += 20001;
    keepalive().Fire();
    EXPECT_EQ(session_->State(), SessionState::Idle);
    EXPECT_EQ(host_.statuses.back(), "Superato tempo limite (3)");
}

TEST_F(SessionFixture, SlowStartupLookupsKeepSessionButDelayTheMarkerEnd) {
    host_.hold_lookups = true;
    LogIn();
    socket().Receive("START-MARKER\r\n");
    EXPECT_FALSE(session_->StartupDone());
    EXPECT_FALSE(Sent("MARQUEE"));
    // Completing the held lookups is what finishes start-up and sends MARQUEE.
    host_.held(true);
    EXPECT_TRUE(session_->StartupDone());
    EXPECT_TRUE(Sent("MARQUEE"));
}

TEST_F(SessionFixture, LookupsOfAnEndedSessionDoNotFinishTheNextOne) {
    host_.hold_lookups = true;
    LogIn();
    socket().Receive("START-MARKER\r\n");
    // The first session's completion is taken out of held before that session is closed and a new
    // one logged in.
    auto stale = std::move(host_.held);
    socket().PeerClose();
    LogIn();
    socket().sent.clear();
    // Calling it now must leave the new session's start-up unfinished and send nothing.
    stale(true);
    EXPECT_FALSE(session_->StartupDone());
    EXPECT_FALSE(Sent("MARQUEE"));
}

TEST_F(SessionFixture, BadPasswordStopsRetriesAndAsksForLogin) {
    session_->StartAutoConnect();
    connect_timer().Fire();
    EXPECT_EQ(session_->State(), SessionState::AccessConnecting);
    // Once an attempt is under way, the connect timer runs at 4000 ms.
    EXPECT_EQ(connect_timer().Interval(), 4000);
    socket().Connect();
    socket().Receive("invalid login\r\n");
    // An invalid login stops the retry timer, resets the server index to 0 and tells the host;
    // ResumeAfterLogin restarts the timer at 200 ms.
    EXPECT_EQ(session_->State(), SessionState::Idle);
    EXPECT_EQ(session_->ServerIndex(), 0u);
    EXPECT_FALSE(connect_timer().IsActive());
    EXPECT_EQ(host_.login_rejected, 1);
    EXPECT_EQ(session_->LastErrorText(), "Accesso negato: password non valida");
    session_->ResumeAfterLogin();
    EXPECT_TRUE(connect_timer().IsActive());
    EXPECT_EQ(connect_timer().Interval(), 200);
}

TEST_F(SessionFixture, AccessAnswersOtherThanWelcomeFail) {
    struct Case {
        const char* answer;
        const char* error;
        bool retries;
    } cases[] = {
        {"not available now", "Il servizio richiesto non è al momento disponibile", true},
        {"welcome host [x=1] T", "Risposta non valida dal servizio", true},
        {"something else", "something else", true},
        {"User account has expired", "User account has expired", false},
    };
    // Unrecognised answers become the error text word for word; only the expired account stops the
    // retry timer.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        session_->StartAutoConnect();
        connect_timer().Fire();
        socket().Connect();
        socket().Receive(std::string(c.answer) + "\r\n");
        EXPECT_EQ(session_->State(), SessionState::Idle);
        EXPECT_EQ(session_->LastErrorText(), c.error);
        EXPECT_EQ(connect_timer().IsActive(), c.retries);
    }
}

TEST_F(SessionFixture, ServerRotationWalksTheListAndStartsOver) {
    session_->StartAutoConnect();
    std::vector<std::string> tried;
    for (int i = 0; i < 3; ++i) {
        connect_timer().Fire();
        ASSERT_EQ(session_->State(), SessionState::AccessConnecting);
        tried.push_back(socket().host + ":" + std::to_string(socket().port));
        // Each attempt fails with the refused code, so the next timer shot takes the next server;
        // after hostB the list wraps back to hostA.
        socket().Fail(10061);
        EXPECT_EQ(session_->State(), SessionState::Idle);
    }
    EXPECT_EQ(tried, (std::vector<std::string>{"hostA:7001", "hostB:7002", "hostA:7001"}));
    EXPECT_EQ(host_.statuses[host_.statuses.size() - 4], "Accesso al servizio (2)...");
}

TEST_F(SessionFixture, SecondWelcomeInTheSamePacketIsIgnored) {
    session_->RaiseEvent(SessionEvent::Start);
    socket().Connect();
    socket().Receive("welcome h1:9100 [] T1\r\nwelcome h2:9200 [] T2\r\nLATEST-VERSION:2.0\r\n");
    // Only the first welcome is acted on: host h1 and token T1 stay, and the state remains
    // DataConnecting.
    EXPECT_EQ(session_->State(), SessionState::DataConnecting);
    EXPECT_EQ(session_->DataServerHost(), "h1");
    EXPECT_EQ(session_->LoginToken(), "T1");
}

TEST_F(SessionFixture, ServerLinesOfTheSessionAreAnswered) {
    LogIn();
    // The expected answers: ? gets !, ECHO text comes back trimmed, INFO text after the colon is
    // stored, and &NBSP; in MARQUEE becomes a space with the ends trimmed.
    socket().Receive("?\r\nECHO  hello there \r\nINFO:Server 7\r\nMARQUEE: a&NBSP;b \r\n");
    EXPECT_TRUE(Sent("!"));
    EXPECT_TRUE(Sent("hello there"));
    EXPECT_EQ(main_->ServerInfo(), "Server 7");
    EXPECT_EQ(main_->MarqueeText(), "a b");
}

// Builds the escaped form these tests feed the session: CR becomes backslash-1 and a backslash is
// doubled.
std::string Escape(const std::string& raw) {
    std::string out;
    for (char c : raw) {
        if (c == '\r')
            out += "\\1";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

// A #-line is #, then the CRC16 of the escaped payload (low byte first, then high byte), then the
// payload; corrupt_crc flips the lowest bit of the CRC.
std::string HashLine(const std::string& text, bool corrupt_crc = false) {
    const std::string payload = Escape(EncodeLzw(text));
    std::uint16_t crc = Crc16Mcrf4xx(payload);
    if (corrupt_crc)
        crc ^= 1;
    std::string line = "#";
    line += static_cast<char>(crc & 0xFF);
    line += static_cast<char>(crc >> 8);
    return line + payload;
}

TEST_F(SessionFixture, CompressedLinesAreExpandedAndBadOnesDroppedAlone) {
    LogIn();
    std::vector<std::string> seen;
    dispatcher_.Subscribe("probe", [&](int, std::string_view line, bool& handled, int) {
        seen.emplace_back(line);
        handled = true;
    });
    // The packet has five lines: a valid #-line, one with a bad CRC, an @-line with no CRC, an
    // @-line with a backslash-2 escape that Escape never produces, and a plain line. Only the bad
    // two are dropped, and the rest arrive in order.
    const std::string packet =
        HashLine("aXYZ record one") + "\r\n" + HashLine("aXYZ broken", true) + "\r\n" + "@" +
        Escape(EncodeLzw("aXYZ at form")) + "\r\n" + "@bad\\2esc\r\n" + "plain\r\n";
    socket().Receive(packet);
    EXPECT_EQ(seen, (std::vector<std::string>{"aXYZ record one", "aXYZ at form", "plain"}));
    EXPECT_EQ(session_->State(), SessionState::Online);
}

TEST_F(SessionFixture, CredentialChangeWhileOnlineEndsSessionAndRestartsFromFirstServer) {
    LogIn();
    session_->ChangeCredentials("DEMO", "pw"); // same user (any case), same password
    EXPECT_EQ(session_->State(), SessionState::Online);
    // A different user ends the session, saves user state, returns to the first server and rearms
    // the connect timer at 200 ms. The next login carries the new user and password.
    session_->ChangeCredentials("other", "pw2");
    EXPECT_EQ(session_->State(), SessionState::Idle);
    EXPECT_EQ(host_.saves, 1);
    EXPECT_EQ(session_->ServerIndex(), 0u);
    EXPECT_EQ(connect_timer().Interval(), 200);
    connect_timer().Fire();
    socket().Connect();
    EXPECT_EQ(socket().Lines().back(), "Lother@VLQ|SetSId:pw2");
}

} // namespace
} // namespace velq::testing
