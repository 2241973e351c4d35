/*
 * Builds the program's session core for a command-line tool and serves as both its host and its
 * server-line sink. The constructor wires the server list, the dispatcher's error log, the
 * ServiceSession, the main line handler and the start-up lookups; the lookups send their lines
 * through the session. Start begins auto-connect, and from then on the core calls back through the
 * host methods, which report on stderr and hand on to the derived tool's virtuals. Stop runs once
 * and defers the shutdown and the exit from the event loop to a later turn of the loop.
 */
#include "cli_session.h"

#include "service/qt_ports.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

namespace velq::cli {

// log_, dispatcher_ and servers_ are declared before session_, so they exist before the body runs.
// session_ must be built before main_, and main_ before lookups_, which uses main_->Quotes().
CliSession::CliSession(SessionSetup setup, bool startup_lookups, QObject* parent)
    : QObject(parent), setup_(std::move(setup)), startup_lookups_(startup_lookups) {
    servers_.Build(setup_.configured_servers, setup_.built_in_hosts, setup_.default_port);
    dispatcher_.SetErrorLog([this](const std::string& e) { log_.LogEvent("ERR", e); });
    SessionHost& host = *this;
    session_ =
        std::make_unique<ServiceSession>(MakeQtSessionPorts(), dispatcher_, servers_, host, &log_);
    session_->SetConfig(setup_.config);
    main_ = std::make_unique<TMainLineHandler>(*session_, dispatcher_, &log_, setup_.work_dir);
    main_->SetSink(this);
    lookups_ = std::make_unique<StartupLookups>(
        dispatcher_, [this](const std::string& line) { session_->SendLine(line); }, main_->Quotes(),
        &log_);

    if (setup_.verbose) {
        log_.SetVisible(true);
        log_.SetShowEvents(true);
        // In verbose mode each log entry is echoed to stderr as UTF-8, indented by two spaces.
        connect(&log_, &ConnectionLog::entryAdded, this, [](const QString& entry) {
            const QByteArray bytes = entry.toUtf8();
            std::fprintf(stderr, "  %s\n", bytes.constData());
        });
    }
}

// main_ was built on *session_ and lookups_ sends through it, so both are destroyed before
// session_.
CliSession::~CliSession() {
    main_.reset();
    lookups_.reset();
    session_.reset();
}

void CliSession::Start() {
    session_->StartAutoConnect();
}

void CliSession::Say(const std::string& text) const {
    std::fprintf(stderr, "%s: %s\n", setup_.tool.c_str(), text.c_str());
    std::fflush(stderr);
}

// stopping_ makes only the first exit code count; any later Stop returns at once.
void CliSession::Stop(int exit_code) {
    if (stopping_)
        return;
    stopping_ = true;
    // Never from inside the session's own call stack: the session may be mid-line.
    QTimer::singleShot(0, this, [this, exit_code] {
        session_->Shutdown();
        // Finishing may replace the code before the event loop is left.
        QCoreApplication::exit(Finishing(exit_code));
    });
}

// Empty texts and repeats of the last text are dropped; the splash flag is ignored.
void CliSession::StatusMessage(const std::string& text, bool) {
    if (text.empty() || text == last_status_)
        return;
    last_status_ = text;
    Say(text);
}

void CliSession::StateChanged(SessionState state) {
    if (state == SessionState::Online) {
        Online();
        return;
    }
    // An account the service will not let in any more: no retry is coming.
    if (state == SessionState::Idle && !session_->AutoConnect() && !stopping_)
        Stop(2);
}

void CliSession::ShowException(const std::string& text) {
    Say("(exception) " + text);
}

void CliSession::LoginRejected() {
    Say("login refused for " + setup_.config.user_id + "@" + setup_.config.login_domain);
    Stop(2);
}

// Without lookups the start-up goes on at once. On a failed lookup the reason is said, done(false)
// is called, and then Stop(2).
void CliSession::RunStartupLookups(std::function<void(bool)> done) {
    if (!startup_lookups_) {
        done(true);
        return;
    }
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

} // namespace velq::cli
