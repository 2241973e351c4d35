#pragma once
// A browser page that shows service pages: navigation goes through the owner's filter, no
// page opens modal dialogs or windows of its own, and proxy credentials come from the
// program's hook (never from an address).
#include "web/page_origins.h"

#include <QWebEnginePage>
#include <functional>

class QAuthenticator;

namespace velq {

class ServicePage : public QWebEnginePage {
    Q_OBJECT
public:
    // True lets the navigation go on.
    using NavigationFilter =
        std::function<bool(const QUrl& url, NavigationType type, bool main_frame)>;
    // Fills the authenticator for a proxy; false leaves it empty (the load fails).
    using ProxyAnswer = std::function<bool(QWebEnginePage* page, const QString& proxy_host,
                                           QAuthenticator* auth)>;

    ServicePage(QWebEngineProfile* profile, const PageOrigins& origins, QObject* parent);

    void SetNavigationFilter(NavigationFilter filter) { filter_ = std::move(filter); }
    const PageOrigins& Origins() const { return origins_; }
    // The document shown comes from a listed origin.
    bool IsListed() const;
    bool IsListed(const QUrl& url) const;

    // The program's proxy hook, shared by every page.
    static void SetProxyCredentials(ProxyAnswer hook);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool main_frame) override;
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
        return false;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override {}

private:
    const PageOrigins& origins_;
    NavigationFilter filter_;
};

} // namespace velq
