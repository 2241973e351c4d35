/*
 * Builds and owns the web context, the tabs and the proxy dialog, and ties them to the main
 * window. Each tab page and each web window has a bridge. The codes those bridges subscribe feed
 * the active set, and quote records and headlines are forwarded to them. Windows are tracked by
 * QPointer in windows_, so destroyed ones drop out of Windows(); detail windows are also indexed
 * by upper-case code in details_. Going online refills the listed origins and adds missing page
 * tabs. Hand-backs from tabs or windows become a table menu, a detail window or a chart, and
 * closing_ keeps windows from turning back into tabs during shutdown.
 */
#include "web/ui/web_workspace.h"

#include "service/headline.h"
#include "service/service_session.h"
#include "base/ascii.h"
#include "base/name_guard.h"
#include "web/headline_script.h"
#include "web/page_addresses.h"
#include "web/session_origins.h"
#include "web/ui/auto_selection_view.h"
#include "web/ui/web_setup.h"
#include "web/ui/proxy_credentials.h"
#include "web/ui/service_page.h"
#include "web/ui/web_page_bridge.h"
#include "web/ui/form_web.h"
#include "web/ui/web_tabs.h"
#include "base/cp1252.h"

#include "frame/ui/tab_strip.h"
#include "qtext/cp1252_qstring.h"

#include <QAction>
#include <QMenu>
#include <QUrl>
#include <QWebEngineView>
#include <cstdio>

