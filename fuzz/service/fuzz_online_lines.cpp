// Bytes of an online data connection through the session as the program runs it: framing,
// compressed lines, dispatch, every family of server lines the main handler knows, and quote
// lines decoded into two tables (each with its own sink, one code shown twice) whose changed
// cells write their texts as a paint does. The first byte picks the read size.
#include "../../tests/service/memory_ports.h"
#include "diagnostics/connection_log.h"
#include "service/access_server_list.h"
#include "service/dispatcher.h"
#include "service/main_line_handler.h"
#include "service/quote_feed.h"
#include "service/service_session.h"
#include "tables/table_quote_sink.h"
#include "tables/table_rows.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

namespace {

using namespace velq;

class FixedClock final : public ClockPort {
public:
    std::uint32_t Ticks() const override { return 1000; }
    std::string TodayDdmmyyyy() const override { return "15012024"; }
};

// Every column the decoder names, after two places addressed by definition index.
ColumnCatalogue AllColumns() {
    std::vector<LookupRow> rows(2, LookupRow{{"kind", "ST"}});
    for (int c = 1; c < static_cast<int>(QuoteColumn::Count); ++c)
        rows.push_back({{"fld_ident", std::string(QuoteColumnName(static_cast<QuoteColumn>(c)))},
                        {"kind", "ST"}});
    return ColumnCatalogue::FromRows(rows);
}

// One table view: its rows, its sink on the feed, and a paint that writes the text of every
// changed cell.
struct Table {
    Table(QuoteSinkList& sinks, const ColumnCatalogue& catalogue,
          const std::vector<InstrumentEntry>& entries)
        : sink(rows) {
        rows.SetSpecialColumns(SpecialColumnsOf(catalogue));
        rows.Append(entries);
        sink.SetCatalogue(catalogue);
        sinks.Add(&sink);
    }
    void Paint() {
        rows.FadeRows(0, rows.size());
        rows.TakeDirty([&](int row, int column) {
            char buf[kMaxDisplayText];
            const CellValue& cell = rows.at(row).Value(column);
            const std::string_view text = rows.Formatter().Format(cell.view(), buf);
            if (text.size() > kMaxDisplayText && cell.format != DisplayFormat::Text)
                __builtin_trap();
        });
    }
    TableRows rows;
    TableQuoteSink sink;
};

struct Rig : SessionHost {
    Rig() : work(std::filesystem::temp_directory_path() / "velq-fuzz-online") {
        std::filesystem::create_directories(work);
        SessionPorts ports;
        auto s = std::make_unique<testing::MemorySocket>();
        socket = s.get();
        ports.socket = std::move(s);
        ports.step_timer = std::make_unique<testing::IdleTimer>();
        ports.connect_timer = std::make_unique<testing::IdleTimer>();
        ports.keepalive_timer = std::make_unique<testing::IdleTimer>();
        ports.clock = std::make_unique<FixedClock>();
        SessionHost& host = *this;
        session =
            std::make_unique<ServiceSession>(std::move(ports), dispatcher, servers, host, &log);
        main = std::make_unique<TMainLineHandler>(*session, dispatcher, &log, work);
        main->Quotes().SetSeparators(',', '.');
        main->Quotes().MutableContext().now = 45306.4375;
        main->Quotes().MutableContext().columns.emplace_back("CO_MARKET", QuoteColumnKind::Text);
        main->Quotes().MutableContext().columns.emplace_back("CO_CODICE", QuoteColumnKind::Code);
        QuoteSinkList& sinks = main->Quotes().Sinks();
        tables.push_back(std::make_unique<Table>(
            sinks, catalogue, std::vector<InstrumentEntry>{{"X", ""}, {"11_ABC", ""}, {"x", ""}}));
        tables.push_back(std::make_unique<Table>(
            sinks, catalogue, std::vector<InstrumentEntry>{{"FC_FIB", ""}, {"11_abc", ""}}));
    }
    ~Rig() override {
        for (auto& t : tables)
            main->Quotes().Sinks().Remove(&t->sink);
    }

    std::filesystem::path work;
    testing::MemorySocket* socket = nullptr;
    ConnectionLog log;
    TDispatcher dispatcher;
    TListaAccessServers servers;
    std::unique_ptr<ServiceSession> session;
    std::unique_ptr<TMainLineHandler> main;
    const ColumnCatalogue catalogue = AllColumns();
    std::vector<std::unique_ptr<Table>> tables;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    static Rig rig;
    rig.session->ForceState(SessionState::Online);
    const std::size_t step = 1 + data[0] % 61 * 67; // from one byte to about 4 KB per read
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (std::size_t at = 0; at < bytes.size(); at += step) {
        rig.socket->Deliver(bytes.substr(at, step));
        rig.session->ReadSocket();
        for (auto& t : rig.tables)
            t->Paint();
    }
    // End the last line, so that no state leaks into the next input.
    rig.socket->Deliver("\r\n");
    rig.session->ReadSocket();
    return 0;
}
