// velq-tail: live quotes of a few instruments on the command line, through the same session
// core as the program (see TailUsage for what it does and how it is called).
#include "base/ini_file.h"
#include "shell/app_folders.h"
#include "shell/app_settings.h"
#include "shell/credential_store.h"
#include "base/ascii.h"
#include "tail_client.h"
#include "tail_options.h"
#include "terminal_prompt.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace velq;
using namespace velq::tail;

constexpr const char* kVersion = "velq-tail 0.1.0";

int g_signal_pipe[2] = {-1, -1};

extern "C" void OnStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signal_pipe[1], &byte, 1);
}

void Fail(const std::string& text) {
    std::fprintf(stderr, "velq-tail: %s\n", text.c_str());
}

// The system's separators as one byte each (the program shows texts the same way); a
// separator that is not one byte of its 8-bit text falls back to the plain one.
void SystemSeparators(char& decimal, char& thousands) {
    const QLocale locale = QLocale::system();
    const QString d = locale.decimalPoint();
    const QString g = locale.groupSeparator();
    decimal =
        d.size() == 1 && d.at(0).unicode() < 0x80 ? static_cast<char>(d.at(0).unicode()) : '.';
    thousands =
        g.size() == 1 && g.at(0).unicode() < 0x80 ? static_cast<char>(g.at(0).unicode()) : '\0';
    if (thousands == decimal)
        thousands = '\0';
}

// The credentials of the run: stored ones (keyring, user-only file, then the settings file's
// old place, in the program's order) unless another user or a prompt is asked for.
class CredentialResolver : public QObject {
public:
    CredentialResolver(const TailOptions& options, const AppFolders& folders,
                       const MainSettings& settings, const IniFile& ini)
        : options_(options), settings_(settings), ini_(ini),
          store_(folders.work_dir + "/credentials", settings.scramble_key,
                 qEnvironmentVariableIsEmpty("VELQ_NO_KEYRING"), this) {}

    void Resolve(std::function<void(std::optional<Credentials>)> done) {
        if (options_.ask_password) {
            done(Prompt(options_.user));
            return;
        }
        store_.Read(settings_.instance,
                    [this, done = std::move(done)](std::optional<Credentials> c) {
                        if (!c || c->user_id.empty()) {
                            Credentials old;
                            old.user_id = ini_.ReadString("Main", "UId" + settings_.instance);
                            old.password = ini_.ReadString("Main", "Pw" + settings_.instance);
                            if (!old.user_id.empty())
                                c = old;
                        }
                        if (c && !c->user_id.empty() &&
                            (options_.user.empty() || EqualsNoCase(c->user_id, options_.user))) {
                            if (!options_.user.empty())
                                c->user_id = options_.user;
                            done(c);
                            return;
                        }
                        done(Prompt(options_.user));
                    });
    }

private:
    static std::optional<Credentials> Prompt(std::string user) {
        if (user.empty()) {
            auto answer = AskLine("User: ");
            if (!answer || Trim(*answer).empty())
                return std::nullopt;
            user = std::string(Trim(*answer));
        }
        auto password = AskSecret("Password for " + user + ": ");
        if (!password)
            return std::nullopt;
        return Credentials{user, *password};
    }

    const TailOptions& options_;
    const MainSettings& settings_;
    const IniFile& ini_;
    CredentialStore store_;
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);

    TailOptions options;
    std::string error;
    if (!ParseTailOptions(args, options, error)) {
        Fail(error);
        std::fprintf(stderr, "Try 'velq-tail --help'.\n");
        return 1;
    }
    if (options.help) {
        std::fputs(TailUsage(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s\n", kVersion);
        return 0;
    }

    CommandLine cl;
    cl.settings_folder = options.settings_folder;
    cl.settings_file = options.settings_file;
    AppFolders folders;
    const std::string prog_dir = QCoreApplication::applicationDirPath().toStdString() + "/";
    if (!ResolveFolders(cl, prog_dir, folders, error)) {
        Fail(error);
        return 1;
    }
    IniFile ini;
    if (!IniFile::Load(folders.settings_file, ini, &error) && options.settings_file) {
        Fail("settings file not readable: " + error);
        return 1;
    }
    const MainSettings settings = MainSettings::Read(ini);

    TailSetup setup;
    if (!options.servers.empty()) {
        setup.configured_servers = options.servers;
    } else {
        setup.configured_servers = ConfiguredAccessServers(ini);
        setup.built_in_hosts = settings.default_access_hosts;
        if (setup.configured_servers.empty()) {
            std::string hosts;
            for (const std::string& h : setup.built_in_hosts)
                if (!h.empty())
                    hosts += (hosts.empty() ? "" : ", ") + h;
            Fail("no access server in the settings; trying the built-in ones (" + hosts +
                 "); give --server HOST:PORT for another");
        }
    }
    setup.default_port = settings.as_def_port;
    setup.codes = SubscriptionCodes(options);
    setup.json = options.json;
    setup.verbose = options.verbose;
    setup.count = options.count;
    setup.record_file = options.record_file;
    setup.work_dir = folders.work_dir;
    if (options.separators.empty()) {
        SystemSeparators(setup.decimal, setup.thousands);
    } else {
        setup.decimal = options.separators[0];
        setup.thousands = options.separators.size() > 1 ? options.separators[1] : '\0';
    }
    setup.config.login_domain = options.domain.empty() ? settings.login_domain : options.domain;
    setup.config.session_id_tag = settings.SessionIdTag();
    setup.config.mode = settings.connection > 0 ? static_cast<ConnectionMode>(settings.connection)
                                                : ConnectionMode::Direct;
    setup.config.client_version_tag = std::string(" ") + kVersion;
    setup.config.digest_key_constant = settings.digest_key_constant;

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signal_pipe) != 0) {
        Fail("cannot set up signal handling");
        return 1;
    }
    std::unique_ptr<TailClient> client;
    QSocketNotifier stop_notifier(g_signal_pipe[0], QSocketNotifier::Read);
    QObject::connect(&stop_notifier, &QSocketNotifier::activated, [&] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(g_signal_pipe[0], &byte, 1);
        if (client)
            client->Stop(0);
        else
            QCoreApplication::exit(0);
    });

    CredentialResolver credentials(options, folders, settings, ini);
    credentials.Resolve([&](std::optional<Credentials> c) {
        if (!c || c->user_id.empty()) {
            Fail("no user and password: give --user, or log in once with the program");
            QCoreApplication::exit(1);
            return;
        }
        setup.config.user_id = c->user_id;
        setup.config.password = c->password;
        std::signal(SIGINT, OnStopSignal);
        std::signal(SIGTERM, OnStopSignal);
        client = std::make_unique<TailClient>(std::move(setup));
        client->Start();
    });
    const int code = QCoreApplication::exec();
    client.reset();
    return code;
}
