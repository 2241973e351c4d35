#pragma once
// The service session: one state machine from the first access-server attempt to an
// online session that keeps itself alive, plus the line reader of every state.
// All of it runs on the GUI thread; events raised while another is being handled are
// queued and handled right after it, never nested.
#include "service/access_server_list.h"
#include "service/archive_depth.h"
#include "service/compressed_line.h"
#include "service/dispatcher.h"
#include "service/line_framer.h"
#include "service/session_host.h"
#include "service/session_params.h"
#include "service/session_ports.h"
#include "service/session_types.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velq {

class ConnectionLog;

struct SessionConfig {
    std::string user_id;
    std::string password;
    std::string login_domain = "VLQ";
    std::string session_id_tag = "|SetSId:";
    ConnectionMode mode = ConnectionMode::Direct;
    std::string client_version_tag;  // " VelqApp 0.1.0"
    std::string digest_key_constant; // appended to ddmmyyyy to key the digest
};

// Deadlines and periods, in milliseconds.
struct SessionTiming {
    int access_connect_ms = 30000; // step (1)
    int login_answer_ms = 20000;   // step (2), direct
    int proxy_answer_ms = 15000;   // step (2), through a proxy
    int data_step_ms = 30000;      // step (3)
    int connect_first_ms = 1000;
    int connect_after_login_ms = 200;
    int connect_retry_ms = 4000;
    int keepalive_tick_ms = 2000;
    std::uint32_t probe_idle_ms = 20000;      // send "?" beyond this
    std::uint32_t receive_timeout_ms = 60001; // end the session at this
};

class ServiceSession : private SocketPort::Listener {
public:
    ServiceSession(SessionPorts ports, TDispatcher& dispatcher, TListaAccessServers& servers,
                   SessionHost& host, ConnectionLog* log, SessionTiming timing = {});
    ~ServiceSession() override;

    void SetConfig(SessionConfig config) { config_ = std::move(config); }
    const SessionConfig& Config() const { return config_; }

    // Connection timer: first tick after `first_ms` (default connect_first_ms).
    void StartAutoConnect(int first_ms = -1);
    void StopAutoConnect();
    // New credentials from the login dialog: ends an online session, restarts from the
    // first server 200 ms later. Unchanged credentials do nothing.
    void ChangeCredentials(const std::string& user_id, const std::string& password);
    // After the login dialog shown for a refused password.
    void ResumeAfterLogin();
    // Close: ends the session without reconnecting.
    void Shutdown();

    void RaiseEvent(SessionEvent event);
    // Unknown event numbers are reported, never handled.
    void RaiseEventNumber(int number);
    void SendLine(std::string_view text, bool crlf = true);

    // Lines the main handler passes back for the session's own bookkeeping.
    void OnStartMarker();
    void OnArcExtension(std::string_view line);
    void MarkVersionChecked() { version_checked_ = true; }
    void MarkPortfolioReceived() { portfolio_received_ = true; }
    void SetExchangeList(std::vector<std::string> list) { exchange_list_ = std::move(list); }
    void NoteHeadline(std::string yyyymmddhhnnss) {
        last_headline_time_ = std::move(yyyymmddhhnnss);
    }

    SessionState State() const { return state_; }
    const std::string& LastErrorText() const { return last_error_text_; }
    int LastSocketError() const { return last_socket_error_; }
    const std::string& StepLabel() const { return step_label_; }
    bool StartupSent() const { return startup_sent_; }
    bool StartupDone() const { return startup_done_; }
    bool ArchiveDepthWasReceived() const { return archive_depth_received_; }
    const ArchiveDepth& Depth() const { return archive_depth_; }
    const SessionParams& Params() const { return params_; }
    const SessionSwitches& Switches() const { return switches_; }
    const std::string& QzsId() const { return qzs_id_; }
    const std::string& DataServerHost() const { return data_host_; }
    int DataServerPort() const { return data_port_; }
    const std::string& AccessHost() const { return access_host_; }
    int AccessPort() const { return access_port_; }
    const std::string& LoginToken() const { return login_token_; }
    const std::string& DigestText() const { return digest_text_; }
    const std::string& DigestDate() const { return digest_date_; }
    const std::string& PrivateProfile() const { return private_profile_; }
    std::size_t ServerIndex() const { return server_index_; }
    std::uint64_t BytesReceived() const { return bytes_received_; }
    bool AutoConnect() const { return auto_connect_; }
    // $(DIGEST): the token while the day has not changed, re-keyed to today afterwards.
    std::string CurrentDigest() const;

