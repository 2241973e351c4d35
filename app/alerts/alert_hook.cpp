/*
 * Runs a user-chosen program when an alert fires, at most as often as the per-minute limits of
 * HookLimits allow, overall and for each key. Start checks the program with CheckHookProgram,
 * gives it a reduced environment plus the alert's variables, writes one JSON line to its standard
 * input, counts and drops its output, kills it after kKillAfterMs, and reports the outcome to
 * record_ and an optional done callback. running_ counts programs between their start and their
 * end or failure to start. Try runs a fixed sample alert through the same path without the limits.
 */
#include "alerts/alert_hook.h"

#include "alerts/hook_program.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <unistd.h>

namespace velq {

AlertHook::AlertHook(std::function<void(const std::string&)> record,
                     std::function<std::int64_t()> clock_ms, QObject* parent)
    : QObject(parent), record_(std::move(record)), clock_ms_(std::move(clock_ms)) {}

void AlertHook::SetSettings(const AlertHookSettings& settings) {
    settings_ = settings;
    // A new HookLimits replaces the old one, together with any counts it held.
    limits_ = HookLimits(settings.per_minute, settings.per_alert_per_minute);
}

bool AlertHook::Run(const std::string& key, const TDatiAlert& alert, const std::string& condition,
                    const std::string& value, const std::string& time) {
    // With no program set, firing alerts run nothing and nothing is recorded.
    if (settings_.program.empty())
        return false;
    switch (limits_.Take(key, clock_ms_())) {
    case HookLimits::Verdict::OverallLimit:
        record_("program not run for " + alert.Codice + ": runs per minute reached");
        return false;
    case HookLimits::Verdict::AlertLimit:
        record_("program not run for " + alert.Codice + ": runs per minute of this alert reached");
        return false;
    case HookLimits::Verdict::Run:
        break;
    }
    return Start(alert, condition, value, time, nullptr);
}

// Meant for a test run: the rate limits are not consulted and done gets the outcome text.
bool AlertHook::Try(std::function<void(const std::string&)> done) {
    TDatiAlert sample;
    sample.Codice = "11_PROVA";
    sample.Isin = "IT0000000001";
    sample.Descrizione = "Titolo di prova";
    sample.Massimo = 10;
    sample.ValoreScatto = 10.5;
    sample.Stato = kStateFired;
    return Start(sample, "Ultimo Prezzo > 10,0", "10,5", "2000-01-01T00:00:00", std::move(done));
}

bool AlertHook::Start(const TDatiAlert& alert, const std::string& condition,
                      const std::string& value, const std::string& time,
                      std::function<void(const std::string&)> done) {
    // Checked on every start against the current user id, so a program changed after SetSettings
    // is checked again.
    const std::string refused = CheckHookProgram(settings_.program, ::getuid());
    if (!refused.empty()) {
        record_("program not run: " + refused);
        if (done)
            done(refused);
        return false;
    }
    // The process is a child of the hook and is freed by deleteLater in the handlers below.
    auto* process = new QProcess(this);
    QProcessEnvironment env;
    const QProcessEnvironment mine = QProcessEnvironment::systemEnvironment();
    // What a program needs to run and show things, nothing of the session.
    for (const char* name : {"HOME", "USER", "LOGNAME", "LANG", "LC_ALL", "DISPLAY",
                             "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"})
        if (mine.contains(QString::fromLatin1(name)))
            env.insert(QString::fromLatin1(name), mine.value(QString::fromLatin1(name)));
    // PATH is fixed instead of inherited.
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    for (const auto& [name, v] : HookVariables(alert, condition, value, time))
        env.insert(QString::fromStdString(name), QString::fromStdString(v));
    process->setProcessEnvironment(env);
    process->setProgram(QString::fromStdString(settings_.program));
    // No arguments: the alert reaches the program through the environment and standard input.
    process->setArguments({});
    // Merged, so standard error is counted and drained through the same handler.
    process->setProcessChannelMode(QProcess::MergedChannels);
    // Shared by the read handler and the finished handler, so the count lives as long as either.
    auto output = std::make_shared<qint64>(0);
    connect(process, &QProcess::readyReadStandardOutput, process, [process, output] {
        // Read and dropped: a chatty program must not fill our memory.
        *output += process->readAllStandardOutput().size();
    });
    // A child of the process, so it is freed with it.
    auto* killer = new QTimer(process);
    killer->setSingleShot(true);
    connect(killer, &QTimer::timeout, process, [process] { process->kill(); });
    const std::string program = settings_.program;
    const std::string code = alert.Codice;
    connect(process, &QProcess::finished, this,
            [this, process, killer, program, code, output, done](int exit_code,
                                                                 QProcess::ExitStatus status) {
                --running_;
                // A crash while the timer is no longer running is taken as the kill; a program
                // that crashes at 3 s, with the timer still active, is reported as ending
                // abnormally.
                const bool killed = status == QProcess::CrashExit && !killer->isActive();
                // A count above kOutputCap is shown as kOutputCap followed by "+".
                const std::string bytes = std::to_string(std::min(*output, kOutputCap)) +
                                          (*output > kOutputCap ? "+" : "");
                std::string record, outcome;
                if (killed) {
                    record = "program killed after 10 s";
                    outcome = "Programma interrotto dopo 10 s.";
                } else if (status == QProcess::CrashExit) {
                    record = "program ended abnormally";
                    outcome = "Programma terminato in modo anomalo.";
                } else {
                    record = "program ended with exit code " + std::to_string(exit_code);
                    outcome = "Programma terminato con codice " + std::to_string(exit_code) + ".";
                }
                record_(record + " (" + bytes + " bytes of output) for " + code + ": " + program);
                outcome += " Output: " + bytes + " byte.";
                if (done)
                    done(outcome);
                process->deleteLater();
            });
    connect(process, &QProcess::errorOccurred, this,
            [this, process, program, done](QProcess::ProcessError error) {
                // Other errors are followed by finished, which is handled above; a failure to
                // start emits no finished, so the count is undone here.
                if (error != QProcess::FailedToStart)
                    return;
                --running_;
                record_("program not started: " + program);
                if (done)
                    done("Impossibile avviare il programma " + program + ".");
                process->deleteLater();
            });
    // Raised before start, so a failure to start reported during start still finds the count
    // raised.
    ++running_;
    process->start(QIODevice::ReadWrite);
    killer->start(kKillAfterMs);
    const std::string json = HookJsonLine(alert, condition, value, time);
    process->write(json.data(), static_cast<qint64>(json.size()));
    // Closing standard input lets the program see end of file after the JSON line.
    process->closeWriteChannel();
    record_("program started for " + alert.Codice + ": " + program);
    // True means the start was requested; a failure to start is reported later through record_ and
    // done.
    return true;
}

} // namespace velq
