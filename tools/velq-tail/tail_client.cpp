#include "tail_client.h"

#include "base/atomic_file.h"
#include "service/qt_ports.h"
#include "service/quote_feed.h"
#include "base/ascii.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

namespace velq::tail {

namespace {
// A capture is kept in memory until the end; beyond this it stops growing.
constexpr std::size_t kMaxCapture = std::size_t{256} << 20;
} // namespace

TailClient::TailClient(TailSetup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)) {
    servers_.Build(setup_.configured_servers, setup_.built_in_hosts, setup_.default_port);
    dispatcher_.SetErrorLog([this](const std::string& e) { log_.LogEvent("ERR", e); });
    SessionHost& host = *this;
    session_ =
        std::make_unique<ServiceSession>(MakeQtSessionPorts(), dispatcher_, servers_, host, &log_);
    session_->SetConfig(setup_.config);
    main_ = std::make_unique<TMainLineHandler>(*session_, dispatcher_, &log_, setup_.work_dir);
    main_->SetSink(this);
    QuoteFeed& feed = main_->Quotes();
    feed.SetSeparators(setup_.decimal, setup_.thousands);
    printer_ = std::make_unique<UpdatePrinter>(setup_.json, feed.Context(),
                                               [this](std::string_view text) { Print(text); });
    printer_->SetLimit(setup_.count);
    feed.Sinks().Add(printer_.get());
    lookups_ = std::make_unique<StartupLookups>(
        dispatcher_, [this](const std::string& line) { session_->SendLine(line); }, feed, &log_);

    if (setup_.verbose) {
        log_.SetVisible(true);
        log_.SetShowEvents(true);
        connect(&log_, &ConnectionLog::entryAdded, this, [](const QString& entry) {
            const QByteArray bytes = entry.toUtf8();
            std::fprintf(stderr, "  %s\n", bytes.constData());
        });
    }
    if (!setup_.record_file.empty()) {
        session_->SetDataTap([this](std::string_view bytes) {
            if (capture_.size() + bytes.size() > kMaxCapture) {
                if (!capture_full_)
                    Say("capture limit reached; later bytes are not recorded");
                capture_full_ = true;
                return;
            }
            capture_.append(bytes);
        });
    }
}

TailClient::~TailClient() {
    main_.reset();
    lookups_.reset();
    session_.reset();
}

void TailClient::Start() {
    session_->StartAutoConnect();
}

void TailClient::Say(const std::string& text) {
    std::fprintf(stderr, "velq-tail: %s\n", text.c_str());
    std::fflush(stderr);
}

void TailClient::Print(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    if (printer_->LimitReached())
        Stop(0);
}

void TailClient::Stop(int exit_code) {
    if (stopping_)
        return;
    stopping_ = true;
    // Never from inside the session's own call stack: the session may be mid-line.
    QTimer::singleShot(0, this, [this, exit_code] {
        session_->Shutdown();
        int code = exit_code;
        if (!setup_.record_file.empty()) {
            std::string error;
            if (!WriteFileAtomically(setup_.record_file, capture_, &error)) {
                Say("capture not written: " + error);
                code = code == 0 ? 1 : code;
            } else {
                Say("recorded " + std::to_string(capture_.size()) + " bytes in " +
                    setup_.record_file);
            }
        }
        QCoreApplication::exit(code);
    });
}

void TailClient::StatusMessage(const std::string& text, bool) {
    if (text.empty() || text == last_status_)
        return;
    last_status_ = text;
    Say(text);
}

void TailClient::StateChanged(SessionState state) {
    if (state == SessionState::Online) {
        subscribed_ = false;
        return;
    }
    // An account the service will not let in any more: no retry is coming.
    if (state == SessionState::Idle && !session_->AutoConnect() && !stopping_)
        Stop(2);
}

void TailClient::ShowException(const std::string& text) {
    Say("(exception) " + text);
}

void TailClient::LoginRejected() {
    Say("login refused for " + setup_.config.user_id + "@" + setup_.config.login_domain);
    Stop(2);
}

void TailClient::RunStartupLookups(std::function<void(bool)> done) {
    lookups_->Run([this, done = std::move(done)](bool ok, const std::string& error) {
        if (!ok) {
            Say("the service's column definitions are not available: " + error);
            done(false);
            Stop(2);
            return;
        }
        done(true);
    });
}

void TailClient::StartupFinished() {
    Subscribe(true);
    Say("subscribed " + std::to_string(setup_.codes.size()) +
        (setup_.codes.size() == 1 ? " code" : " codes"));
}

void TailClient::SubscriptionUpkeep(bool full) {
    // Incremental cycles have nothing to change; the periodic full one re-states the set.
    if (full && subscribed_)
        Subscribe(false);
}

bool TailClient::HandleServerLine(ServerLineKind kind, std::string_view line) {
    if (kind == ServerLineKind::DynaList) {
        // The issuers' names for the issuer field: "DYNALIST:EMITTENTI_SD:code=name|...".
        constexpr std::string_view kIssuers = "DYNALIST:EMITTENTI_SD:";
        if (StartsWithNoCase(line, kIssuers)) {
            std::string_view rest = line.substr(kIssuers.size());
            while (!rest.empty()) {
                const std::size_t bar = rest.find('|');
                const std::string_view item = rest.substr(0, bar);
                const std::size_t eq = item.find('=');
                if (eq != std::string_view::npos && eq > 0)
                    main_->Quotes().SetIssuerName(Trim(item.substr(0, eq)), item.substr(eq + 1));
                rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
            }
        }
        return true;
    }
    if (kind != ServerLineKind::ResendActiveSet)
        return false;
    Subscribe(false);
    return true;
}

// A full active-set cycle: "AS" (with a snapshot of each code) after the start-up, "YS" to
// re-state the set, "XS" in pull mode.
void TailClient::Subscribe(bool push) {
    const std::string verb = session_->Switches().pull ? "XS" : push ? "AS" : "YS";
    session_->SendLine(FullSubscriptionLine(verb, setup_.codes));
    subscribed_ = true;
}

} // namespace velq::tail
