#include "web/ui/service_page.h"

#include <QAuthenticator>
#include <QTimer>
#include <algorithm>

namespace velq {

namespace {
ServicePage::ProxyAnswer& ProxyHook() {
    static ServicePage::ProxyAnswer hook;
    return hook;
}
} // namespace

ServicePage::ServicePage(QWebEngineProfile* profile, const PageOrigins& origins, QObject* parent)
    : QWebEnginePage(profile, parent), origins_(origins) {
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            [this](const QUrl&, QAuthenticator* auth, const QString& host) {
                if (!ProxyHook() || !ProxyHook()(this, host, auth))
                    *auth = QAuthenticator(); // no credentials: the request fails
            });
    // A renderer that died (crashed, ran out of memory, was killed) leaves an empty page: it
    // loads again, after a second, the wait doubling up to a minute while it keeps dying.
    connect(this, &QWebEnginePage::renderProcessTerminated, this,
            [this](RenderProcessTerminationStatus status, int) {
                if (status == NormalTerminationStatus)
                    return;
                const bool again = last_restart_.isValid() && last_restart_.elapsed() < kCalmMs;
                restart_wait_ms_ = again ? std::min(2 * restart_wait_ms_, kLongestWaitMs) : 1000;
                last_restart_.start();
                ++renderer_restarts_;
                QTimer::singleShot(restart_wait_ms_, this,
                                   [this] { triggerAction(QWebEnginePage::Reload); });
            });
}

void ServicePage::SetProxyCredentials(ProxyAnswer hook) {
    ProxyHook() = std::move(hook);
}

bool ServicePage::IsListed(const QUrl& url) const {
    return origins_.IsListed(url.toString(QUrl::FullyEncoded).toStdString());
}

bool ServicePage::IsListed() const {
    return IsListed(url());
}

bool ServicePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool main_frame) {
    if (filter_)
        return filter_(url, type, main_frame);
    return QWebEnginePage::acceptNavigationRequest(url, type, main_frame);
}

} // namespace velq