namespace velq {

// context_ is built before tabs_ because WebTabs takes *context_; the members are declared in that
// order.
WebWorkspace::WebWorkspace(MainWindowPort& main, Setup setup)
    : main_(main), setup_(std::move(setup)), context_(new WebContext(setup_.context, this)),
      tabs_(new WebTabs(main_.Strip(), *context_, this)),
      proxy_(new ProxyCredentials(main_.Window(), this)) {
    // Proxy credentials for every page: asked for once, kept in memory for the run.
    ServicePage::SetProxyCredentials(
        [proxy = QPointer<ProxyCredentials>(proxy_)](QWebEnginePage* page, const QString& host,
                                                    QAuthenticator* auth) {
            // Once the dialog is gone the QPointer is null and the handler answers false.
            return proxy && proxy->Answer(page, host, auth);
        });
    // Every tab page is also a news page.
    connect(tabs_, &WebTabs::pageMade, this, [this](WebPageBridge* bridge) { AddNewsPage(bridge); });
    connect(tabs_, &WebTabs::handedBack, this, &WebWorkspace::HandedBack);
    connect(&main_.Strip(), &TabStrip::contextMenuRequested, this, &WebWorkspace::ShowWebMenu);
    // Codes pages subscribed through `external`: the next cycle of the active set sends the
    // difference (one cycle, not a full re-send per message).
    main_.AddCodeSource(CodeInterest::Watched, [this](std::vector<std::string>& codes) {
        // Bridges() skips tabs whose browser has gone; minimized windows add nothing.
        for (WebPageBridge* bridge : tabs_->Bridges())
            for (const std::string& code : bridge->External().Codes().Codes())
                codes.push_back(code);
        // Web windows, unless minimized.
        for (TFormWeb* w : Windows())
            if (!w->isMinimized())
                for (const std::string& code : w->Bridge().External().Codes().Codes())
                    codes.push_back(code);
    });
    // Registering as a sink is what brings records to OnRecord; the destructor removes it.
    if (setup_.quotes)
        setup_.quotes->Add(this);
    detail_action_ = main_.Menu(MenuSlot::Grafici)
                         ->addAction(QStringLiteral("Scheda di dettaglio"), this, [this] {
                             std::string code, description;
                             // Nothing happens when no selection callback is set or nothing is
                             // selected.
                             if (setup_.selected_instrument &&
                                 setup_.selected_instrument(code, description))
                                 ApriSchedaDettaglio(code, description);
                         });
    detail_action_->setObjectName(QStringLiteral("ActionSchedaDettaglio"));
}

WebWorkspace::~WebWorkspace() {
    // Set first, so backToTab signals sent while the windows are deleted add no tab.
    closing_ = true;
    for (const QPointer<TFormWeb>& w : windows_)
        if (w) {
            w->SetClosing();
            delete w.data();
        }
    if (setup_.quotes)
        setup_.quotes->Remove(this);
    // The handler is static on ServicePage, so it is cleared together with the workspace that set
    // it.
    ServicePage::SetProxyCredentials({});
    delete tabs_; // its browsers before the context's profile
}

std::vector<TFormWeb*> WebWorkspace::Windows() const {
    std::vector<TFormWeb*> out;
    for (const QPointer<TFormWeb>& w : windows_)
        if (w)
            out.push_back(w.data());
    return out;
}

TFormWeb* WebWorkspace::MakeWindow(const std::string& name, const std::string& home,
                                   bool become_tab, bool document) {
    // Document windows are TFormWebIF and take no become_tab.
    TFormWeb* w = document ? new TFormWebIF(*context_, name, home, main_.Window())
                           : new TFormWeb(*context_, name, home, become_tab, main_.Window());
    connect(w, &TFormWeb::backToTab, this, [this](const std::string& n, const std::string& h) {
        // During shutdown a closing window does not come back as a tab.
        if (!closing_)
            tabs_->AddMissing({{n, h}});
    });
    connect(w, &TFormWeb::handedBack, this, &WebWorkspace::HandedBack);
    windows_.emplace_back(w);
    // Every web window's bridge also receives headlines.
    AddNewsPage(&w->Bridge());
    return w;
}

TFormWeb* WebWorkspace::ApriFinestraWeb(const std::string& name, const std::string& home,
                                        int client_height, int client_width, bool become_tab,
                                        const std::string& url) {
    TFormWeb* w = MakeWindow(name, home, become_tab);
    // Both sizes must be non-negative; Restore passes -1 to keep the window's size.
    if (client_height >= 0 && client_width >= 0)
        w->resize(client_width, client_height);
    // The tab of that name has become this window.
    TabStrip& strip = main_.Strip();
    // The tab's browser is dropped before the tab leaves the strip; this window now stands for the
    // tab.
    if (const int index = strip.Find(name, TTabKind::ttWeb); index >= 0) {
        tabs_->Drop(name);
        strip.Remove(index);
    }
    w->Navigate(url);
    w->show();
    main_.ResetActiveSet(true);
    return w;
}

TFormWeb* WebWorkspace::ApriDocumento(const std::string& name, const std::string& url) {
    TFormWeb* w = MakeWindow(name, url, false, true);
    w->Navigate(url);
    w->show();
    return w;
}

std::string WebWorkspace::TabHome(const std::string& name) const {
    const TabStrip& strip = main_.Strip();
    const int index = strip.Find(name, TTabKind::ttWeb);
    if (index < 0)
        return {};
    return strip.Tabs()[static_cast<std::size_t>(index)].Url;
}

std::string WebWorkspace::DetailUrl(const std::string& code) const {
    const ServiceSession& session = main_.Session();
    const auto param = session.Params().Value("_UrlSchedaDettaglio2");
    // The session parameter wins when set and non-empty; otherwise the data server address plus
    // kDetailPagePath, or the path alone when there is no server callback.
    const std::string url_template =
        param && !param->empty()
            ? *param
            : (setup_.web_data_server ? setup_.web_data_server() : std::string()) +
                  kDetailPagePath;
    // An absent "_WFPUSH" counts as "0".
    const std::string allow_push = session.Params().Value("_WFPUSH").value_or("0");
    return DetailPageUrl(url_template, allow_push, code);
}

std::string WebWorkspace::AutoSelectionAddress(const std::string& criterion,
                                               long long max_instruments) const {
    const auto param = main_.Session().Params().Value("_UrlFormAutoSelection");
    const std::string url_template =
        param && !param->empty()
            ? *param
            : (setup_.web_data_server ? setup_.web_data_server() : std::string()) +
                  kAutoSelectionPath;
    return AutoSelectionUrl(url_template, criterion, max_instruments);
}

AutoSelectionView* WebWorkspace::MakeAutoSelectionView(const std::string& criterion,
                                                       long long max_instruments,
                                                       QWidget* parent) {
    // Without a prepared engine no browser can start, so callers get null.
    if (!WebEnginePrepared())
        return nullptr;
    return new AutoSelectionView(*context_, AutoSelectionAddress(criterion, max_instruments),
                                 parent);
}

TFormWeb* WebWorkspace::DetailWindow(const std::string& code) const {
    // Upper-cased so "abc" and "ABC" find the same window; a closed window leaves a null QPointer
    // and gives null.
    const auto it = details_.find(ToUpperAscii(code));
    return it == details_.end() ? nullptr : it->second.data();
}

TFormWeb* WebWorkspace::ApriSchedaDettaglio(const std::string& code,
                                            const std::string& description) {
    // IsSafeCode rejects codes that cannot go into an address.
    if (!IsSafeCode(code))
        return nullptr;
    if (TFormWeb* open = DetailWindow(code)) {
        // A minimized window is restored before it is raised.
        if (open->isMinimized())
            open->showNormal();
        open->show();
        open->raise();
        open->activateWindow();
        return open;
    }
    const std::string url = DetailUrl(code);
    // Named after the instrument: the caption says which page this is.
    TFormWeb* w = MakeWindow(description.empty() ? code : description, url, false);
    // An entry left by a closed window is overwritten.
    details_[ToUpperAscii(code)] = w;
    w->resize(800, 600);
    w->Navigate(url);
    w->show();
    main_.ResetActiveSet(true);
    return w;
}

TFormWeb* WebWorkspace::SganciaPagina() {
    const TTab* tab = main_.Strip().CurrentTab();
    if (!tab || tab->Kind != TTabKind::ttWeb)
        return nullptr;
    const std::string name = tab->Name, home = tab->Url;
    std::string url = home;
    // The address shown, unless it is still the home page: then the home as configured, its
    // macros unexpanded (they are expanded again for the window, and never saved expanded).
    if (QWebEngineView* view = tabs_->View(name); view && !view->url().isEmpty()) {
        const std::string shown = view->url().toString().toStdString();
        if (QUrl(QString::fromStdString(shown)) !=
            QUrl(QString::fromStdString(context_->ExpandForPage(home))))
            url = shown;
    }
    const QSize size = main_.Window()->size();
    // The window takes the main window's size and become_tab true, and ApriFinestraWeb then
    // removes the tab.
    return ApriFinestraWeb(name, home, size.height(), size.width(), true, url);
}

void WebWorkspace::ShowWebMenu(const QPoint& at) {
    const TTab* tab = main_.Strip().CurrentTab();
    // No menu on non-web tabs or while the main window is locked.
    if (!tab || tab->Kind != TTabKind::ttWeb || main_.Locked())
        return;
    auto* menu = new QMenu(main_.Window());
    menu->setObjectName(QStringLiteral("MenuWeb"));
    // Deleted when closed, so each request builds a fresh menu.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* reload = menu->addAction(QStringLiteral("&Aggiorna"), this, [this] {
        // Reload acts on the tab that is current at the click, looked up again.
        if (const TTab* t = main_.Strip().CurrentTab())
            if (QWebEngineView* view = tabs_->View(t->Name))
                view->reload();
    });
    reload->setObjectName(QStringLiteral("ActionAggiornaPagina"));
    // Shown when the profile lets pages go to windows of their own ("_Detach" not 0).
    const long long detach = main_.Session().Params().Number("_Detach", 0);
    QAction* detach_action =
        menu->addAction(QStringLiteral("&Sgancia questa pagina"), this, [this] { SganciaPagina(); });
    detach_action->setObjectName(QStringLiteral("ActionSganciaPaginaWeb"));
    // The action is always present, but hidden when "_Detach" is 0 or absent.
    detach_action->setVisible(detach != 0);
    menu->popup(at);
}

