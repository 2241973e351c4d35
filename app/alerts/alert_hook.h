#pragma once
// Runs the user's program when an alert fires: the path the user typed (checked each time),
// no arguments and no shell, a small environment with the alert's VELQ_ALERT_* variables, one
// JSON line on its standard input. It is killed after 10 s, its output is read and dropped
// past a cap, and the runs are limited per minute overall and per alert.
#include "alerts/alert_data.h"
#include "alerts/hook_limits.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <string>

namespace velq {

struct AlertHookSettings {
    std::string program; // absolute path; empty: no program
    int per_minute = 6;
    int per_alert_per_minute = 2;
};

class AlertHook final : public QObject {
    Q_OBJECT
public:
    static constexpr int kKillAfterMs = 10000;
    static constexpr qint64 kOutputCap = 64 * 1024;

    // `record` hears every run, failure and suppression (UTF-8); `clock_ms` is monotonic.
    AlertHook(std::function<void(const std::string&)> record,
              std::function<std::int64_t()> clock_ms, QObject* parent = nullptr);

    void SetSettings(const AlertHookSettings& settings);
    const AlertHookSettings& Settings() const { return settings_; }

    // An alert fired; `key` names the alert for its own limit. False when nothing was started
    // (no program, refused path, limit reached).
    bool Run(const std::string& key, const TDatiAlert& alert, const std::string& condition,
             const std::string& value, const std::string& time);
    // "Prova": once on a sample alert, past the limits. `done` gets the outcome (UTF-8).
    bool Try(std::function<void(const std::string& outcome)> done);

    int Running() const { return running_; }

private:
    bool Start(const TDatiAlert& alert, const std::string& condition, const std::string& value,
               const std::string& time, std::function<void(const std::string&)> done);

    std::function<void(const std::string&)> record_;
    std::function<std::int64_t()> clock_ms_;
    AlertHookSettings settings_;
    HookLimits limits_;
    int running_ = 0;
};

} // namespace velq
