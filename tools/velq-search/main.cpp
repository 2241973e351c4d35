// velq-search: the service's market tree, a node's list or a criterion's list on the command
// line, through the same session and search core as the program (see SearchUsage).
#include "credential_resolver.h"
#include "search_client.h"
#include "search_options.h"
#include "session_setup.h"
#include "stop_signals.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

using namespace velq;
using namespace velq::search_tool;

constexpr const char* kTool = "velq-search";
constexpr const char* kVersion = "velq-search 0.1.0";
// Interrupted before the list was complete: nothing is printed.
constexpr int kExitInterrupted = 130;

void Fail(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", kTool, text.c_str());
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);

    SearchOptions options;
    std::string error;
    if (!ParseSearchOptions(args, options, error)) {
        Fail(error);
        std::fprintf(stderr, "Try 'velq-search --help'.\n");
        return 1;
    }
    if (options.help) {
        std::fputs(SearchUsage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s\n", kVersion);
        return 0;
    }

    cli::ToolEnvironment env;
    const std::string prog_dir = QCoreApplication::applicationDirPath().toStdString() + "/";
    if (!cli::PrepareSession(options, kTool, kVersion, prog_dir, env, error, Fail)) {
        Fail(error);
        return 1;
    }
    SearchSetup setup{env.setup, options};

    std::unique_ptr<SearchClient> client;
    cli::StopSignals stop_signals;
    if (!stop_signals.Open([&] {
            if (client)
                client->Stop(kExitInterrupted);
            else
                QCoreApplication::exit(kExitInterrupted);
        })) {
        Fail("cannot set up signal handling");
        return 1;
    }

    cli::CredentialResolver credentials(options, env.folders, env.settings, env.ini);
    credentials.Resolve([&](std::optional<Credentials> c) {
        if (!c || c->user_id.empty()) {
            Fail("no user and password: give --user, or log in once with the program");
            QCoreApplication::exit(1);
            return;
        }
        setup.session.config.user_id = c->user_id;
        setup.session.config.password = c->password;
        stop_signals.Catch();
        client = std::make_unique<SearchClient>(std::move(setup));
        client->Start();
    });
    const int code = QCoreApplication::exec();
    client.reset();
    return code;
}