void WebWorkspace::CloseForExit() {
    closing_ = true;
    // Windows() is a copy; each window is closed, not deleted.
    for (TFormWeb* w : Windows()) {
        w->SetClosing();
        w->close();
    }
}

void WebWorkspace::HandedBack(const HandBack& back, const QPoint& at) {
    // The menu needs both a list and a table callback.
    if (!back.add_list.empty() && setup_.add_to_table) {
        std::vector<std::pair<std::string, std::string>> list;
        for (const InstrumentRef& r : back.add_list)
            list.emplace_back(r.code, r.description);
        // "Aggiungi a tabella...": one item per table tab and detached table; never modal.
        auto* menu = new QMenu(QStringLiteral("Aggiungi a tabella..."), main_.Window());
        menu->setObjectName(QStringLiteral("MenuAggiungiATabella"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const std::vector<std::string> names =
            setup_.destinations ? setup_.destinations() : std::vector<std::string>();
        for (const std::string& name : names)
            menu->addAction(FromCp(name), this,
                            [this, name, list] { setup_.add_to_table(name, list); });
        // With no destinations the menu still appears, but disabled.
        menu->setEnabled(!menu->actions().isEmpty());
        menu->popup(at);
    }
    // A detail page and a chart can follow in addition to the menu.
    if (back.detail)
        ApriSchedaDettaglio(back.detail->code, back.detail->description);
    if (back.chart && setup_.open_chart)
        setup_.open_chart(back.chart->code, back.chart->description);
}

void WebWorkspace::OnRecord(const QuoteRecord& record) {
    // Only records with closes and raw text are forwarded.
    if (!record.closes || record.raw_text.empty())
        return;
    std::string text;
    std::vector<WebPageBridge*> bridges = tabs_->Bridges();
    for (TFormWeb* w : Windows())
        bridges.push_back(&w->Bridge());
    for (WebPageBridge* bridge : bridges) {
        // Only bridges whose external channel is open and that subscribed this code get the
        // record.
        if (!bridge->External().IsOpen() || !bridge->External().Codes().Contains(record.code))
            continue;
        // The text is converted once, and only when some bridge wants it.
        if (text.empty())
            text = Cp1252ToUtf8(record.raw_text);
        bridge->SendRecord(record.code, text);
    }
}

void WebWorkspace::AddNewsPage(WebPageBridge* bridge) {
    // Stored by QPointer: pages whose bridge is gone are skipped at posting, and the list is never
    // pruned.
    news_pages_.emplace_back(bridge);
}

void WebWorkspace::SessionStateChanged(bool online) {
    if (!online)
        return;
    // Origins are refilled before tabs are added, so new pages load with the current listed
    // origins.
    FillSessionOrigins(context_->Origins(), main_.Session().Params(),
                       setup_.web_data_server ? setup_.web_data_server() : std::string(),
                       setup_.user_zones);
    tabs_->AddMissing(main_.Session().Params().PageEntries());
}

bool WebWorkspace::HandleServerLine(ServerLineKind, std::string_view line) {
    // Only lines that begin with "HN " are headlines; anything else is left to other handlers.
    if (line.substr(0, 3) != "HN ")
        return false;
    std::string why;
    const std::optional<Headline> h = ParseHeadline(line, &why);
    if (!h)
        return false; // the alerts report what they cannot read
    std::string time;
    if (h->time) {
        char text[32];
        // Each field is padded to two digits and the year taken modulo 100; a headline without a
        // time posts an empty time.
        std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d", h->time->day,
                      h->time->month, h->time->year % 100, h->time->hour, h->time->minute);
        time = text;
    }
    const std::string script = HeadlineScript(*h, time);
    for (const QPointer<WebPageBridge>& page : news_pages_)
        if (page)
            page->Post(script);
    return false; // the other listeners of headlines want it too
}

} // namespace velq
