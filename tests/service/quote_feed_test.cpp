// The quote codec plugged into the session: lines that arrive on the socket (plain and
// compressed) reach the table sink of every table that shows the code, with the session's
// switches, the display separators and the start-up lookups in the decoding context.
#include "base/crc.h"
#include "diagnostics/connection_log.h"
#include "service/data_packet.h"
#include "service/quote_feed.h"
#include "session_fixture.h"
#include "tables/table_quote_sink.h"
#include "tables/table_rows.h"
#include "unpacker/lzw_encoder.h"

#include <functional>
#include <map>
#include <stdexcept>

namespace velq::testing {
namespace {

// A catalogue with every column the decoder names, after a few unnamed places for the fields
// addressed by definition index ("#3" is the fourth).
constexpr int kUnnamed = 8;
const ColumnCatalogue& AllColumns() {
    static const ColumnCatalogue catalogue = [] {
        std::vector<LookupRow> rows(kUnnamed, LookupRow{{"kind", "ST"}});
        for (int c = 1; c < static_cast<int>(QuoteColumn::Count); ++c)
            rows.push_back({{"fld_ident", std::string(QuoteColumnName(static_cast<QuoteColumn>(c)))},
                            {"kind", "ST"}});
        return ColumnCatalogue::FromRows(rows);
    }();
    return catalogue;
}

// Told when the first cell of a record changes; takes the changes at once, as a grid's frame
// would, so that every record tells it again.
class RowWatch : public RowsObserver {
public:
    explicit RowWatch(TableRows& rows) : rows_(rows) {}
    void RowsAboutToReset() override {}
    void RowsReset() override {}
    void RowsAboutToAppend(int, int) override {}
    void RowsAppended() override {}
    void CellsDirty() override {
        rows_.TakeDirty([](int, int) {});
        if (throw_on_write)
            throw std::runtime_error("cell refused");
        if (on_write)
            on_write();
    }
    bool throw_on_write = false;
    std::function<void()> on_write;

private:
    TableRows& rows_;
};

// A table showing one code, with its own sink registered with the session's feed.
struct GridRow {
    GridRow(QuoteFeed& f, std::string code) : feed(f), sink(rows), cells(*this), watch(rows) {
        rows.Append(std::move(code), "");
        rows.SetObserver(&watch);
        sink.SetCatalogue(AllColumns());
        feed.Sinks().Add(&sink);
    }
    ~GridRow() { feed.Sinks().Remove(&sink); }

    // The row's figures (net change, trend, ...), kept per code.
    const QuoteRowState& figures() const { return rows.FindCode(rows.at(0).code)->state; }
    const TickState& Tick(TickChannel channel) const { return rows.at(0).Tick(channel); }

    // The texts of the row's cells as the grid paints them.
    struct Texts {
        explicit Texts(const GridRow& r) : row(r) {}
        std::string Cell(const std::string& column) const {
            const int at = column[0] == '#' ? std::stoi(column.substr(1))
                                            : AllColumns().IndexOf(column);
            return row.rows.at(0).Cell(at);
        }
        bool empty() const { return row.rows.at(0).cells.empty(); }
        const GridRow& row;
    };

