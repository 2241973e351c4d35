// velqsim: the simulated market-data service on loopback.
#include "accounts.h"
#include "log.h"
#include "options.h"
#include "sim_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// This is a self-pipe. The signal handler writes to [1] and the Qt event loop watches [0], so the
// work of shutting down runs outside signal context.
int g_signal_pipe[2] = {-1, -1};

// Only write() is called here. The reader ignores the value of the byte.
void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto n = write(g_signal_pipe[1], &byte, 1);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<std::string> args;
    // argv[0] is skipped, so ParseOptions sees only the options.
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    velq::sim::SimOptions options;
    std::string error;
    if (!velq::sim::ParseOptions(args, options, &error)) {
        std::fprintf(stderr, "velqsim: %s\n%s", error.c_str(), velq::sim::UsageText().c_str());
        // The exit code is 2 for bad options, 1 for start-up failures, and 0 after help or
        // version.
        return 2;
    }
    if (options.help) {
        std::fputs(velq::sim::UsageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::puts("velqsim 0.1");
        return 0;
    }
    velq::sim::SetVerbose(options.verbose);
    // Without --data-dir, the folder is velqsim under the platform's generic data location.
    if (options.data_dir.empty())
        options.data_dir =
            (QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/velqsim")
                .toStdString();
    if (!QDir().mkpath(QString::fromStdString(options.data_dir))) {
        std::fprintf(stderr, "velqsim: cannot create the data folder %s\n",
                     options.data_dir.c_str());
        return 1;
    }

    // The built-in accounts are used unless --config names a file. A failed load ends the program.
    velq::sim::AccountBook accounts = velq::sim::AccountBook::BuiltIn();
    if (!options.config.empty() &&
        !velq::sim::AccountBook::Load(options.config, accounts, &error)) {
        std::fprintf(stderr, "velqsim: %s\n", error.c_str());
        return 1;
    }

    // The pipe must exist before the handlers are installed, because OnSignal writes to it.
    if (pipe(g_signal_pipe) != 0) {
        std::perror("velqsim: pipe");
        return 1;
    }
    QSocketNotifier notifier(g_signal_pipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        char byte;
        [[maybe_unused]] const auto n = read(g_signal_pipe[0], &byte, 1);
        // The lambda reads the byte first so the notifier is not left with unread data, then logs
        // and leaves app.exec().
        velq::sim::LogEvent(-1, "stopping");
        app.quit();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Writes to a closed client socket then return an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    velq::sim::SimServer server(options, std::move(accounts));
    if (!server.Start(&error)) {
        std::fprintf(stderr, "velqsim: %s\n", error.c_str());
        return 1;
    }
    // The ready line is flushed at once, so a parent process reading stdout sees it before the
    // event loop starts.
    std::printf("%s\n", server.ReadyLine().c_str());
    std::fflush(stdout);
    return app.exec();
}
