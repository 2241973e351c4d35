#pragma once
// velq-tail's session: the program's own session core (login, start-up, keep-alive,
// reconnection, lookups, quote feed) with a host that reports on stderr, subscribes the codes
// given once the start-up is done and prints the quotes that come back.
#include "diagnostics/connection_log.h"
#include "service/access_server_list.h"
#include "service/dispatcher.h"
#include "service/main_line_handler.h"
#include "service/service_session.h"
#include "service/startup_lookups.h"
#include "tail_options.h"
#include "update_printer.h"

#include <QObject>
#include <memory>
#include <string>
#include <vector>

namespace velq::tail {

struct TailSetup {
    std::vector<std::string> configured_servers; // "host:port" or "name=host:port"
    std::vector<std::string> built_in_hosts;
    int default_port = 9901;
    SessionConfig config;
    std::vector<std::string> codes; // as subscribed ("CODE" or "CODE!")
    bool json = false;
    bool verbose = false;
    std::uint64_t count = 0;
    std::string record_file;
    std::string work_dir; // the program's data folder (files the service sends land there)
    char decimal = '.';
    char thousands = '\0';
};

class TailClient : public QObject, private SessionHost, private ServerLineSink {
    Q_OBJECT
public:
    explicit TailClient(TailSetup setup, QObject* parent = nullptr);
    ~TailClient() override;

    void Start();
    // Ends the session, writes the capture and leaves the event loop with `exit_code` (once).
    void Stop(int exit_code);

private:
    // SessionHost
    void StatusMessage(const std::string& text, bool splash) override;
    void StateChanged(SessionState state) override;
    void ShowException(const std::string& text) override;
    void LoginRejected() override;
    void RunStartupLookups(std::function<void(bool ok)> done) override;
    void StartupFinished() override;
    bool ActiveSetEmpty() override { return setup_.codes.empty(); }
    void ResendActiveSet() override { Subscribe(false); }
    void SubscriptionUpkeep(bool full) override;
    std::vector<std::string> FileRefreshRequests() override { return {"DYNALIST EMITTENTI_SD"}; }
    // ServerLineSink
    bool HandleServerLine(ServerLineKind kind, std::string_view line) override;

    void Subscribe(bool push);
    void Say(const std::string& text);
    void Print(std::string_view text);

    TailSetup setup_;
    ConnectionLog log_;
    TDispatcher dispatcher_;
    TListaAccessServers servers_;
    std::unique_ptr<ServiceSession> session_;
    std::unique_ptr<TMainLineHandler> main_;
    std::unique_ptr<StartupLookups> lookups_;
    std::unique_ptr<UpdatePrinter> printer_;
    std::string last_status_;
    std::string capture_;
    bool capture_full_ = false;
    bool subscribed_ = false;
    bool stopping_ = false;
};

} // namespace velq::tail