    QuoteFeed& feed;
    TableRows rows;
    TableQuoteSink sink;
    Texts cells;
    RowWatch watch;
};

std::string HashLine(const std::string& text) {
    std::string payload;
    for (char c : EncodeLzw(text)) {
        if (c == '\r')
            payload += "\\1";
        else if (c == '\\')
            payload += "\\\\";
        else
            payload += c;
    }
    const std::uint16_t crc = Crc16Mcrf4xx(payload);
    std::string line = "#";
    line += static_cast<char>(crc & 0xFF);
    line += static_cast<char>(crc >> 8);
    return line + payload;
}

class QuoteFeedTest : public SessionFixture {
protected:
    QuoteFeed& feed() { return main_->Quotes(); }
};

TEST_F(QuoteFeedTest, LinesFromTheSocketReachEveryRowOfTheirCode) {
    LogIn();
    feed().SetSeparators(',', '.');
    GridRow abc(feed(), "12ABC");
    GridRow abc_again(feed(), "12abc"); // the same instrument twice, in another case
    GridRow other(feed(), "12XYZ");
    GridRow unrelated(feed(), "12NOT");

    // One plain line and one compressed line with two records.
    socket().Receive("a12ABCr1E5f1E4\r\n" + HashLine("a12XYZn12NAl11Na12ABCh1E6") + "\r\n");

    for (const GridRow* r : {&abc, &abc_again}) {
        EXPECT_DOUBLE_EQ(r->figures().Last, 1.55);
        EXPECT_EQ(r->figures().LastTrend, '+');
        EXPECT_DOUBLE_EQ(r->figures().Bid, 1.54);
        EXPECT_DOUBLE_EQ(r->figures().Ask, 1.56);
        EXPECT_EQ(r->cells.Cell("CO_PREZZO"), "1,55");
        EXPECT_EQ(r->cells.Cell("CO_TENDENZA"), "+");
        EXPECT_EQ(r->cells.Cell("CO_ACQ"), "1,54");
    }
    EXPECT_DOUBLE_EQ(other.figures().Open, 12000.1);
    EXPECT_EQ(other.cells.Cell("CO_APERT"), "12.000,1");
    // Net change against the open while there is no trade yet.
    EXPECT_EQ(other.cells.Cell("CO_VARNETTA"), "+1.000,1");
    EXPECT_TRUE(unrelated.cells.empty());
    EXPECT_EQ(feed().Stats().lines, 2u);
    EXPECT_EQ(feed().Stats().records, 3u);
}

TEST_F(QuoteFeedTest, RowRulesOfTheRecordHoldThroughTheFeed) {
    LogIn();
    GridRow fc(feed(), "FCIDX");
    EXPECT_EQ(fc.figures().LevelKind, 'F'); // before any level field
    GridRow r(feed(), "11_ABC");

    const struct {
        const char* line;
        int fade_before;
        double bid;
        int fade;
        char trend;
    } steps[] = {
        {"a11_ABCf10E", 0, 10.5, 0, ' '},                   // the first value never flashes
        {"a11_ABCf10F", 0, 10.6, kFadeSteps, '+'}, // moves up
        {"a11_ABCf10F", 3, 10.6, 3, '+'},                   // equal: fade and mark kept
        {"a11_ABCf10D", 3, 10.4, kFadeSteps, '-'},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.line);
        while (r.Tick(TickChannel::Bid).fade > s.fade_before)
            r.rows.FadeRows(0, 1);
        feed().HandleQuoteLine(s.line);
        EXPECT_DOUBLE_EQ(r.figures().Bid, s.bid);
        EXPECT_EQ(r.Tick(TickChannel::Bid).fade, s.fade);
        EXPECT_EQ(r.Tick(TickChannel::Bid).trend, s.trend);
    }
    feed().HandleQuoteLine("a11_ABCp0");
    EXPECT_EQ(r.cells.Cell("CO_VAR"), ""); // no open, no last: no change shown
    feed().HandleQuoteLine("a11_ABCl10t11wK10zL3B");
    EXPECT_DOUBLE_EQ(r.figures().PrevClose, 10);
    EXPECT_EQ(r.figures().LastTrend, '-');
    EXPECT_DOUBLE_EQ(r.figures().ControlChangePct, 10.0);
    EXPECT_EQ(r.cells.Cell("CO_VARNETTA"), "+1");
    EXPECT_EQ(r.cells.Cell("CO_VARCONTROLLO"), "+10.00");
    EXPECT_EQ(r.figures().LevelCount, 3);
    EXPECT_EQ(r.figures().LevelKind, 'B');
    feed().HandleQuoteLine("a11_ABCw310");
    EXPECT_DOUBLE_EQ(r.figures().RefWeek, 10);
    EXPECT_EQ(r.cells.Cell("CO_PERF_1SETTIMANA"), "+10.00");
    feed().HandleQuoteLine("a11_ABCq1E5");
    EXPECT_EQ(r.cells.Cell("CO_VAR"), "-1.55");
}

TEST_F(QuoteFeedTest, HideIdBorsaComesFromTheSessionSwitches) {
    LogIn("welcome 127.0.0.1:9100 [_AppName=Demo|_HideIdBorsa=1] TOKEN\r\n");
    GridRow r(feed(), "12_ABC~");
    socket().Receive("a12_ABC~r1\r\n");
    EXPECT_EQ(r.cells.Cell("CO_CODICE"), "ABC");
}

TEST_F(QuoteFeedTest, AFailingRowOrConsumerLosesOnlyItsOwnUpdate) {
    ConnectionLog log;
    log.SetVisible(true);
    std::vector<std::string> entries;
    QObject::connect(&log, &ConnectionLog::entryAdded,
                     [&](const QString& e) { entries.push_back(e.toStdString()); });
    QuoteFeed feed(nullptr, &log);

    class Throwing : public QuoteSink {
    public:
        void OnRecord(const QuoteRecord&) override { throw std::runtime_error("depth window"); }
    } throwing;
    class Counting : public QuoteSink {
    public:
        void OnRecord(const QuoteRecord& r) override { records += r.opens; }
        int records = 0;
    } counting;
    feed.Sinks().Add(&throwing);
    feed.Sinks().Add(&counting);
    GridRow bad(feed, "X");
    GridRow good(feed, "X");
    bad.watch.throw_on_write = true;

    feed.HandleQuoteLine("aXr1aXr2");
    EXPECT_DOUBLE_EQ(good.figures().Last, 2);
    EXPECT_EQ(good.cells.Cell("CO_PREZZO"), "2");
    EXPECT_EQ(counting.records, 2);
    EXPECT_EQ(feed.Stats().sink_failures, 4u); // two rows of the bad writer, two of the sink
    bool logged = false;
    for (const auto& e : entries)
        logged = logged || e.find("EXCPTN: quote consumer 1: depth window") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(QuoteFeedTest, RowsChangedByACellWriterTakeEffectAfterTheRecord) {
    QuoteFeed feed;
    GridRow first(feed, "X");
    auto second = std::make_unique<GridRow>(feed, "X");
    GridRow late(feed, "X");
    feed.Sinks().Remove(&late.sink); // put on again from inside the walk below
    // The first table's writer takes the second table off the feed and puts another on, mid-walk.
    first.watch.on_write = [&] {
        if (second) {
            feed.Sinks().Remove(&second->sink);
            feed.Sinks().Add(&late.sink);
        }
    };
    feed.HandleQuoteLine("aXr1");
    EXPECT_DOUBLE_EQ(second->figures().Last, 0); // removed before its turn
    EXPECT_DOUBLE_EQ(late.figures().Last, 0);    // joins from the next record
    first.watch.on_write = nullptr;
    second.reset();
    feed.HandleQuoteLine("aXr2");
    EXPECT_DOUBLE_EQ(late.figures().Last, 2);
    EXPECT_EQ(feed.Sinks().size(), 3u); // the last values and the two tables of X
}

TEST_F(QuoteFeedTest, MalformedFieldsAreSkippedAndReportedSparingly) {
    ConnectionLog log;
    log.SetVisible(true);
    log.SetShowEvents(true);
    std::vector<std::string> warnings;
    QObject::connect(&log, &ConnectionLog::entryAdded, [&](const QString& e) {
        if (e.startsWith("WARNING"))
            warnings.push_back(e.toStdString());
    });
    QuoteFeed feed(nullptr, &log);
    GridRow r(feed, "X");
    feed.HandleQuoteLine("aXr" + std::string(60, '9') + "f2bJ");
    EXPECT_DOUBLE_EQ(r.figures().Bid, 2); // the rest of the line was decoded
    EXPECT_DOUBLE_EQ(r.figures().Last, 0);
    EXPECT_EQ(feed.Stats().skipped, 2u);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("quote line: "), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("2 fields skipped"), std::string::npos) << warnings[0];
    feed.HandleQuoteLine("aXbJ");
    EXPECT_EQ(warnings.size(), 1u); // within the second: counted, not logged
    EXPECT_EQ(feed.Stats().skipped, 3u);
}

DataTable Packet(const std::string& xml) {
    DataTable t;
    std::string why;
    EXPECT_TRUE(ReadDataPacket(xml, t, why)) << why;
    return t;
}

TEST_F(QuoteFeedTest, LookupAnswersFillTheDecodingContext) {
    QuoteFeed feed;
    const DataTable phases =
        Packet("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
               "<FIELD attrname=\"code\" fieldtype=\"string\" WIDTH=\"1\"/>"
               "<FIELD attrname=\"name\" fieldtype=\"string\" WIDTH=\"40\"/>"
               "</FIELDS></METADATA><ROWDATA><ROW code=\"n\" name=\"Continua\"/>"
               "<ROW code=\"Z\" name=\"Asta à chiusura\"/></ROWDATA></DATAPACKET>");
    const DataTable groups = Packet("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                                    "<FIELD attrname=\"kind\" fieldtype=\"string\" WIDTH=\"20\"/>"
                                    "<FIELD attrname=\"code\" fieldtype=\"string\" WIDTH=\"10\"/>"
                                    "<FIELD attrname=\"name\" fieldtype=\"string\" WIDTH=\"40\"/>"
                                    "</FIELDS></METADATA><ROWDATA>"
                                    "<ROW kind=\"TipoMercato\" code=\"EQ\" name=\"Azioni\"/>"
                                    "<ROW kind=\"GruppoMerc\" code=\"G1\" name=\"Blue chip\"/>"
                                    "<ROW kind=\"Segmento\" code=\"S1\" name=\"Star\"/>"
                                    "<ROW kind=\"Natura\" code=\"AZ\" name=\"Azione\"/>"
                                    "<ROW kind=\"Altro\" code=\"Q\" name=\"ignored\"/>"
                                    "</ROWDATA></DATAPACKET>");
    const DataTable columns =
        Packet("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
               "<FIELD attrname=\"fld_ident\" fieldtype=\"string\" WIDTH=\"30\"/>"
               "<FIELD attrname=\"kind\" fieldtype=\"string\" WIDTH=\"2\"/>"
               "</FIELDS></METADATA><ROWDATA>"
               "<ROW fld_ident=\"CO_CODICE\" kind=\"ST\"/>"
               "<ROW fld_ident=\"CO_MARKET\" kind=\"ST\"/>"
               "<ROW fld_ident=\"CO_PREZZO\" kind=\"NU\"/>"
               "<ROW kind=\"CU\"/>"
               "<ROW fld_ident=\"CO_ALTCODICE\" kind=\"CO\"/>"
               "</ROWDATA></DATAPACKET>");
    EXPECT_EQ(feed.SetPhaseNames(phases), 2u);
    EXPECT_EQ(feed.SetGroups(groups), 4u);
    EXPECT_EQ(feed.SetColumnDefinitions(columns), 5u);
    EXPECT_EQ(feed.SetColumnDefinitions(groups), 0u); // not a definitions table: kept
    ASSERT_EQ(feed.Context().columns.size(), 5u);

    GridRow r(feed, "X");
    feed.HandleQuoteLine("aXvNwEEQwFG1wGS1wHAZx02MTAx031E5x04EUR");
    EXPECT_EQ(r.cells.Cell("CO_FASE"), "Continua");
    EXPECT_EQ(r.cells.Cell("CO_TIPOMERCATO"), "Azioni");
    EXPECT_EQ(r.cells.Cell("CO_GRUPPOMERC"), "Blue chip");
    EXPECT_EQ(r.cells.Cell("CO_SEGMENTO"), "Star");
    EXPECT_EQ(r.cells.Cell("CO_NATURA"), "Azione");
    EXPECT_EQ(r.figures().GroupCode, "G1");
    EXPECT_EQ(r.cells.Cell("CO_MARKET"), "MTA");
    EXPECT_EQ(r.cells.Cell("CO_PREZZO"), "1.55");
    EXPECT_EQ(r.cells.Cell("#3"), "?EUR");
    // Names are cp1252 bytes in the core, like every other service text.
    EXPECT_EQ(feed.Context().phases.Name('Z'), "Asta \xE0 chiusura");
    // Codes of a catalogue "code" column open a record as an a field would.
    feed.HandleQuoteLine("aYx05Xr7");
    EXPECT_DOUBLE_EQ(r.figures().Last, 7);
}

} // namespace
} // namespace velq::testing
