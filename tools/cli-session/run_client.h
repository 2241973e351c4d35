#pragma once
// The end of a tool's main(): Ctrl+C handling, the credentials, then the tool's client made
// with them and run until it leaves the event loop. Returns the exit status.
#include "credential_resolver.h"
#include "session_setup.h"
#include "stop_signals.h"

#include <QCoreApplication>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velq::cli {

// Client: made from Setup (which holds `session.config`), with Start() and Stop(status).
template <class Client, class Setup>
int RunClient(const SessionOptions& options, const ToolEnvironment& env, Setup setup,
              int interrupted_status, const std::function<void(const std::string&)>& fail) {
    std::unique_ptr<Client> client;
    StopSignals stop_signals;
    if (!stop_signals.Open([&] {
            if (client)
                client->Stop(interrupted_status);
            else
                QCoreApplication::exit(interrupted_status);
        })) {
        fail("cannot set up signal handling");
        return 1;
    }
    CredentialResolver credentials(options, env.folders, env.settings, env.ini);
    credentials.Resolve([&](std::optional<Credentials> c) {
        if (!c || c->user_id.empty()) {
            fail("no user and password: give --user, or log in once with the program");
            QCoreApplication::exit(1);
            return;
        }
        setup.session.config.user_id = c->user_id;
        setup.session.config.password = c->password;
        stop_signals.Catch();
        client = std::make_unique<Client>(std::move(setup));
        client->Start();
    });
    const int code = QCoreApplication::exec();
    client.reset();
    return code;
}

} // namespace velq::cli
