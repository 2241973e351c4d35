#pragma once
// The page layer's share of the main window: the shared browser context, its listed origins
// refilled at every login from the session, and headlines into the news pages.
#include "frame/ui/main_window_port.h"
#include "quotes/quote_sink_list.h"
#include "web/hand_back.h"
#include "web/ui/web_context.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace velq {

class AutoSelectionView;
class ProxyCredentials;
class WebPageBridge;
class TFormWeb;
class WebTabs;

class WebWorkspace final : public QObject, public Workspace, private QuoteSink {
    Q_OBJECT
public:
    struct Setup {
        WebContext::Setup context;
        std::function<std::string()> web_data_server;
        std::string user_zones; // the user's own "|"-separated trusted zones
        QuoteSinkList* quotes = nullptr; // records for the pages that subscribed them
        // Tables that take instruments: the table tabs in order, then the detached windows'.
        std::function<std::vector<std::string>()> destinations;
        // AggiungiTitoliDaLista on the table named `table` (code, cp1252 description pairs).
        std::function<void(const std::string& table,
                            const std::vector<std::pair<std::string, std::string>>& list)>
            add_to_table;
        // The chart of an instrument (code, cp1252 description).
        std::function<void(const std::string& code, const std::string& description)> open_chart;
        // The instrument selected in the main grid (code, cp1252 description), if any.
        std::function<bool(std::string& code, std::string& description)> selected_instrument;
    };
    WebWorkspace(MainWindowPort& main, Setup setup);
    ~WebWorkspace() override;

    WebContext& Context() { return *context_; }
    ProxyCredentials& Proxy() { return *proxy_; }
    WebTabs& Tabs() { return *tabs_; }

    // A page that shows news ("ifr1-allnews"): it gets every headline.
    void AddNewsPage(WebPageBridge* bridge);

    // A page in a window of its own; a web tab of that name becomes the window. Negative sizes
    // keep the window's own.
    TFormWeb* ApriFinestraWeb(const std::string& name, const std::string& home, int client_height,
                              int client_width, bool become_tab, const std::string& url);
    // A document window of the information centre on `url` (TFormWebIF).
    TFormWeb* ApriDocumento(const std::string& name, const std::string& url);
    // The home address of the web tab `name`, empty when there is no such tab.
    std::string TabHome(const std::string& name) const;
    // "&Sgancia questa pagina" on the current web tab.
    TFormWeb* SganciaPagina();
    std::vector<TFormWeb*> Windows() const;

    // The instrument's detail page in a window of its own: one window per code, an open one
    // is brought to the front. Null when the code cannot go into an address.
    TFormWeb* ApriSchedaDettaglio(const std::string& code, const std::string& description);
    TFormWeb* DetailWindow(const std::string& code) const;
    // The detail page's address for `code` (macros not yet expanded).
    std::string DetailUrl(const std::string& code) const;

    // The auto-selection page of a table with `criterion` (cp1252, may be empty).
    AutoSelectionView* MakeAutoSelectionView(const std::string& criterion,
                                             long long max_instruments, QWidget* parent);
    std::string AutoSelectionAddress(const std::string& criterion, long long max_instruments) const;

    void SessionStateChanged(bool online) override;
    void CloseForExit() override;
    bool HandleServerLine(ServerLineKind kind, std::string_view line) override;

private:
    void OnRecord(const QuoteRecord& record) override;
    TFormWeb* MakeWindow(const std::string& name, const std::string& home, bool become_tab,
                         bool document = false);
    void HandedBack(const HandBack& back, const QPoint& at);
    void ShowWebMenu(const QPoint& at);

    MainWindowPort& main_;
    Setup setup_;
    WebContext* context_;
    WebTabs* tabs_;
    ProxyCredentials* proxy_;
    std::vector<QPointer<WebPageBridge>> news_pages_;
    std::vector<QPointer<TFormWeb>> windows_;
    // Detail windows by code (upper case: codes compare without regard to case).
    std::map<std::string, QPointer<TFormWeb>> details_;
    QAction* detail_action_ = nullptr;
    bool closing_ = false;
};

} // namespace velq
