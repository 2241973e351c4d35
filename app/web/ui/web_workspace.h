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
#include <string>
#include <vector>

namespace velq {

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
    };
    WebWorkspace(MainWindowPort& main, Setup setup);
    ~WebWorkspace() override;

    WebContext& Context() { return *context_; }
    WebTabs& Tabs() { return *tabs_; }

    // A page that shows news ("ifr1-allnews"): it gets every headline.
    void AddNewsPage(WebPageBridge* bridge);

    // A page in a window of its own; a web tab of that name becomes the window. Negative sizes
    // keep the window's own.
    TFormWeb* ApriFinestraWeb(const std::string& name, const std::string& home, int client_height,
                              int client_width, bool become_tab, const std::string& url);
    // "&Sgancia questa pagina" on the current web tab.
    TFormWeb* SganciaPagina();
    std::vector<TFormWeb*> Windows() const;

    void SessionStateChanged(bool online) override;
    void CloseForExit() override;
    bool HandleServerLine(ServerLineKind kind, std::string_view line) override;

private:
    void OnRecord(const QuoteRecord& record) override;
    void HandedBack(const HandBack& back, const QPoint& at);
    void ShowWebMenu(const QPoint& at);

    MainWindowPort& main_;
    Setup setup_;
    WebContext* context_;
    WebTabs* tabs_;
    std::vector<QPointer<WebPageBridge>> news_pages_;
    std::vector<QPointer<TFormWeb>> windows_;
    bool closing_ = false;
};

} // namespace velq
