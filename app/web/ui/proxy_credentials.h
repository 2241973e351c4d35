#pragma once
// Proxy credentials for the pages: the engine asks while a request waits and needs the answer
// at once, so the first request of a proxy fails while "Autenticazione proxy" asks the user
// (never modal to the program); once answered, the pages that failed load again. What the user
// typed stays in memory only, for the run; credentials the proxy refused are forgotten and
// asked for again.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <vector>

class QAuthenticator;
class QWebEnginePage;
class QWidget;

namespace velq {

class ProxyCredentials final : public QObject {
    Q_OBJECT
public:
    // `parent_window`: what the dialog opens over.
    ProxyCredentials(QWidget* parent_window, QObject* parent);
    ~ProxyCredentials() override;

    // The engine's question for `page` about `proxy_host`: true when `auth` was filled.
    bool Answer(QWebEnginePage* page, const QString& proxy_host, QAuthenticator* auth);

    // Credentials the user gave for `host` (tests and the dialog's answer).
    void Provide(const QString& host, const QString& user, const QString& password);
    bool Known(const QString& host) const { return known_.count(host) != 0; }
    // A dialog is open for `host`.
    bool Asking(const QString& host) const { return asking_.count(host) != 0; }

    // Within this time after they were given, a second question means they were refused.
    static constexpr qint64 kRefusedWithinMs = 10000;

signals:
    void asked(const QString& host);

private:
    struct Entry {
        QString user, password;
        qint64 given_at = -1; // ms since start, -1 before first use
    };
    void Ask(const QString& host);

    QPointer<QWidget> window_;
    std::map<QString, Entry> known_;
    std::map<QString, bool> asking_;
    std::map<QString, std::vector<QPointer<QWebEnginePage>>> waiting_;
    qint64 started_ms_;
};

} // namespace velq
