/*
 * A web page that routes navigation decisions through an optional owner filter, silences every
 * JavaScript dialog and console message, and answers proxy authentication through one process-wide
 * hook.
 */
#include "web/ui/service_page.h"

#include <QAuthenticator>

namespace velq {

namespace {
// A function-local static, so every ServicePage uses the hook set last by SetProxyCredentials.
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
    // When a filter is set, it alone decides; the base class is not consulted.
    if (filter_)
        return filter_(url, type, main_frame);
    return QWebEnginePage::acceptNavigationRequest(url, type, main_frame);
}

} // namespace velq
