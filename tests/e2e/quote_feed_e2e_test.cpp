// The session's quote feed against velqsim: after the start-up lookups, the rows of the codes
// subscribed fill with live values, phase and group names from the service's own lists.
#include "diagnostics/connection_log.h"
#include "service/main_line_handler.h"
#include "service/qt_ports.h"
#include "service/quote_feed.h"
#include "service/row_obj.h"
#include "service/service_session.h"
#include "service/startup_lookups.h"
#include "velqsim_process.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace velq::testing {
namespace {

class Cells : public QuoteCellWriter {
public:
    explicit Cells(const QuoteFeed& feed) : feed_(feed) {}
    void SetCells(std::span<const QuoteCellChange> changes) override {
        for (const QuoteCellChange& c : changes) {
            char buf[kMaxDisplayText];
            texts[c.column] = std::string(feed_.Formatter().Format(c.value, buf));
        }
    }
    std::map<QuoteColumn, std::string> texts;

private:
    const QuoteFeed& feed_;
};

class Host : public SessionHost {
public:
    void RunStartupLookups(std::function<void(bool)> done) override {
        lookups->Run([done](bool ok, const std::string&) { done(ok); });
    }
    void StartupFinished() override {
        session->SendLine("AS-*,+11_NELDO,11_LENAL!,11_NELDO");
        subscribed = true;
    }
    StartupLookups* lookups = nullptr;
    ServiceSession* session = nullptr;
    bool subscribed = false;
};

TEST(QuoteFeedE2E, RowsFillWithLiveValuesAndTheServiceNames) {
    VelqsimProcess sim({"--rate", "400"});
    ASSERT_TRUE(sim.Ready());
    QTemporaryDir work;
    ConnectionLog log;
    TDispatcher dispatcher;
    TListaAccessServers servers([](std::size_t n) { return n - 1; });
    servers.Build({"127.0.0.1:" + std::to_string(sim.AccessPort())}, {}, 9901);
    Host host;
    ServiceSession session(MakeQtSessionPorts(), dispatcher, servers, host, &log);
    SessionConfig config;
    config.user_id = "demo";
    config.password = "demo";
    session.SetConfig(config);
    TMainLineHandler main(session, dispatcher, &log, work.path().toStdString());
    QuoteFeed& feed = main.Quotes();
    feed.SetSeparators(',', '.');
    StartupLookups lookups(
        dispatcher, [&](const std::string& l) { session.SendLine(l); }, feed, &log);
    host.lookups = &lookups;
    host.session = &session;

    // NELDO twice (two tables), LENAL with its book.
    TRowObj neldo("11_NELDO", false, ""), neldo_again("11_neldo", false, ""),
        lenal("11_LENAL", true, "");
    Cells neldo_cells(feed), lenal_cells(feed);
    neldo.SetCells(&neldo_cells);
    lenal.SetCells(&lenal_cells);
    for (TRowObj* r : {&neldo, &neldo_again, &lenal})
        feed.Rows().Add(r);

    session.StartAutoConnect(50);
    ASSERT_TRUE(SpinUntil([&] { return host.subscribed; }, 15000));
    EXPECT_TRUE(lookups.Loaded());
    EXPECT_GT(feed.Context().columns.size(), 40u);
    ASSERT_TRUE(SpinUntil(
        [&] { return neldo.Last != 0 && lenal.Bid != 0 && feed.Stats().records > 20; }, 10000));
    EXPECT_EQ(neldo_again.Last, neldo.Last);
    EXPECT_FALSE(neldo.Isin.empty());
    EXPECT_FALSE(neldo.GroupCode.empty());
    EXPECT_FALSE(neldo_cells.texts[QuoteColumn::CO_FASE].empty()); // a phase name
    EXPECT_FALSE(neldo_cells.texts[QuoteColumn::CO_GRUPPOMERC].empty());
    EXPECT_NE(neldo_cells.texts[QuoteColumn::CO_GRUPPOMERC],
              neldo.GroupCode); // a name, not the code
    EXPECT_FALSE(lenal_cells.texts[QuoteColumn::CO_ACQ].empty());
    EXPECT_EQ(feed.Stats().skipped, 0u);
    EXPECT_EQ(feed.Stats().sink_failures, 0u);
    session.Shutdown();
}

} // namespace
} // namespace velq::testing
