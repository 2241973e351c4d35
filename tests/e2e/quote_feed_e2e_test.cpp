// The session's quote feed against velqsim: after the start-up lookups, the rows of the codes
// subscribed fill with live values, phase and group names from the service's own lists.
#include "diagnostics/connection_log.h"
#include "service/main_line_handler.h"
#include "service/qt_ports.h"
#include "service/quote_feed.h"
#include "service/service_session.h"
#include "service/startup_lookups.h"
#include "tables/table_quote_sink.h"
#include "tables/table_rows.h"
#include "velqsim_process.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace velq::testing {
namespace {

// Every column the decoder names, in the order of the decoder's list.
ColumnCatalogue AllColumns() {
    // Each column of QuoteColumn from 0 to Count-1 becomes one lookup row named by the decoder, so
    // catalogue positions follow the enum; kind "ST" is the same for every row.
    std::vector<LookupRow> rows;
    for (int c = 0; c < static_cast<int>(QuoteColumn::Count); ++c)
        rows.push_back(
            {{"fld_ident", std::string(QuoteColumnName(static_cast<QuoteColumn>(c)))}, {"kind", "ST"}});
    return ColumnCatalogue::FromRows(rows);
}

// One table with its own sink on the feed, as each grid of the program has.
struct Table {
    // Members are built in declaration order, so rows exists before sink(rows) takes it; the sink
    // is registered last, after the rows and the catalogue are in place.
    Table(QuoteFeed& f, const ColumnCatalogue& catalogue,
          const std::vector<InstrumentEntry>& entries)
        : feed(f), sink(rows), columns(catalogue) {
        rows.Append(entries);
        sink.SetCatalogue(catalogue);
        feed.Sinks().Add(&sink);
    }
    // The feed is held by reference, so each Table must be destroyed before the feed it
    // unregisters from.
    ~Table() { feed.Sinks().Remove(&sink); }
    const QuoteRowState& Figures(std::string_view code) const {
        // An unknown code yields this shared empty state rather than a null reference, so the test
        // can bind references before any record arrives.
        static const QuoteRowState none;
        const CodeRows* c = rows.FindCode(code);
        return c != nullptr ? c->state : none;
    }
    std::string Text(int row, QuoteColumn column) const {
        // The column's name is mapped through the catalogue to the cell index, so Text depends on
        // the catalogue passed at construction.
        return rows.at(row).Cell(columns.IndexOf(QuoteColumnName(column)));
    }
    QuoteFeed& feed;
    TableRows rows;
    TableQuoteSink sink;
    const ColumnCatalogue& columns;
};

// Startup glue: the lookups and session pointers must be set before the session connects, since
// both callbacks dereference them.
class Host : public SessionHost {
public:
    void RunStartupLookups(std::function<void(bool)> done) override {
        lookups->Run([done](bool ok, const std::string&) { done(ok); });
    }
    void StartupFinished() override {
        // Sent only after the lookups finish; 11_NELDO appears twice and 11_LENAL carries "!", the
        // book suffix, and subscribed then releases the wait below.
        session->SendLine("AS-*,+11_NELDO,11_LENAL!,11_NELDO");
        subscribed = true;
    }
    StartupLookups* lookups = nullptr;
    ServiceSession* session = nullptr;
    bool subscribed = false;
};

TEST(QuoteFeedE2E, RowsFillWithLiveValuesAndTheServiceNames) {
    // A non-zero rate, unlike the quiet arguments' "--rate 0", so velqsim keeps producing quotes.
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
    const ColumnCatalogue catalogue = AllColumns();
    Table main_table(feed, catalogue, {{"11_NELDO", ""}, {"11_LENAL", ""}});
    // Lower-case on purpose: the equal Last checked below shows that one record reaches rows of
    // either case.
    Table other_table(feed, catalogue, {{"11_neldo", ""}});
    const QuoteRowState& neldo = main_table.Figures("11_NELDO");
    const QuoteRowState& neldo_again = other_table.Figures("11_neldo");
    const QuoteRowState& lenal = main_table.Figures("11_LENAL");

    session.StartAutoConnect(50);
    ASSERT_TRUE(SpinUntil([&] { return host.subscribed; }, 15000));
    EXPECT_TRUE(lookups.Loaded());
    EXPECT_GT(feed.Context().columns.size(), 40u);
    // Waits for both the plain quote and the book side, plus more than 20 decoded records.
    ASSERT_TRUE(SpinUntil(
        [&] { return neldo.Last != 0 && lenal.Bid != 0 && feed.Stats().records > 20; }, 10000));
    EXPECT_EQ(neldo_again.Last, neldo.Last);
    EXPECT_FALSE(neldo.Isin.empty());
    EXPECT_FALSE(neldo.GroupCode.empty());
    EXPECT_FALSE(main_table.Text(0, QuoteColumn::CO_FASE).empty()); // a phase name
    EXPECT_FALSE(main_table.Text(0, QuoteColumn::CO_GRUPPOMERC).empty());
    // The grid cell must differ from the raw group code, proving the name came from the service's
    // lookup list.
    EXPECT_NE(main_table.Text(0, QuoteColumn::CO_GRUPPOMERC),
              neldo.GroupCode); // a name, not the code
    EXPECT_FALSE(main_table.Text(1, QuoteColumn::CO_ACQ).empty());
    ASSERT_NE(feed.Last().Find("11_NELDO"), nullptr);
    EXPECT_GT(feed.Last().Find("11_NELDO")->last, 0);
    // Every record was decoded and taken by both sinks without a failure.
    EXPECT_EQ(feed.Stats().skipped, 0u);
    EXPECT_EQ(feed.Stats().sink_failures, 0u);
    session.Shutdown();
}

} // namespace
} // namespace velq::testing
