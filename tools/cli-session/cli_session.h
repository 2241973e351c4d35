#pragma once
// A tool's session: the program's own session core (login, start-up, keep-alive,
// reconnection, lookups) with a host that reports on stderr. A tool derives from it and acts
// once the start-up is done, and on the server lines the core hands on.
#include "diagnostics/connection_log.h"
#include "service/access_server_list.h"
#include "service/dispatcher.h"
#include "service/main_line_handler.h"
#include "service/service_session.h"
#include "service/startup_lookups.h"
#include "session_setup.h"

#include <QObject>
#include <memory>
#include <string>
#include <vector>

namespace velq::cli {

class CliSession : public QObject, private SessionHost, private ServerLineSink {
    Q_OBJECT
public:
    // Without `startup_lookups` the start-up does not wait for the column definitions (a tool
    // that decodes no quotes has no use for them).
    CliSession(SessionSetup setup, bool startup_lookups, QObject* parent = nullptr);
    ~CliSession() override;

    void Start();
    // Ends the session and leaves the event loop with `exit_code` (the first call counts).
    void Stop(int exit_code);
    bool Stopping() const { return stopping_; }
    // "tool: text" on stderr.
    void Say(const std::string& text) const;

protected:
    // The start-up is done: the session takes requests.
    virtual void StartupDone() = 0;
    // A server line the core does not handle itself; true when taken.
    virtual bool ServerLine(ServerLineKind /*kind*/, std::string_view /*line*/) { return false; }
    virtual void Online() {}
    // Last work before the event loop is left; returns the exit code to use.
    virtual int Finishing(int exit_code) { return exit_code; }
    // Keep-alive upkeep of a tool that subscribes codes.
    virtual bool NoSubscriptions() { return true; }
    virtual void ResubscribeAll() {}
    virtual void Upkeep(bool /*full*/) {}
    virtual std::vector<std::string> RefreshRequests() { return {}; }

    const SessionSetup& Setup() const { return setup_; }
    ServiceSession& Session() { return *session_; }
    TMainLineHandler& Main() { return *main_; }
    TDispatcher& Dispatcher() { return dispatcher_; }
    ConnectionLog& Log() { return log_; }

private:
    // SessionHost
    void StatusMessage(const std::string& text, bool splash) override;
    void StateChanged(SessionState state) override;
    void ShowException(const std::string& text) override;
    void LoginRejected() override;
    void RunStartupLookups(std::function<void(bool ok)> done) override;
    void StartupFinished() override { StartupDone(); }
    bool ActiveSetEmpty() override { return NoSubscriptions(); }
    void ResendActiveSet() override { ResubscribeAll(); }
    void SubscriptionUpkeep(bool full) override { Upkeep(full); }
    std::vector<std::string> FileRefreshRequests() override { return RefreshRequests(); }
    // ServerLineSink
    bool HandleServerLine(ServerLineKind kind, std::string_view line) override {
        return ServerLine(kind, line);
    }

    SessionSetup setup_;
    bool startup_lookups_;
    ConnectionLog log_;
    TDispatcher dispatcher_;
    TListaAccessServers servers_;
    std::unique_ptr<ServiceSession> session_;
    std::unique_ptr<TMainLineHandler> main_;
    std::unique_ptr<StartupLookups> lookups_;
    std::string last_status_;
    bool stopping_ = false;
};

} // namespace velq::cli