    // Direct state change and test access.
    void ForceState(SessionState state) { SetState(state); }
    TimerPort& StepTimer() { return *ports_.step_timer; }
    TimerPort& ConnectTimer() { return *ports_.connect_timer; }
    TimerPort& KeepAliveTimer() { return *ports_.keepalive_timer; }

    // Read pending socket data now (the data notification and the keep-alive safety net).
    void ReadSocket();

    // Told every chunk read from the data server (its login answer included) before framing,
    // for captures of the traffic. Access-server bytes (which carry the login token) never
    // reach it.
    using DataTap = std::function<void(std::string_view bytes)>;
    void SetDataTap(DataTap tap) { data_tap_ = std::move(tap); }

private:
    void OnSocketConnected() override;
    void OnSocketDisconnected() override;
    void OnSocketError(int wsa_code, SocketOperation op) override;
    void OnSocketData() override { ReadSocket(); }

    void HandleEvent(SessionEvent event);
    void OnStart();
    void OnConnected();
    void OnError();
    void OnTimeout();
    void OnDisconnected();
    void OnAccessGranted();
    void OnDataLoginDone();
    void OnTunnelOpen();

    void SetState(SessionState state);
    void StartStep(int interval_ms, const char* label);
    void CloseSocket();
    void OpenSocket(const std::string& host, int port);
    void Fail(std::string text_utf8);
    void FailBadPassword(std::string text_utf8);
    void HandleLine(const FramedLine& line);
    void HandleAccessAnswer(const std::string& line);
    void HandleWelcome(const std::string& line);
    void DispatchOnline(const std::string& line);
    void SendLoginLine();
    void SendStartupRequests();
    void FinishStartupMarker();
    void OnConnectTick();
    void OnKeepAliveTick();
    void LogEvent(const char* tag, const std::string& text);

    SessionPorts ports_;
    TDispatcher& dispatcher_;
    TListaAccessServers& servers_;
    SessionHost& host_;
    ConnectionLog* log_;
    SessionTiming timing_;
    SessionConfig config_;

    SessionState state_ = SessionState::Idle;
    std::uint8_t stage_ = 0;
    std::string step_label_;
    std::deque<SessionEvent> pending_events_;
    bool handling_event_ = false;
    bool reading_ = false;

    LineFramer framer_;
    std::unique_ptr<LineExpander> expander_;
    std::uint64_t bytes_received_ = 0;
    std::uint32_t last_rx_ticks_ = 0;
    // The silence a keep-alive probe was sent for: the receive time it started from.
    std::optional<std::uint32_t> probed_silence_;
    DataTap data_tap_;

    std::size_t server_index_ = 0;
    std::string access_host_;
    int access_port_ = 0;
    TParametriBind bind_plan_;
    bool auto_connect_ = false;
    bool connect_stopped_for_account_ = false;
    std::string last_error_text_;
    int last_socket_error_ = 0;

    std::string data_host_;
    int data_port_ = 0;
    std::string login_token_;
    std::string digest_text_, digest_date_;
    std::string private_profile_;
    SessionParams params_;
    SessionSwitches switches_;
    std::string qzs_id_;

    bool startup_sent_ = false;
    bool startup_done_ = false;
    bool version_checked_ = false;
    bool archive_depth_received_ = false;
    bool portfolio_received_ = false;
    ArchiveDepth archive_depth_;
    std::vector<std::string> exchange_list_;
    std::string last_headline_time_;
    unsigned upkeep_counter_ = 0;
    std::string last_tick_date_;
    std::uint64_t session_generation_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace velq
