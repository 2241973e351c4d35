#pragma once
// The "Ricerca" page of the search window: the service's search frameset in a browser of the
// page layer. It fills the frames after every load, runs searches by underlying (waiting up to
// three seconds for the search frame), reloads a page without its "QVTrick" marker after a
// quiet minute and reports the instruments the results frame hands back.
#include "search/search_page_scripts.h"
#include "search/search_tree.h"
#include "search/underlying_search.h"
#include "web/reload_watch.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QWebEngineView;

namespace velq {

class ServicePage;
class WebContext;
class WebPageBridge;

class SearchPage final : public QWidget {
    Q_OBJECT
public:
    // `fill` is asked for the frames' values each time they are filled.
    SearchPage(WebContext& web, std::function<SearchPageFill()> fill, QWidget* parent);
    ~SearchPage() override;

    // Loads the page at `url` (macros expanded by the page layer); an empty address is kept
    // and nothing loads.
    void Load(const std::string& url);
    void Reload();
    // Fills the frames again now (the window was shown for another caller).
    void Fill();
    void SearchByUnderlying(int kind, const std::string& isin);
    void StopSearch();

    bool ElementsKnown() const { return elements_known_; }
    const UnderlyingSearch& Pending() const { return underlying_; }
    const ReloadWatch& Watch() const { return watch_; }
    QWebEngineView* View() const { return view_; }
    WebPageBridge& Bridge() { return *bridge_; }
    const std::string& Url() const { return url_; }

signals:
    // The results frame handed instruments back (its "addtovlq"), with the table it names.
    void handedBack(std::vector<velq::SearchEntry> entries, std::string table);
    // A fill finished (tests wait for it).
    void filled();

private:
    void LoadFinished(bool ok);
    void WatchTick();
    void RunUnderlying();

    WebContext& web_;
    std::function<SearchPageFill()> fill_;
    std::string url_;
    QWebEngineView* view_ = nullptr;
    ServicePage* page_ = nullptr;
    WebPageBridge* bridge_ = nullptr;
    bool elements_known_ = false;
    int fill_retries_ = 0;
    UnderlyingSearch underlying_;
    QTimer timer_cerca_; // TimerCerca
    ReloadWatch watch_{ReloadWatch::Mode::Window};
    QElapsedTimer clock_;
    QTimer timer_wb_; // TimerWB
};

} // namespace velq
