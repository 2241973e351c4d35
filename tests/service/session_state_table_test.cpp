// Event x state -> action, next state, step timer and line sent, one row per case.
#include "session_fixture.h"

namespace velq::testing {
namespace {

enum class Pre { None, SocketCode }; // how the event is raised

// Each row is one case: the session is forced into from and the event is raised. Then the state,
// step timer, last line sent, socket close and last status are compared.
struct Row {
    const char* name;
    SessionState from;
    SessionEvent event;
    int socket_code; // with Pre::SocketCode: raised through the socket's error notification
    Pre pre;
    SessionState to;
    int step_ms;            // 0: step timer not running afterwards
    const char* step_label; // nullptr: not checked
    const char* line_sent;  // nullptr: nothing sent
    bool socket_closed;
    const char* status; // last status text, nullptr: not checked
};

// Step timer lengths are 30000 ms for steps (1) and (3) and 20000 ms for step (2). After
// ForceState no welcome has been read, so the data-server row expects L with nothing after it.
const Row kRows[] = {
    {"start from idle opens the first server", SessionState::Idle, SessionEvent::Start, 0,
     Pre::None, SessionState::AccessConnecting, 30000, "(1)", nullptr, true,
     "Accesso al servizio..."},
    {"connected to access server sends login", SessionState::AccessConnecting,
     SessionEvent::Connected, 0, Pre::None, SessionState::AccessLoginSent, 20000, "(2)",
     "Ldemo@VLQ|SetSId:pw", false, nullptr},
    {"connected to data server sends token", SessionState::DataConnecting, SessionEvent::Connected,
     0, Pre::None, SessionState::DataLoginSent, 30000, "(3)", "L", false,
     "Login su Server dei dati..."},
    {"connected in an unexpected state closes", SessionState::AccessLoginSent,
     SessionEvent::Connected, 0, Pre::None, SessionState::Idle, 0, nullptr, nullptr, true, nullptr},
    {"reset while online closes", SessionState::Online, SessionEvent::Error, 10054, Pre::SocketCode,
     SessionState::Idle, 0, nullptr, nullptr, true, "Errore socket 10054 (Receive)"},
    {"would-block while online does nothing", SessionState::Online, SessionEvent::Error, 10035,
     Pre::SocketCode, SessionState::Online, 0, nullptr, nullptr, false, nullptr},
    {"protocol error while online stays online", SessionState::Online, SessionEvent::Error, 0,
     Pre::None, SessionState::Online, 0, nullptr, nullptr, false, nullptr},
    {"refused while connecting to access server", SessionState::AccessConnecting,
     SessionEvent::Error, 10061, Pre::SocketCode, SessionState::Idle, 0, nullptr, nullptr, true,
     "Impossibile contattare il servizio [10061]"},
    {"refused while connecting to data server", SessionState::DataConnecting, SessionEvent::Error,
     10061, Pre::SocketCode, SessionState::Idle, 0, nullptr, nullptr, true,
     "Impossibile connettersi al servizio DS [10061]"},
    {"timeout while connecting keeps the socket", SessionState::AccessConnecting,
     SessionEvent::Timeout, 0, Pre::None, SessionState::Idle, 0, nullptr, nullptr, false, nullptr},
    {"timeout waiting for the login answer closes", SessionState::AccessLoginSent,
     SessionEvent::Timeout, 0, Pre::None, SessionState::Idle, 0, nullptr, nullptr, true,
     "Superato tempo limite "},
    {"peer closes an online session", SessionState::Online, SessionEvent::Disconnected, 0,
     Pre::None, SessionState::Idle, 0, nullptr, nullptr, true, "Disconnesso dal server dei dati"},
    {"access granted moves to the data server", SessionState::AccessLoginSent,
     SessionEvent::AccessGranted, 0, Pre::None, SessionState::DataConnecting, 30000, "(3)", nullptr,
     true, nullptr},
    {"data login done goes online and sends start-up", SessionState::DataLoginSent,
     SessionEvent::DataLoginDone, 0, Pre::None, SessionState::Online, 0, nullptr,
     "ECHO START-MARKER", false, nullptr},
    {"line received changes nothing", SessionState::Online, SessionEvent::LineReceived, 0,
     Pre::None, SessionState::Online, 0, nullptr, nullptr, false, nullptr},
    {"tunnel open on the access hop sends login", SessionState::ProxyHandshake,
     SessionEvent::TunnelOpen, 0, Pre::None, SessionState::AccessLoginSent, 20000, "(2)",
     "Ldemo@VLQ|SetSId:pw", false, nullptr},
};

// Joins the fixture with gtest's parameter interface, so each kRows entry runs against a freshly
// built session.
class SessionStateTable : public SessionFixture, public ::testing::WithParamInterface<Row> {};

TEST_P(SessionStateTable, EventInState) {
    const Row& row = GetParam();
    SCOPED_TRACE(row.name);
    // ForceState skips the steps before from, and the socket is marked open so that a close has an
    // open socket to act on.
    session_->ForceState(row.from);
    socket().open = true;
    // These counts are taken before the event, so only what this event sends or closes is
    // compared.
    const int closes_before = socket().closes;
    const std::size_t sent_before = socket().sent.size();

    // SocketCode rows go through the socket's failure path so the session sees the code; the other
    // rows raise the event directly, with no socket error recorded.
    if (row.pre == Pre::SocketCode)
        socket().Fail(row.socket_code);
    else
        session_->RaiseEvent(row.event);

    EXPECT_EQ(session_->State(), row.to);
    // A zero step_ms means the step timer must be stopped after the event, not merely left at some
    // interval.
    EXPECT_EQ(step().IsActive(), row.step_ms != 0);
    if (row.step_ms != 0)
        EXPECT_EQ(step().Interval(), row.step_ms);
    if (row.step_label != nullptr)
        EXPECT_EQ(session_->StepLabel(), row.step_label);
    const auto lines = socket().Lines();
    if (row.line_sent == nullptr) {
        EXPECT_EQ(lines.size(), sent_before);
    } else {
        ASSERT_GT(lines.size(), sent_before);
        EXPECT_EQ(lines.back(), row.line_sent);
    }
    EXPECT_EQ(socket().closes > closes_before, row.socket_closed);
    if (row.status != nullptr) {
        ASSERT_FALSE(host_.statuses.empty());
        // rfind at position 0 is a prefix test, so "Superato tempo limite " matches whatever step
        // number follows it.
        EXPECT_EQ(host_.statuses.back().rfind(row.status, 0), 0u) << host_.statuses.back();
    }
}

// gtest parameter names may hold only letters, digits and underscores, so every other character of
// the row name becomes _.
INSTANTIATE_TEST_SUITE_P(Rows, SessionStateTable, ::testing::ValuesIn(kRows), [](const auto& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
});

TEST_F(SessionFixture, StartWhileNotIdleIsReportedAndChangesNothing) {
    session_->ForceState(SessionState::Online);
    session_->RaiseEvent(SessionEvent::Start);
    EXPECT_EQ(session_->State(), SessionState::Online);
    ASSERT_EQ(host_.exceptions.size(), 1u);
    // The report carries the numeric values of the event and the state; RaiseEventNumber reports a
    // raw number the same way.
    EXPECT_EQ(host_.exceptions[0], "unhandled Evt=0, State=8");
    session_->RaiseEventNumber(12);
    EXPECT_EQ(host_.exceptions.back(), "unhandled Evt=12, State=8");
}

TEST_F(SessionFixture, StartWithoutUserDoesNothing) {
    SessionConfig c = session_->Config();
    c.user_id.clear();
    session_->SetConfig(c);
    // With an empty user id, Start leaves the session Idle and never opens the socket.
    session_->RaiseEvent(SessionEvent::Start);
    EXPECT_EQ(session_->State(), SessionState::Idle);
    EXPECT_EQ(socket().opens, 0);
}

TEST_F(SessionFixture, ProtocolErrorOnlineDropsOnlyPendingBytes) {
    LogIn();
    // These bytes have no line end, so they wait as a partial line until the protocol error drops
    // them.
    socket().Receive("partial line without end");
    session_->RaiseEvent(SessionEvent::Error); // LastSocketError is 0: a protocol error
    EXPECT_EQ(session_->State(), SessionState::Online);
    socket().Receive("?\r\n");
    EXPECT_EQ(socket().Lines().back(), "!"); // the partial bytes did not prefix this line
}

TEST_F(SessionFixture, StaleSocketErrorDoesNotLeakIntoTheNextSession) {
    LogIn();
    // The failure records its code in the ending session. The next login is expected to clear it
    // to 0, so a later Error counts as a protocol error and does not close.
    socket().Fail(10054);
    EXPECT_EQ(session_->State(), SessionState::Idle);
    LogIn();
    EXPECT_EQ(session_->LastSocketError(), 0);
    session_->RaiseEvent(SessionEvent::Error); // protocol error: must not close
    EXPECT_EQ(session_->State(), SessionState::Online);
}

} // namespace
} // namespace velq::testing
