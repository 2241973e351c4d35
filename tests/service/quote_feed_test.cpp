// The quote codec plugged into the session: lines that arrive on the socket (plain and
// compressed) reach the TRowObj of every row that shows the code, with the session's switches,
// the display separators and the start-up lookups in the decoding context.
#include "base/crc.h"
#include "diagnostics/connection_log.h"
#include "service/data_packet.h"
#include "service/quote_feed.h"
#include "service/row_obj.h"
#include "session_fixture.h"
#include "unpacker/lzw_encoder.h"

#include <map>
#include <stdexcept>

namespace velq::testing {
namespace {

// A grid row: the texts of its cells as the formatter writes them when the row is painted.
class CellTexts : public QuoteCellWriter {
public:
    explicit CellTexts(const QuoteFeed& feed) : feed_(feed) {}
    void SetCells(std::span<const QuoteCellChange> changes) override {
        for (const QuoteCellChange& c : changes) {
            if (throw_on_write)
                throw std::runtime_error("cell refused");
            char buf[kMaxDisplayText];
            const std::string key = c.column != QuoteColumn::None
                                        ? std::string(QuoteColumnName(c.column))
                                        : "#" + std::to_string(c.column_index);
            cells[key] = std::string(feed_.Formatter().Format(c.value, buf));
            if (on_write)
                on_write();
        }
    }
    std::string Cell(const std::string& column) const {
        const auto it = cells.find(column);
        return it == cells.end() ? "(unset)" : it->second;
    }
    std::map<std::string, std::string> cells;
    bool throw_on_write = false;
    std::function<void()> on_write;

private:
    const QuoteFeed& feed_;
};

// A row of the grid with its record and cells, registered with the session's feed.
struct GridRow {
    GridRow(QuoteFeed& f, std::string code) : feed(f), row(std::move(code), false, ""), cells(f) {
        row.SetCells(&cells);
        feed.Rows().Add(&row);
    }
    ~GridRow() { feed.Rows().Remove(&row); }
    QuoteFeed& feed;
    TRowObj row;
    CellTexts cells;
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
        EXPECT_DOUBLE_EQ(r->row.Last, 1.55);
        EXPECT_EQ(r->row.LastTrend, '+');
        EXPECT_DOUBLE_EQ(r->row.Bid, 1.54);
        EXPECT_DOUBLE_EQ(r->row.Ask, 1.56);
        EXPECT_EQ(r->cells.Cell("CO_PREZZO"), "1,55");
        EXPECT_EQ(r->cells.Cell("CO_TENDENZA"), "+");
        EXPECT_EQ(r->cells.Cell("CO_ACQ"), "1,54");
    }
    EXPECT_DOUBLE_EQ(other.row.Open, 12000.1);
    EXPECT_EQ(other.cells.Cell("CO_APERT"), "12.000,1");
    // Net change against the open while there is no trade yet.
    EXPECT_EQ(other.cells.Cell("CO_VARNETTA"), "+1.000,1");
    EXPECT_TRUE(unrelated.cells.cells.empty());
    EXPECT_EQ(feed().Stats().lines, 2u);
    EXPECT_EQ(feed().Stats().records, 3u);
}

TEST_F(QuoteFeedTest, RowRulesOfTheRecordHoldThroughTheFeed) {
    LogIn();
    GridRow fc(feed(), "FCIDX");
    EXPECT_EQ(fc.row.LevelKind, 'F'); // before any level field
    GridRow r(feed(), "11_ABC");

    const struct {
        const char* line;
        int fade_before;
        double bid;
        int fade;
        char trend;
    } steps[] = {
        {"a11_ABCf10E", 0, 10.5, 0, ' '},                   // the first value never flashes
        {"a11_ABCf10F", 0, 10.6, TRowObj::kFadeSteps, '+'}, // moves up
        {"a11_ABCf10F", 3, 10.6, 3, '+'},                   // equal: fade and mark kept
        {"a11_ABCf10D", 3, 10.4, TRowObj::kFadeSteps, '-'},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.line);
        r.row.BidFade = s.fade_before;
        feed().HandleQuoteLine(s.line);
        EXPECT_DOUBLE_EQ(r.row.Bid, s.bid);
        EXPECT_EQ(r.row.BidFade, s.fade);
        EXPECT_EQ(r.row.BidTrend, s.trend);
    }
    feed().HandleQuoteLine("a11_ABCp0");
    EXPECT_EQ(r.cells.Cell("CO_VAR"), ""); // no open, no last: no change shown
    feed().HandleQuoteLine("a11_ABCl10t11wK10zL3B");
    EXPECT_DOUBLE_EQ(r.row.PrevClose, 10);
    EXPECT_EQ(r.row.LastTrend, '-');
    EXPECT_DOUBLE_EQ(r.row.ControlChangePct, 10.0);
    EXPECT_EQ(r.cells.Cell("CO_VARNETTA"), "+1");
    EXPECT_EQ(r.cells.Cell("CO_VARCONTROLLO"), "+10.00");
    EXPECT_EQ(r.row.LevelCount, 3);
    EXPECT_EQ(r.row.LevelKind, 'B');
    feed().HandleQuoteLine("a11_ABCw310");
    EXPECT_DOUBLE_EQ(r.row.RefWeek, 10);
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
    GridRow bad(feed, "X");
    GridRow good(feed, "X");
    bad.cells.throw_on_write = true;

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

    feed.HandleQuoteLine("aXr1aXr2");
    EXPECT_DOUBLE_EQ(good.row.Last, 2);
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
    TRowObj late("X", false, "");
    // The first row's writer removes the second row and adds another, mid-walk.
    first.cells.on_write = [&] {
        if (second) {
            feed.Rows().Remove(&second->row);
            feed.Rows().Add(&late);
            second->row.SetCells(nullptr);
        }
    };
    feed.HandleQuoteLine("aXr1");
    EXPECT_DOUBLE_EQ(second->row.Last, 0); // removed before its turn
    EXPECT_DOUBLE_EQ(late.Last, 0);        // joins from the next record
    first.cells.on_write = nullptr;
    feed.Rows().Remove(&second->row);
    second.reset();
    feed.HandleQuoteLine("aXr2");
    EXPECT_DOUBLE_EQ(late.Last, 2);
    EXPECT_EQ(feed.Rows().Find("x").size(), 2u);
    feed.Rows().Remove(&late);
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
    EXPECT_DOUBLE_EQ(r.row.Bid, 2); // the rest of the line was decoded
    EXPECT_DOUBLE_EQ(r.row.Last, 0);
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
    EXPECT_EQ(r.row.GroupCode, "G1");
    EXPECT_EQ(r.cells.Cell("CO_MARKET"), "MTA");
    EXPECT_EQ(r.cells.Cell("CO_PREZZO"), "1.55");
    EXPECT_EQ(r.cells.Cell("#3"), "?EUR");
    // Names are cp1252 bytes in the core, like every other service text.
    EXPECT_EQ(feed.Context().phases.Name('Z'), "Asta \xE0 chiusura");
    // Codes of a catalogue "code" column open a record as an a field would.
    feed.HandleQuoteLine("aYx05Xr7");
    EXPECT_DOUBLE_EQ(r.row.Last, 7);
}

} // namespace
} // namespace velq::testing
