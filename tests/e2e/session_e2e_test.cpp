// The session core against a real velqsim on loopback: both logins, start-up, failures,
// reconnection, and SQL lookups while quotes flow.
#include "diagnostics/connection_log.h"
#include "service/main_line_handler.h"
#include "service/qt_ports.h"
#include "service/service_session.h"
#include "service/sql_query.h"
#include "velqsim_process.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace velq::testing {
namespace {

// Records what the session reports to its host: every status text, the number of times it entered
// Online, the number of times it entered AccessConnecting (one per connection attempt) and the
// number of rejected logins. The tests poll these through SpinUntil.
class Host : public SessionHost {
public:
    void StatusMessage(const std::string& text, bool) override { statuses.push_back(text); }
    void StateChanged(SessionState s) override {
        if (s == SessionState::Online)
            ++online_count;
        if (s == SessionState::AccessConnecting)
            ++attempts;
    }
    void LoginRejected() override { ++rejected; }
    // Prefix match: rfind with position 0 can only match at the start, so a status that begins
    // with the given text and carries more after it still counts.
    bool HasStatus(std::string_view prefix) const {
        for (const auto& s : statuses)
            if (s.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
    std::vector<std::string> statuses;
    int online_count = 0, attempts = 0, rejected = 0;
};

// Counts the quote lines the main line handler passes on, so a test can see that quotes are still
// arriving.
class QuoteCounter : public QuoteLineHandler {
public:
    void HandleQuoteLine(std::string_view) override { ++count; }
    int count = 0;
};

// Wires one complete client. The list, host, log and dispatcher are declared before session, so
// they exist when it is built and outlive it. Session in turn is declared before main, which
// receives it by reference, so main is destroyed first.
struct Client {
    explicit Client(std::vector<std::string> servers, std::string password = "demo",
                    SessionTiming timing = Fast())
        : list([](std::size_t n) { return n - 1; }) {
        list.Build(servers, {}, 9901);
        session = std::make_unique<ServiceSession>(MakeQtSessionPorts(), dispatcher, list, host,
                                                   &log, timing);
        SessionConfig c;
        c.user_id = "demo";
        c.password = std::move(password);
        c.login_domain = "VLQ";
        c.client_version_tag = " VelqApp 0.1.0";
        session->SetConfig(c);
        // The handler's working folder is the temporary directory, so anything it writes is
        // removed with the Client.
        main = std::make_unique<TMainLineHandler>(*session, dispatcher, &log,
                                                  work.path().toStdString());
        main->SetQuoteHandler(&quotes);
        // Each log entry is copied into entries for Logged(). The lambda captures this, so a
        // Client must stay where it was constructed.
        log.SetVisible(true);
        QObject::connect(&log, &ConnectionLog::entryAdded,
                         [this](const QString& e) { entries.push_back(e.toStdString()); });
    }
    // Short timers, so that failures and retries show up within a few seconds instead of at
    // production pace.
    static SessionTiming Fast() {
        SessionTiming t;
        t.connect_first_ms = 50;
        t.connect_retry_ms = 300;
        t.login_answer_ms = 1500;
        t.keepalive_tick_ms = 200;
        return t;
    }
    // Substring search over every entry logged so far.
    bool Logged(std::string_view needle) const {
        for (const auto& e : entries)
            if (e.find(needle) != std::string::npos)
                return true;
        return false;
    }

    QTemporaryDir work;
    TDispatcher dispatcher;
    TListaAccessServers list;
    Host host;
    ConnectionLog log;
    QuoteCounter quotes;
    std::unique_ptr<ServiceSession> session;
    std::unique_ptr<TMainLineHandler> main;
    std::vector<std::string> entries;
};

// A subscription line in the form FullSubscriptionLine builds: "AS-*", then "," and "+" followed
// by the codes joined with commas.
constexpr const char* kSomeCodes = "AS-*,+11_NELDO,11_LENAL,11_SIFER,11_ALCOF,11_CORBR";

std::string Local(int port) {
    return "127.0.0.1:" + std::to_string(port);
}

// A loopback port nobody listens on.
int ClosedPort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const int port = s.serverPort();
    s.close();
    return port;
}

// Startup only finishes after both hops: the access login, then the data server. The data port the
// session ended up using must equal velqsim's own. The logged login line must show the password
// masked and never in plain text.
TEST(SessionE2E, LogsInThroughBothHopsAndFinishesStartup) {
    VelqsimProcess sim;
    ASSERT_TRUE(sim.Ready());
    Client c({Local(sim.AccessPort())});
    c.session->StartAutoConnect();
    ASSERT_TRUE(SpinUntil([&] { return c.session->StartupDone(); }, 15000))
        << "state " << static_cast<int>(c.session->State()) << " error "
        << c.session->LastErrorText();
    EXPECT_EQ(c.session->State(), SessionState::Online);
    EXPECT_EQ(c.session->DataServerPort(), sim.DataPort());
    EXPECT_FALSE(c.session->LoginToken().empty());
    EXPECT_TRUE(c.Logged(">Ldemo@VLQ|SetSId:********"));
    EXPECT_FALSE(c.Logged("SetSId:demo"));
    EXPECT_TRUE(SpinUntil([&] { return c.session->ArchiveDepthWasReceived(); }, 5000));
}

// A refused password must stop auto-connect: the session returns to Idle and its connect timer is
// no longer running, so no retry follows.
TEST(SessionE2E, BadPasswordIsRefusedAndAsksForLogin) {
    VelqsimProcess sim;
    ASSERT_TRUE(sim.Ready());
    Client c({Local(sim.AccessPort())}, "wrong");
    c.session->StartAutoConnect();
    ASSERT_TRUE(SpinUntil([&] { return c.host.rejected > 0; }, 10000));
    EXPECT_EQ(c.session->State(), SessionState::Idle);
    EXPECT_EQ(c.session->LastErrorText(), "Accesso negato: password non valida");
    EXPECT_FALSE(c.session->ConnectTimer().IsActive());
}

// The first entry is a closed port, so its refusal appears as a status and the session moves on to
// velqsim. The attempts count covers both tries.
TEST(SessionE2E, RotatesPastARefusingServer) {
    VelqsimProcess sim;
    ASSERT_TRUE(sim.Ready());
    Client c({Local(ClosedPort()), Local(sim.AccessPort())});
    c.session->StartAutoConnect();
    ASSERT_TRUE(SpinUntil([&] { return c.session->State() == SessionState::Online; }, 15000));
    EXPECT_TRUE(c.host.HasStatus("Impossibile contattare il servizio [10061]"));
    EXPECT_GE(c.host.attempts, 2);
}

// The reset fault makes velqsim drop the link while quotes flow. Subscribing starts that flow, and
// a second Online state proves the session reconnected.
TEST(SessionE2E, ResetConnectionReconnects) {
    VelqsimProcess sim({"--fault", "reset-after=40", "--rate", "200"});
    ASSERT_TRUE(sim.Ready());
    Client c({Local(sim.AccessPort())});
    c.session->StartAutoConnect();
    ASSERT_TRUE(SpinUntil([&] { return c.host.online_count >= 1; }, 15000));
    c.session->SendLine(kSomeCodes);
    EXPECT_TRUE(SpinUntil([&] { return c.host.online_count >= 2; }, 20000))
        << "attempts " << c.host.attempts;
    // Setting VELQ_DUMP prints each log entry, cut to 200 characters, to help look into a failed
    // run.
    if (getenv("VELQ_DUMP"))
        for (const auto& e : c.entries)
            printf("%s\n", e.substr(0, 200).c_str());
}

// A silent server never answers the login within login_answer_ms, so the timeout status appears
// and a second attempt starts, while Online is never reached.
TEST(SessionE2E, SilentServerTimesOutAndRetries) {
    VelqsimProcess sim({"--fault", "silence"});
    ASSERT_TRUE(sim.Ready());
    Client c({Local(sim.AccessPort())});
    c.session->StartAutoConnect();
    ASSERT_TRUE(SpinUntil([&] { return c.host.attempts >= 2; }, 10000));
    EXPECT_TRUE(c.host.HasStatus("Superato tempo limite (2)"));
    EXPECT_EQ(c.host.online_count, 0);
}

// With these two timings several idle probes fall within the 2.5 s wait. The server answers each
// one, so the session must not drop the link.
TEST(SessionE2E, IdleOnlineSessionIsProbedAndStaysUp) {
    VelqsimProcess sim;
    ASSERT_TRUE(sim.Ready());
    SessionTiming t = Client::Fast();
    t.probe_idle_ms = 400;
    t.receive_timeout_ms = 1500;
    Client c({Local(sim.AccessPort())}, "demo", t);
    c.session->StartAutoConnect();
    ASSERT_TRUE(SpinUntil([&] { return c.session->StartupDone(); }, 15000));
    // The server answers the probes, so the session stays up across several periods.
    SpinUntil([] { return false; }, 2500);
    EXPECT_TRUE(c.Logged(">?"));
    EXPECT_EQ(c.session->State(), SessionState::Online);
    // An online_count of exactly 1 shows that no reconnect happened during the wait.
    EXPECT_EQ(c.host.online_count, 1);
}

// Collects the instrument codes of the service's SUBSET lists.
class SubsetCodes : public ServerLineSink {
public:
    // Only SUBSET lines are taken; returning false leaves every other line unhandled. For example,
    // "SUBSET:L:11_A=x|11_B=y" appends "11_A,11_B".
    bool HandleServerLine(ServerLineKind kind, std::string_view line) override {
        if (kind != ServerLineKind::Subset || line.rfind("SUBSET:", 0) != 0)
            return false;
        // Skips the 7 characters of "SUBSET:" and everything up to the next colon.
        std::string_view rest = line.substr(line.find(':', 7) + 1);
        while (!rest.empty()) {
            const std::size_t bar = rest.find('|');
            const std::string_view item = rest.substr(0, bar);
            // Keeps the text before '=' of each item, and joins items with commas across all
            // SUBSET lines received.
            codes += (codes.empty() ? "" : ",") + std::string(item.substr(0, item.find('=')));
            rest = bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1);
        }
        return true;
    }
    std::string codes;
};

// The codes from the startup SUBSET lines are subscribed. A SQL lookup is then sent over the same
// session, and the quote count must keep growing while its delayed answer is pending.
TEST(SessionE2E, SqlLookupWhileQuotesFlow) {
    // Answers to client lines come 300 ms late, so quotes keep arriving while the lookup
    // waits for its answer.
    VelqsimProcess sim({"--rate", "400", "--fault", "delay=300"});
    ASSERT_TRUE(sim.Ready());
    Client c({Local(sim.AccessPort())});
    SubsetCodes subsets;
    c.main->SetSink(&subsets);
    c.session->StartAutoConnect();
    ASSERT_TRUE(SpinUntil([&] { return c.session->StartupDone(); }, 15000));
    ASSERT_FALSE(subsets.codes.empty());

    c.session->SendLine("AS-*,+" + subsets.codes);
    ASSERT_TRUE(SpinUntil([&] { return c.quotes.count > 0; }, 5000));
    const int quotes_before = c.quotes.count;

    // The query sends its lines through the session and receives its answer through the shared
    // dispatcher. The test waits 16 s for the callback to fill codes.
    SqlQuery probe(c.dispatcher, [&](const std::string& l) { c.session->SendLine(l); });
    std::optional<SqlResult> codes;
    probe.Start("ANA", "select fld_ident,ita_desc from fielddefs order by id;", 15,
                [&](SqlResult& r) { codes = std::move(r); });
    ASSERT_TRUE(SpinUntil([&] { return codes.has_value(); }, 16000));
    EXPECT_TRUE(codes->ok) << codes->error;
    EXPECT_GT(codes->table.RowCount(), 0u);
    EXPECT_GT(c.quotes.count, quotes_before); // quotes kept flowing around the lookup
    EXPECT_EQ(c.session->State(), SessionState::Online);
}

} // namespace
} // namespace velq::testing
