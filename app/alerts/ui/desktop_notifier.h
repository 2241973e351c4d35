#pragma once
// Desktop notifications through the freedesktop notification service on the session bus:
// one critical notification per fired alert with a sound hint and a "default" action, which
// asks for the program's window (on the alert tab). Without a bus or a server the alert still
// fires; the failure is told once.
#include <QObject>
#include <QString>
#include <functional>

class QDBusConnection;

namespace velq {

class DesktopNotifier final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";

    // `log` hears a failure once (until a notification goes through again).
    DesktopNotifier(QDBusConnection bus, std::function<void(const QString&)> log,
                    QObject* parent = nullptr);
    ~DesktopNotifier() override;

    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool Enabled() const { return enabled_; }
    // "Alert su <description>" with the condition and value as body.
    void Notify(const QString& summary, const QString& body);
    int Sent() const { return sent_; }

signals:
    // The user clicked the notification.
    void activated();
    // The notification server took one.
    void shown(const QString& summary);

private:
    // Told by the bus (a string-based connection, the only kind the bus offers).
    Q_SLOT void OnAction(uint id, const QString& action);
    void Failed(const QString& why);

    struct Bus;
    Bus* bus_;
    std::function<void(const QString&)> log_;
    bool enabled_ = true;
    bool failure_told_ = false;
    int sent_ = 0;
};

} // namespace velq
