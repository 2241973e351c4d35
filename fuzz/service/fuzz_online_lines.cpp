// Bytes of an online data connection through the session as the program runs it: framing,
// compressed lines, dispatch, every family of server lines the main handler knows, and quote
// lines decoded into rows whose cells write their texts. The first byte picks the read size.
#include "../../tests/service/memory_ports.h"
#include "diagnostics/connection_log.h"
#include "service/access_server_list.h"
#include "service/dispatcher.h"
#include "service/main_line_handler.h"
#include "service/quote_feed.h"
#include "service/row_obj.h"
#include "service/service_session.h"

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

// Cells that write every text, so each value the decoder hands on is formatted.
class TextCells final : public QuoteCellWriter {
public:
    explicit TextCells(const QuoteFeed& feed) : feed_(feed) {}
    void SetCells(std::span<const QuoteCellChange> changes) override {
        for (const QuoteCellChange& c : changes) {
            char buf[kMaxDisplayText];
            const std::string_view text = feed_.Formatter().Format(c.value, buf);
            if (text.size() > kMaxDisplayText && c.value.format != DisplayFormat::Text)
                __builtin_trap();
            sum_ += text.size();
        }
    }

private:
    const QuoteFeed& feed_;
    std::size_t sum_ = 0;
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
        for (const char* code : {"X", "11_ABC", "FC_FIB"}) {
            rows.push_back(std::make_unique<TRowObj>(code, false, ""));
            cells.push_back(std::make_unique<TextCells>(main->Quotes()));
            rows.back()->SetCells(cells.back().get());
            main->Quotes().Rows().Add(rows.back().get());
        }
        rows.push_back(std::make_unique<TRowObj>("x", false, "")); // a second row of X
        main->Quotes().Rows().Add(rows.back().get());
    }

    std::filesystem::path work;
    testing::MemorySocket* socket = nullptr;
    ConnectionLog log;
    TDispatcher dispatcher;
    TListaAccessServers servers;
    std::unique_ptr<ServiceSession> session;
    std::unique_ptr<TMainLineHandler> main;
    std::vector<std::unique_ptr<TRowObj>> rows;
    std::vector<std::unique_ptr<TextCells>> cells;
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
    }
    // End the last line, so that no state leaks into the next input.
    rig.socket->Deliver("\r\n");
    rig.session->ReadSocket();
    return 0;
}
