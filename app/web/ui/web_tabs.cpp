/*
 * Keeps one browser per web tab of the tab strip, built only when the tab is first selected,
 * inside a stack widget that the strip shows for every web tab. The strip's selection listener
 * calls Selected, which builds the page through Make on first use and brings its view to the
 * front. Make connects a navigation filter, a load watcher and a retry timer, all keyed to the
 * same Page and to the shared clock_. Pages live in pages_ by tab name until Drop or the
 * destructor deletes their view. "vlq" navigations never load: on listed pages they become
 * handedBack signals.
 */
#include "web/ui/web_tabs.h"

#include "frame/ui/tab_strip.h"
#include "web/ui/hand_back_watch.h"
#include "web/ui/service_page.h"
#include "web/ui/web_context.h"
#include "web/ui/web_page_bridge.h"

#include <QStackedWidget>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

namespace velq {


WebTabs::WebTabs(TabStrip& strip, WebContext& web, QObject* parent)
    : QObject(parent), strip_(strip), web_(web), stack_(new QStackedWidget) {
    stack_->setObjectName(QStringLiteral("WebTabPages"));
    strip_.SetPage(TTabKind::ttWeb, stack_);
    // The one clock for load times and retry deadlines; it has to run before any page can finish
    // loading.
    clock_.start();
    strip_.AddSelectionListener([this](const TTab* tab) { Selected(tab); });
}

WebTabs::~WebTabs() {
    // The view is held by QPointer, so a view already destroyed gives null here and deleting null
    // does nothing.
    for (auto& [name, page] : pages_)
        delete page->view.data();
}

void WebTabs::AddMissing(const std::vector<std::pair<std::string, std::string>>& pages) {
    for (const auto& [name, url] : pages) {
        // A tab of that name already in the strip is kept with its own address, even if its page
        // was never built.
        if (strip_.Find(name, TTabKind::ttWeb) >= 0)
            continue;
        TTab tab;
        tab.Kind = TTabKind::ttWeb;
        tab.Name = name;
        tab.Url = url;
        strip_.Add(std::move(tab));
    }
}

void WebTabs::Selected(const TTab* tab) {
    if (!tab || tab->Kind != TTabKind::ttWeb)
        return;
    auto it = pages_.find(tab->Name);
    // First selection of a tab builds its page, and Make stores it in pages_.
    Page& page = it != pages_.end() ? *it->second : Make(*tab);
    if (page.view)
        stack_->setCurrentWidget(page.view);
}

WebTabs::Page& WebTabs::Make(const TTab& tab) {
    // Page sits on the heap so that the &p captured by the lambdas below stays valid after the
    // unique_ptr moves into pages_.
    auto page = std::make_unique<Page>();
    Page& p = *page;
    p.home = tab.Url;
    p.view = new QWebEngineView(stack_);
    p.view->setObjectName(QString::fromStdString("WebTab " + tab.Name));
    auto* service_page = new ServicePage(web_.Profile(), web_.Origins(), p.view);
    p.bridge = new WebPageBridge(service_page);
    p.bridge->EnableExternal();
    WebPageBridge* bridge = p.bridge;
    // Returning false refuses the navigation. Every "vlq" address is refused, and only a hand-back
    // address on a listed page is acted on. Main-frame navigations restart the reload watch and
    // are told to the bridge; subframe navigations pass untouched.
    service_page->SetNavigationFilter(
        [this, bridge, &p, service_page](const QUrl& url, QWebEnginePage::NavigationType,
                                         bool main_frame) {
            if (url.scheme() == QLatin1String("vlq")) {
                if (IsHandBackUrl(url) && service_page->IsListed())
                    HandBackFrom(p, url);
                return false;
            }
            if (main_frame) {
                p.watch.NavigationStarted();
                bridge->NavigationAccepted(url);
            }
            return true;
        });
    p.view->setPage(service_page);
    p.retry.setSingleShot(true);
    // A hand-back is a navigation the program cancels: its end is not a failed load of the page
    // (which would bring the home page back a minute later).
    connect(service_page, &QWebEnginePage::loadingChanged, this,
            [this, &p, service_page](const QWebEngineLoadingInfo& info) {
        // Only ends of loads count; the start of a load changes nothing.
        if (info.url().scheme() == QLatin1String("vlq") ||
            info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
            return;
        const bool ok = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
        // The script goes in after each successful load of a listed page, because a new document
        // drops what ran in the old one.
        if (ok && service_page->IsListed())
            service_page->runJavaScript(HandBackWatchScript());
        p.watch.LoadFinished(ok, false, clock_.elapsed());
        // The wait is clamped at zero, so a deadline already past fires at once (deadline 60000
        // ms, now 61000 ms → start(0)).
        if (const auto deadline = p.watch.Deadline())
            p.retry.start(static_cast<int>(std::max<qint64>(0, *deadline - clock_.elapsed())));
    });
    connect(&p.retry, &QTimer::timeout, this, [this, &p] {
        // The watch decides whether to act; only ReloadHome reloads, and the home's macros are
        // expanded again at that moment.
        if (p.watch.Poll(clock_.elapsed()) == ReloadWatch::Action::ReloadHome && p.view)
            p.view->load(QUrl(QString::fromStdString(web_.ExpandForPage(p.home))));
    });
    connect(bridge, &WebPageBridge::pageCodesChanged, this, &WebTabs::pageCodesChanged);
    stack_->addWidget(p.view);
    p.view->load(QUrl(QString::fromStdString(web_.ExpandForPage(p.home))));
    pages_[tab.Name] = std::move(page);
    // Emitted after the page is stored, so a listener can already find it through Bridge(name).
    emit pageMade(bridge);
    return p;
}

void WebTabs::HandBackFrom(Page& page, const QUrl& url) {
    const HandBack back = HandBackFromUrl(url);
    // No signal when the hand-back cancels nothing or the view is already gone; x and y are page
    // coordinates mapped to global ones.
    if (!back.Cancels() || !page.view)
        return;
    emit handedBack(back, page.view->mapToGlobal(QPoint(back.x, back.y)));
}

std::string WebTabs::Drop(const std::string& name) {
    const auto it = pages_.find(name);
    if (it == pages_.end())
        return {};
    // The address is read before the view is deleted, and is empty when the view is already gone.
    std::string url = it->second->view ? it->second->view->url().toString().toStdString() : "";
    delete it->second->view.data();
    // Only the browser and its page go; the caller removes the tab from the strip.
    pages_.erase(it);
    return url;
}

QWebEngineView* WebTabs::View(const std::string& name) const {
    const auto it = pages_.find(name);
    return it == pages_.end() ? nullptr : it->second->view.data();
}

WebPageBridge* WebTabs::Bridge(const std::string& name) const {
    const auto it = pages_.find(name);
    return it == pages_.end() ? nullptr : it->second->bridge;
}

std::vector<WebPageBridge*> WebTabs::Bridges() const {
    std::vector<WebPageBridge*> out;
    for (const auto& [name, page] : pages_)
        if (page->view)
            out.push_back(page->bridge);
    return out;
}

} // namespace velq
