/*
 * Drives the connection to the service through an event-driven state machine: an access server
 * hands out a token and a data-server address, then a second connection logs in to the data server
 * and stays online. Socket callbacks, timer callbacks and received lines all become SessionEvents
 * queued by RaiseEvent and handled one at a time, and each step arms step_timer as its deadline.
 * Online lines are expanded when compressed and multicast to the dispatcher. The keep-alive tick
 * watches for silence, probes the service, and triggers date checks and subscription upkeep
 * through the host.
 */
#include "service/service_session.h"

#include "base/cp1252.h"
#include "diagnostics/connection_log.h"
#include "service/welcome_answer.h"
#include "base/ascii.h"
#include "base/user_token.h"

#include <cstdio>
#include <exception>

namespace velq {

namespace {
// Shown as the status text while an access server is being contacted.
constexpr const char* kAccessText = "Accesso al servizio";
// Shown together with step_label_ when a step runs out of time.
constexpr const char* kTimeLimitText = "Superato tempo limite";

// Socket errors that end an online session; 10035/10036/10040 are transient.
bool ClosesOnlineSession(int code) {
    // Only these codes close an online session in OnError; any other nonzero code there just
    // resets the framer.
    switch (code) {
    case WsaENotSock:
    case WsaENetDown:
    case WsaENetReset:
    case WsaEConnAborted:
    case WsaEConnReset:
    case WsaENoBufs:
    case WsaENotConn:
    case WsaEShutdown:
        return true;
    default:
        return false;
    }
}

// Online errors with these codes leave both the socket and the framer as they are.
bool IsTransient(int code) {
    return code == WsaEWouldBlock || code == WsaEInProgress || code == WsaEMsgSize;
}
} // namespace

const char* SessionEventName(SessionEvent event) {
    // Indexed by the enumerator's value, so this table has to follow the order of SessionEvent.
    static const char* const names[] = {
        "Start",         "Connected",     "Error",        "Timeout",    "Disconnected",
        "AccessGranted", "DataLoginDone", "LineReceived", "TunnelOpen", "ProxyAuthRetry"};
    const auto i = static_cast<unsigned>(event);
    // Ten names: any value from 10 up reads "?".
    return i < 10 ? names[i] : "?";
}

ServiceSession::ServiceSession(SessionPorts ports, TDispatcher& dispatcher,
                               TListaAccessServers& servers, SessionHost& host, ConnectionLog* log,
                               SessionTiming timing)
    : ports_(std::move(ports)), dispatcher_(dispatcher), servers_(servers), host_(host), log_(log),
      timing_(timing), expander_(std::make_unique<LineExpander>()) {
    ports_.socket->SetListener(this);
    // The step timer is stopped before raising Timeout, so one deadline yields one Timeout.
    ports_.step_timer->SetCallback([this] {
        ports_.step_timer->Stop();
        RaiseEvent(SessionEvent::Timeout);
    });
    ports_.connect_timer->SetCallback([this] { OnConnectTick(); });
    ports_.keepalive_timer->SetCallback([this] { OnKeepAliveTick(); });
}

ServiceSession::~ServiceSession() {
    // Timers stop and the listener is detached before the close, so no callback reaches an object
    // that is being destroyed.
    ports_.step_timer->Stop();
    ports_.connect_timer->Stop();
    ports_.keepalive_timer->Stop();
    ports_.socket->SetListener(nullptr);
    ports_.socket->Close();
}

void ServiceSession::LogEvent(const char* tag, const std::string& text) {
    if (log_ != nullptr)
        log_->LogEvent(tag, text);
}

// ---- timers and commands ----------------------------------------------------------

void ServiceSession::StartAutoConnect(int first_ms) {
    auto_connect_ = true;
    connect_stopped_for_account_ = false;
    // A first_ms of zero or less means the configured first delay.
    ports_.connect_timer->Start(first_ms > 0 ? first_ms : timing_.connect_first_ms);
}

void ServiceSession::StopAutoConnect() {
    auto_connect_ = false;
    ports_.connect_timer->Stop();
}

void ServiceSession::OnConnectTick() {
    // Re-armed with the retry interval on every tick, so after the first delay the timer keeps
    // ticking at the retry pace until it is stopped.
    ports_.connect_timer->Start(timing_.connect_retry_ms);
    if (!auto_connect_) {
        CloseSocket();
        return;
    }
    // A tick in the middle of a session does nothing; only an idle session starts again.
    if (state_ == SessionState::Idle)
        RaiseEvent(SessionEvent::Start);
}

void ServiceSession::ChangeCredentials(const std::string& user_id, const std::string& password) {
    // The user id is compared without regard to case and the password exactly; the same pair
    // changes nothing.
    if (EqualsNoCase(user_id, config_.user_id) && password == config_.password)
        return;
    ports_.connect_timer->Stop();
    // Our own close raises no notification, so this is the disconnection's handling.
    CloseSocket();
    ports_.step_timer->Stop();
    host_.SaveUserState();
    SetState(SessionState::Idle);
    config_.user_id = user_id;
    config_.password = password;
    // The new account starts again from the first access server in the list.
    server_index_ = 0;
    StartAutoConnect(timing_.connect_after_login_ms);
}

void ServiceSession::ResumeAfterLogin() {
    // Stays stopped after an expired-account answer until something clears
    // connect_stopped_for_account_.
    if (!connect_stopped_for_account_)
        StartAutoConnect(timing_.connect_after_login_ms);
}

void ServiceSession::Shutdown() {
    auto_connect_ = false;
    ports_.connect_timer->Stop();
    ports_.step_timer->Stop();
    ports_.keepalive_timer->Stop();
    CloseSocket();
    SetState(SessionState::Idle);
}

void ServiceSession::StartStep(int interval_ms, const char* label) {
    ports_.step_timer->Stop();
    if (label != nullptr)
        step_label_ = label;
    ports_.step_timer->Start(interval_ms);
}

void ServiceSession::SetState(SessionState state) {
    if (state == state_)
        return;
    // Leaving Online moves the generation on, and callbacks keep the generation they captured (see
    // OnStartMarker).
    if (state_ == SessionState::Online)
        ++session_generation_; // callbacks of the ended session must not act on a new one
    state_ = state;
    host_.StateChanged(state);
}

// ---- socket -----------------------------------------------------------------------

void ServiceSession::CloseSocket() {
    if (ports_.socket->IsOpen())
        ports_.socket->Close();
}

void ServiceSession::OpenSocket(const std::string& host, int port) {
    // A failed open is only logged and raises no event; the step deadline armed before each open
    // then ends the attempt with a Timeout.
    try {
        ports_.socket->SetTarget(host, port);
        ports_.socket->Open();
    } catch (const std::exception& e) {
        if (log_ != nullptr)
            log_->LogAction(std::string("sock open error: ") + e.what());
    }
}

void ServiceSession::SendLine(std::string_view text, bool crlf) {
    std::string bytes(text);
    // crlf chooses CR LF or a bare CR; only the bare text is logged.
    bytes += crlf ? "\r\n" : "\r";
    if (log_ != nullptr)
        log_->LogOutgoing(text);
    // The socket queues the whole line; nothing here waits for the peer to take it.
    if (!ports_.socket->Write(bytes))
        LogEvent("WARNING", "send failed: socket not connected");
}

void ServiceSession::OnSocketConnected() {
    RaiseEvent(SessionEvent::Connected);
}

void ServiceSession::OnSocketDisconnected() {
    RaiseEvent(SessionEvent::Disconnected);
}

void ServiceSession::OnSocketError(int wsa_code, SocketOperation op) {
    last_socket_error_ = wsa_code;
    char text[160];
    // The text depends on the state and code: in AccessConnecting it says the service cannot be
    // reached, elsewhere a refused connection has its own text, and any other code shows the code
    // and the operation.
    if (state_ == SessionState::AccessConnecting)
        std::snprintf(text, sizeof text, "Impossibile contattare il servizio [%d]", wsa_code);
    else if (wsa_code == WsaEConnRefused)
        std::snprintf(text, sizeof text, "Impossibile connettersi al servizio DS [%d]", wsa_code);
    else
        std::snprintf(text, sizeof text, "Errore socket %d (%s)", wsa_code,
                      SocketOperationName(op));
    last_error_text_ = text;
    RaiseEvent(SessionEvent::Error);
}

void ServiceSession::ReadSocket() {
    // Guards against nesting: a keep-alive tick or a handler that reads again while a read is in
    // progress returns at once.
    if (reading_)
        return;
    reading_ = true;
    // Clears reading_ on every way out, the early return and exceptions included.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{reading_};

    if (state_ != SessionState::Online && ports_.step_timer->IsActive())
        ports_.step_timer->Start(ports_.step_timer->Interval()); // data keeps a step alive
    if (state_ == SessionState::ProxyHandshake) {
        ports_.socket->ReadAll(); // proxy answers: not available in direct mode
        return;
    }
    // Every pending chunk is fed first and framed lines are handled afterwards, so a handler that
    // closes the socket does not cut the read short.
    while (ports_.socket->HasPendingData()) {
        const std::string data = ports_.socket->ReadAll();
        if (data.empty())
            break;
        bytes_received_ += data.size();
        // The raw-data tap only sees the data login and online traffic.
        if (data_tap_ && (state_ == SessionState::DataLoginSent || state_ == SessionState::Online))
            data_tap_(data);
        framer_.Feed(data);
    }
    FramedLine line;
    while (framer_.Next(line))
        HandleLine(line);
}

// ---- lines ------------------------------------------------------------------------

void ServiceSession::HandleLine(const FramedLine& line) {
    // Set for overlong lines too: any received line counts as activity for the keep-alive.
    last_rx_ticks_ = ports_.clock->Ticks();
    if (line.overlong) {
        LogEvent("ERR", "line of " + std::to_string(line.length) + " bytes dropped (limit " +
                            std::to_string(LineFramer::kMaxLine) + ")");
        return;
    }
    try {
        switch (state_) {
        case SessionState::AccessLoginSent:
            HandleAccessAnswer(line.text);
            break;
        case SessionState::DataConnecting:
            // substr(15) skips "LATEST-VERSION:", which is 15 characters; kiosk sessions ignore
            // the version answer.
            if (StartsWithNoCase(line.text, "LATEST-VERSION:") && !switches_.kiosk) {
                version_checked_ = true;
                host_.VersionCheck(Cp1252ToUtf8(line.text.substr(15)));
            }
            break;
        case SessionState::DataLoginSent:
            if (StartsWithNoCase(line.text, "welcome")) {
                host_.StatusMessage("Connesso al Server dei dati", false);
                last_error_text_.clear();
                RaiseEvent(SessionEvent::DataLoginDone);
            } else {
                Fail("il server dei dati rifiuta l'accesso");
            }
            break;
        case SessionState::Online:
            // LineReceived does nothing in HandleEvent, but RaiseEvent stops the step timer before
            // it.
            RaiseEvent(SessionEvent::LineReceived);
            if (!line.text.empty())
                DispatchOnline(line.text);
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        // An exception from any handler ends the step as a protocol failure with its message.
        Fail(e.what());
    }
}

void ServiceSession::HandleAccessAnswer(const std::string& line) {
    if (IsWelcomeWithAddress(line)) {
        HandleWelcome(line);
    } else if (StartsWithNoCase(line, "not available")) {
        Fail("Il servizio richiesto non è al momento disponibile");
    } else if (StartsWithNoCase(line, "invalid login")) {
        // Unlike the other refusals, a bad password sends the next attempt back to the first
        // access server.
        server_index_ = 0;
        FailBadPassword("Accesso negato: password non valida");
    } else {
        if (StartsWithNoCase(line, "User account has expired")) {
            // No further attempt until the user logs in again.
            connect_stopped_for_account_ = true;
            StopAutoConnect();
        }
        // An unknown answer is shown as the failure itself, converted from code page 1252.
        Fail(Cp1252ToUtf8(line));
    }
}

void ServiceSession::HandleWelcome(const std::string& line) {
    WelcomeAnswer answer;
    std::string why;
    if (!ParseWelcomeAnswer(line, answer, why)) {
        LogEvent("ERR", "welcome answer: " + why);
        Fail("Risposta non valida dal servizio");
        return;
    }
    digest_date_ = ports_.clock->TodayDdmmyyyy();
    login_token_ = answer.token;
    private_profile_ = answer.private_profile;
    // Parameters from an earlier session are cleared before the new ones are read, so switches_
    // reflects this answer alone.
    params_.Clear();
    for (auto& p : answer.parameters)
        params_.Add(std::move(p));
    if (params_.Value("_Personalization"))
        LogEvent("WARNING", "personalisation parameters are not supported yet; ignored");
    qzs_id_ = params_.Text("_QZSId");
    last_rx_ticks_ = ports_.clock->Ticks();
    switches_ = SessionSwitches::From(params_);
    host_.SessionParamsApplied();
    data_host_ = answer.data_host;
    data_port_ = answer.data_port;
    // The token is decoded with today's date followed by the configured constant as key;
    // CurrentDigest uses the same date and constant to encode it again.
    digest_text_ = DecodeUserToken(login_token_, digest_date_ + config_.digest_key_constant).text;
    RaiseEvent(SessionEvent::AccessGranted);
}

void ServiceSession::DispatchOnline(const std::string& line) {
    // Plain lines go out as they are; only compressed lines go through the expander.
    if (!IsCompressedLine(line)) {
        dispatcher_.Multicast(line);
        return;
    }
    // A view of the expander's buffer: ReadSocket does not nest, so no other line can be
    // expanded before the dispatch of this one is over.
    std::string_view expanded;
    const ExpandStatus status = expander_->Expand(line, expanded);
    if (status != ExpandStatus::Ok) {
        // A bad compressed line is dropped on its own; what follows it is still good.
        LogEvent(status == ExpandStatus::TooLong ? "ERR" : "WARNING",
                 std::string(ExpandStatusText(status)) + " (" + std::to_string(line.size()) +
                     " bytes dropped)");
        return;
    }
    dispatcher_.Multicast(expanded);
}

void ServiceSession::Fail(std::string text_utf8) {
    last_error_text_ = std::move(text_utf8);
    // With code 0 an online failure neither closes the session nor counts as transient, so OnError
    // only resets the framer.
    last_socket_error_ = 0; // a protocol failure, not a socket one
    RaiseEvent(SessionEvent::Error);
}

void ServiceSession::FailBadPassword(std::string text_utf8) {
    // The connect timer is stopped first, so no new attempt runs with the rejected password.
    ports_.connect_timer->Stop();
    Fail(std::move(text_utf8));
    host_.LoginRejected();
}

// ---- events -----------------------------------------------------------------------

void ServiceSession::RaiseEventNumber(int number) {
    // The ten SessionEvent values are 0 to 9; any other number is shown as an exception instead of
    // being cast.
    if (number < 0 || number > 9) {
        char text[64];
        std::snprintf(text, sizeof text, "unhandled Evt=%d, State=%d", number,
                      static_cast<int>(state_));
        LogEvent("EXCPTN", text);
        host_.ShowException(text);
        return;
    }
    RaiseEvent(static_cast<SessionEvent>(number));
}

void ServiceSession::RaiseEvent(SessionEvent event) {
    // Events raised while another is being handled are queued and run after it, in the order
    // raised, by the outer loop.
    pending_events_.push_back(event);
    if (handling_event_)
        return;
    handling_event_ = true;
    while (!pending_events_.empty()) {
        const SessionEvent next = pending_events_.front();
        pending_events_.pop_front();
        // Each event cancels the running deadline; handlers that start a new step arm it again.
        ports_.step_timer->Stop();
        try {
            HandleEvent(next);
        } catch (const std::exception& e) {
            LogEvent("EXCPTN", e.what());
            host_.ShowException(e.what());
        }
    }
    handling_event_ = false;
}

void ServiceSession::HandleEvent(SessionEvent event) {
    switch (event) {
    case SessionEvent::Start:
        OnStart();
        break;
    case SessionEvent::Connected:
        OnConnected();
        break;
    case SessionEvent::Error:
        OnError();
        break;
    case SessionEvent::Timeout:
        OnTimeout();
        break;
    case SessionEvent::Disconnected:
        OnDisconnected();
        break;
    case SessionEvent::AccessGranted:
        OnAccessGranted();
        break;
    case SessionEvent::DataLoginDone:
        OnDataLoginDone();
        break;
    case SessionEvent::LineReceived:
        break;
    case SessionEvent::TunnelOpen:
        OnTunnelOpen();
        break;
    case SessionEvent::ProxyAuthRetry:
        break; // proxy authentication arrives with the proxied modes
    }
}

void ServiceSession::OnStart() {
    // Start is only valid from Idle; any other state is reported as an unhandled event, reading as
    // Evt=0.
    if (state_ != SessionState::Idle) {
        char text[64];
        std::snprintf(text, sizeof text, "unhandled Evt=%d, State=%d", 0, static_cast<int>(state_));
        LogEvent("EXCPTN", text);
        host_.ShowException(text);
        return;
    }
    // Without a user id nothing starts, and no error is shown.
    if (config_.user_id.empty())
        return;
    last_error_text_.clear();
    last_socket_error_ = 0;
    startup_done_ = false;
    startup_sent_ = false;

    // Once the list has been run through, it is shuffled and tried again from the start.
    if (server_index_ >= servers_.Count()) {
        servers_.Shuffle();
        server_index_ = 0;
    }
    std::string status = kAccessText;
    // The attempt number is shown from the second server on: index 1 reads "Accesso al servizio
    // (2)...".
    status += server_index_ > 0 ? " (" + std::to_string(server_index_ + 1) + ")..." : "...";
    host_.StatusMessage(status, true);
    const ServerAddress address = ParseServerEntry(servers_.Entry(server_index_));
    access_host_ = address.host;
    access_port_ = address.port;

    SetState(SessionState::AccessConnecting);
    CloseSocket();
    // The index is moved on before connecting, so the next Start tries the next server whatever
    // happens to this attempt.
    ++server_index_;
    if (server_index_ >= servers_.Count()) {
        servers_.Shuffle();
        server_index_ = 0;
    }
    StartStep(timing_.access_connect_ms, "(1)");

    // Every mode other than Direct still connects directly; the mode is only logged.
    if (config_.mode != ConnectionMode::Direct)
        LogEvent("WARNING", "connection mode " + std::to_string(static_cast<int>(config_.mode)) +
                                " is not available yet; connecting directly");
    bind_plan_ = TParametriBind{access_host_, access_port_, SessionState::AccessConnecting};
    SetState(bind_plan_.NextState);
    OpenSocket(bind_plan_.Host, bind_plan_.Port);
}

void ServiceSession::SendLoginLine() {
    SendLine("L" + config_.user_id + "@" + config_.login_domain + config_.session_id_tag +
             config_.password);
}

void ServiceSession::OnConnected() {
    // Each new connection starts with an empty framer and byte count.
    framer_.Reset();
    bytes_received_ = 0;
    last_socket_error_ = 0;
    switch (state_) {
    case SessionState::AccessConnecting:
        StartStep(timing_.login_answer_ms, "(2)");
        // stage_ records which login this connection is for (0 access, 1 data); OnTunnelOpen uses
        // it to send the matching login.
        stage_ = 0;
        SendLoginLine();
        SetState(SessionState::AccessLoginSent);
        break;
    case SessionState::DataConnecting:
        host_.StatusMessage("Login su Server dei dati...", false);
        SetState(SessionState::DataLoginSent);
        StartStep(timing_.data_step_ms, "(3)");
        stage_ = 1;
        SendLine("L" + login_token_);
        break;
    default:
        // A connection in any other state is not wanted and is dropped.
        CloseSocket();
        SetState(SessionState::Idle);
        break;
    }
}

void ServiceSession::OnError() {
    host_.StatusMessage(last_error_text_, false);
    // An online session survives errors except the codes that close it; any error outside Online
    // ends the attempt.
    if (state_ == SessionState::Online) {
        if (ClosesOnlineSession(last_socket_error_)) {
            CloseSocket();
            SetState(SessionState::Idle);
        } else if (!IsTransient(last_socket_error_)) {
            framer_.Reset();
        }
        return;
    }
    CloseSocket();
    SetState(SessionState::Idle);
}

void ServiceSession::OnTimeout() {
    // In AccessConnecting the session goes back to Idle with no status message and no close here.
    if (state_ != SessionState::AccessConnecting) {
        host_.StatusMessage(std::string(kTimeLimitText) + " " + step_label_, false);
        CloseSocket();
    }
    SetState(SessionState::Idle);
}

void ServiceSession::OnDisconnected() {
    ports_.step_timer->Stop();
    CloseSocket();
    // Only an online session saves the user's state and reports the disconnection.
    if (state_ == SessionState::Online) {
        host_.SaveUserState();
        host_.StatusMessage("Disconnesso dal server dei dati", false);
    }
    SetState(SessionState::Idle);
}

void ServiceSession::OnAccessGranted() {
    // The access connection is closed before the data server is opened on the same socket.
    CloseSocket();
    stage_ = 1;
    SetState(SessionState::DataConnecting);
    host_.SplashText("Login completato");
    // A deadline for the data-server connection too, so a silent server cannot hold the
    // session in this state.
    StartStep(timing_.data_step_ms, "(3)");
    OpenSocket(data_host_, data_port_);
}

void ServiceSession::OnDataLoginDone() {
    SetState(SessionState::Online);
    last_rx_ticks_ = ports_.clock->Ticks();
    // Set to the list's count so the next Start shuffles the servers and begins from the first.
    server_index_ = servers_.Count();
    // A second DataLoginDone in the same session, raised by the keep-alive while start-up is still
    // unfinished, counts as a timed-out step and ends the session.
    if (startup_sent_) {
        startup_sent_ = false;
        host_.StatusMessage(std::string(kTimeLimitText) + " " + step_label_, false);
        CloseSocket();
        SetState(SessionState::Idle);
        return;
    }
    ports_.keepalive_timer->Start(timing_.keepalive_tick_ms);
    host_.SessionBack();
    SendStartupRequests();
    startup_sent_ = true;
}

void ServiceSession::OnTunnelOpen() {
    if (stage_ == 0) {
        StartStep(timing_.login_answer_ms, "(2)");
        SendLoginLine();
        SetState(SessionState::AccessLoginSent);
    } else {
        StartStep(timing_.data_step_ms, "(3)");
        SendLine("L" + login_token_);
        SetState(SessionState::DataLoginSent);
    }
}

void ServiceSession::SendStartupRequests() {
    SendLine("ASL " + std::to_string(switches_.asl));
    if (exchange_list_.empty())
        SendLine("EXLIST");
    // The portfolio is asked for once per process, until it has been received.
    if (switches_.portfolio && !portfolio_received_) {
        SendLine("PORTF-ACCTS " + config_.login_domain);
        SendLine("PORTF-MOVS " + config_.login_domain);
    }
    if (!version_checked_)
        SendLine("LATEST-VERSION" + config_.client_version_tag);
    // The host decides whether the sets defined by the service are requested or the plain INFO is
    // sent.
    SendLine(host_.HoldsServiceDefinedSets() ? "QUERYDS" : "INFO");
    SendLine("TIME");
    for (const auto& request : host_.FileRefreshRequests())
        SendLine(request);
    SendLine("ECHO START-MARKER");
}

// ---- start-up marker and keep-alive --------------------------------------------------

void ServiceSession::OnStartMarker() {
    host_.SplashText("Ricezione profilo utente...");
    host_.StartupProfile();
    // The lookups answer later: the callback checks that the session object is alive, the lookups
    // succeeded, and the same online session is still running.
    const std::uint64_t generation = session_generation_;
    std::weak_ptr<int> alive = alive_;
    host_.RunStartupLookups([this, alive, generation](bool ok) {
        if (alive.expired() || !ok)
            return;
        if (generation != session_generation_ || state_ != SessionState::Online)
            return;
        FinishStartupMarker();
    });
}

void ServiceSession::FinishStartupMarker() {
    host_.StartupFinished();
    SendLine("MARQUEE");
    if (!archive_depth_received_)
        SendLine("ARCEXTENSION");
    // Headlines are subscribed only outside pull mode and when channels are set; a known last
    // headline time is added after "|".
    if (!switches_.pull && !switches_.channels.empty()) {
        std::string hn = "HN " + switches_.channels;
        if (!last_headline_time_.empty())
            hn += "|" + last_headline_time_;
        SendLine(hn);
    }
    startup_done_ = true;
}

void ServiceSession::OnArcExtension(std::string_view line) {
    ApplyArcExtension(line, archive_depth_);
    archive_depth_received_ = true;
    host_.ArchiveDepthReceived();
}

void ServiceSession::OnKeepAliveTick() {
    // Pending data is read first, so data already waiting is not counted as silence.
    if (ports_.socket->IsOpen() && ports_.socket->HasPendingData())
        ReadSocket();
    if (state_ == SessionState::Online) {
        // The unsigned 32-bit difference stays right when the tick counter wraps.
        const std::uint32_t idle = ports_.clock->Ticks() - last_rx_ticks_;
        if (idle >= timing_.receive_timeout_ms) {
            host_.StatusMessage("Timeout", false);
            CloseSocket();
            SetState(SessionState::Idle);
        } else if (idle > timing_.probe_idle_ms) {
            // Before start-up has finished, a silence is treated by raising DataLoginDone again,
            // which ends the session.
            if (startup_done_) {
                // One probe per silence: the 2 s tick would otherwise send a "?" and a whole
                // re-subscription every tick until the service answers or the link times out.
                if (probed_silence_ != last_rx_ticks_) {
                    probed_silence_ = last_rx_ticks_;
                    SendLine("?");
                    if (!host_.ActiveSetEmpty())
                        host_.ResendActiveSet();
                }
            } else {
                last_error_text_.clear();
                RaiseEvent(SessionEvent::DataLoginDone);
            }
        }
    }
    const std::string today = ports_.clock->TodayDdmmyyyy();
    // The first tick only records the date; a change is reported from the second tick on.
    if (!last_tick_date_.empty() && today != last_tick_date_)
        host_.DateChanged();
    last_tick_date_ = today;
    if (state_ == SessionState::Online) {
        // The full upkeep comes on one tick out of every 150, when the counter is 0 and only
        // outside pull mode; the other ticks run the light upkeep.
        if (upkeep_counter_ != 0)
            host_.SubscriptionUpkeep(false);
        else if (!switches_.pull)
            host_.SubscriptionUpkeep(true);
        upkeep_counter_ = (upkeep_counter_ + 1) % 150;
        host_.SendPendingAlertMail();
    }
}

std::string ServiceSession::CurrentDigest() const {
    // On the day of the login the token is returned as received; from the next day on, it is
    // encoded again with the current date, so the key follows the calendar.
    const std::string today = ports_.clock->TodayDdmmyyyy();
    if (today == digest_date_)
        return login_token_;
    return EncodeUserToken(digest_text_, today + config_.digest_key_constant);
}

} // namespace velq
