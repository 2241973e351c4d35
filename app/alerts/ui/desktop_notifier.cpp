/*
 * Shows desktop notifications through asynchronous Notify calls on the given bus, and turns clicks
 * on them into the activated signal. Bus holds the connection and the ids the server returned for
 * successful calls. OnAction passes on only the "default" action of one of those ids. A missing
 * connection or an error reply goes to Failed, which logs once until a later call succeeds.
 */
#include "alerts/ui/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSet>
#include <QVariantMap>

namespace velq {

struct DesktopNotifier::Bus {
    QDBusConnection connection;
    QSet<uint> ours; // ids of the notifications this program showed
};

DesktopNotifier::DesktopNotifier(QDBusConnection bus, std::function<void(const QString&)> log,
                                 QObject* parent)
    : QObject(parent), bus_(new Bus{std::move(bus), {}}), log_(std::move(log)) {
    // Without a connection, no click signal is subscribed; Notify reports that case itself.
    if (bus_->connection.isConnected()) {
        // The server says which notification was clicked; only ours count.
        bus_->connection.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                 QString::fromLatin1(kService), QStringLiteral("ActionInvoked"),
                                 this, SLOT(OnAction(uint, QString)));
    }
}

DesktopNotifier::~DesktopNotifier() {
    delete bus_;
}

void DesktopNotifier::Notify(const QString& summary, const QString& body) {
    if (!enabled_)
        return;
    if (!bus_->connection.isConnected()) {
        Failed(QStringLiteral("no session bus"));
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kService), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(2)); // critical
    hints.insert(QStringLiteral("sound-name"), QStringLiteral("dialog-information"));
    hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
    // The arguments follow the service's order: app name, replaces-id 0 for a new notification,
    // icon, summary, body, action key/label pairs, hints, and expiry -1 for the server's default.
    call << QStringLiteral("Velquote") << uint(0) << QStringLiteral("dialog-information") << summary
         << body << QStringList{QStringLiteral("default"), QStringLiteral("Apri")} << hints
         << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus_->connection.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, summary](QDBusPendingCallWatcher* w) {
                const QDBusPendingReply<uint> reply = *w;
                // The watcher is released with deleteLater because it is still emitting finished.
                w->deleteLater();
                if (reply.isError()) {
                    Failed(reply.error().message());
                    return;
                }
                bus_->ours.insert(reply.value());
                // A success rearms the log, so the next failure is told again.
                failure_told_ = false;
                ++sent_;
                emit shown(summary);
            });
}

void DesktopNotifier::OnAction(uint id, const QString& action) {
    // The service broadcasts ActionInvoked for every application's notifications, so ids not
    // returned to this program are ignored.
    if (action == QLatin1String("default") && bus_->ours.contains(id))
        emit activated();
}

void DesktopNotifier::Failed(const QString& why) {
    if (failure_told_)
        return;
    failure_told_ = true;
    if (log_)
        log_(QStringLiteral("desktop notification not shown: ") + why);
}

} // namespace velq
