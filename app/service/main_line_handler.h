#pragma once
// The main text-message handler: the last subscriber of the dispatcher. It handles the
// session's own messages and hands every other family of lines to the subsystem that
// owns it (quote decoding, files, charts, portfolio, ...), through small sink interfaces.
#include "service/quote_line_handler.h"
#include "service/server_line_router.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velq {

class ConnectionLog;
class QuoteFeed;
class ServiceSession;
class TDispatcher;

// The other families owned elsewhere (files, lists, charts, portfolio, sorting, news...).
class ServerLineSink {
public:
    virtual ~ServerLineSink() = default;
    // Returns true when the line was taken.
    virtual bool HandleServerLine(ServerLineKind kind, std::string_view line) = 0;
};

// UI-facing effects of the session's own messages (texts are UTF-8).
class MainLineObserver {
public:
    virtual ~MainLineObserver() = default;
    virtual void ServerInfoChanged(const std::string& /*info*/) {}
    virtual void MarqueeChanged(const std::string& /*text*/) {}
    virtual void ShowServerMessage(const std::string& /*text*/) {}
    virtual void StatusMessage(const std::string& /*text*/) {}
    virtual void ExchangeListChanged(const std::vector<std::string>& /*list*/) {}
};

class TMainLineHandler {
public:
    TMainLineHandler(ServiceSession& session, TDispatcher& dispatcher, ConnectionLog* log,
                     std::filesystem::path work_dir);
    ~TMainLineHandler();
    TMainLineHandler(const TMainLineHandler&) = delete;
    TMainLineHandler& operator=(const TMainLineHandler&) = delete;

    // The session's quote feed: decodes every quote line for the consumers registered in it.
    QuoteFeed& Quotes() { return *feed_; }
    // Another handler in place of the feed (nullptr: back to the feed).
    void SetQuoteHandler(QuoteLineHandler* handler);
    void SetSink(ServerLineSink* sink) { sink_ = sink; }
    void SetObserver(MainLineObserver* observer) { observer_ = observer; }

    // The dispatcher entry point.
    void HandleTextMessage(std::string_view line, bool& handled);

    bool RefreshInProgress() const { return refresh_in_progress_; }
    bool RefreshEnded() const { return refresh_ended_; }
    bool FullRefreshEnded() const { return full_refresh_ended_; }
    const std::string& ServerInfo() const { return server_info_; }
    const std::string& MarqueeText() const { return marquee_text_; }
    const std::vector<std::string>& ExchangeList() const { return exchange_list_; }
    const std::vector<std::string>& NdgList() const { return ndg_list_; }

private:
    void Forward(ServerLineKind kind, std::string_view line, bool& handled);

    ServiceSession& session_;
    TDispatcher& dispatcher_;
    ConnectionLog* log_;
    std::filesystem::path work_dir_;
    int subscription_ = 0;
    std::unique_ptr<QuoteFeed> feed_;
    QuoteLineHandler* quotes_ = nullptr;
    ServerLineSink* sink_ = nullptr;
    MainLineObserver* observer_ = nullptr;

    bool refresh_in_progress_ = false, refresh_ended_ = false, full_refresh_ended_ = false;
    std::string server_info_;
    std::string marquee_text_;
    std::vector<std::string> exchange_list_;
    std::vector<std::string> ndg_list_;
};

} // namespace velq
