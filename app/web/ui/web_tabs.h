#pragma once
// The main window's web-page tabs: one per session parameter whose name does not start with
// "_" (made at login when missing), each with its own browser made when the tab is first
// shown, its bridge, and a retry 60 s after a failed load.
#include "frame/tab_model.h"
#include "web/hand_back.h"
#include "web/reload_watch.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QPoint;
class QStackedWidget;
class QWebEngineView;

namespace velq {

class TabStrip;
class WebContext;
class WebPageBridge;

class WebTabs final : public QObject {
    Q_OBJECT
public:
    WebTabs(TabStrip& strip, WebContext& web, QObject* parent);
    // The browsers go with the tabs' pages, before the profile they use.
    ~WebTabs() override;

    // Adds a tab for every (name, url) not yet shown as a web tab.
    void AddMissing(const std::vector<std::pair<std::string, std::string>>& pages);
    // The tab strip selected `tab` (or none).
    void Selected(const TTab* tab);

    // The tab's browser goes (the tab became a window); its address is handed back.
    std::string Drop(const std::string& name);
    // The browser of a tab (null until the tab was first shown).
    QWebEngineView* View(const std::string& name) const;
    WebPageBridge* Bridge(const std::string& name) const;
    std::vector<WebPageBridge*> Bridges() const;

signals:
    void pageMade(WebPageBridge* bridge);
    // A listed page handed instruments back before a navigation (the navigation was not
    // followed); `at` is where the page asks the menu to open, in global coordinates.
    void handedBack(const HandBack& back, const QPoint& at);
    void pageCodesChanged();

private:
    struct Page {
        QPointer<QWebEngineView> view;
        WebPageBridge* bridge = nullptr;
        std::string home;
        ReloadWatch watch{ReloadWatch::Mode::Tab};
        QTimer retry;
    };
    Page& Make(const TTab& tab);
    void HandBackFrom(Page& page, const QUrl& url);

    TabStrip& strip_;
    WebContext& web_;
    QStackedWidget* stack_;
    QElapsedTimer clock_;
    std::map<std::string, std::unique_ptr<Page>> pages_;
};

} // namespace velq
