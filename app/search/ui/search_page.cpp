/*
 * Hosts the service's search page in a web view and drives it from Qt. The constructor injects a
 * watch script into every frame and routes vlq: addresses from the page back to this widget. Each
 * finished load fills the frames through the bridge, then reports to the reload watch. The watch's
 * deadline arms timer_wb_, and a quiet page past that deadline is loaded again. Searches by
 * underlying step through UnderlyingSearch on timer_cerca_ until a fill reports the frame's
 * elements. Load must come first: Fill and Reload do nothing while the address is empty.
 */
#include "search/ui/search_page.h"

#include "search/hand_back_route.h"
#include "web/ui/service_page.h"
#include "web/ui/web_context.h"
#include "web/ui/web_page_bridge.h"

#include <QUrlQuery>
#include <QVBoxLayout>
#include <QVariantMap>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace velq {

SearchPage::SearchPage(WebContext& web, std::function<SearchPageFill()> fill, QWidget* parent)
    : QWidget(parent), web_(web), fill_(std::move(fill)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new QWebEngineView(this);
    view_->setObjectName(QStringLiteral("WebBrowserRicerca"));
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    page_ = new ServicePage(web_.Profile(), web_.Origins(), view_);
    bridge_ = new WebPageBridge(page_);
    bridge_->EnableExternal();

    QWebEngineScript watch;
    watch.setName(QStringLiteral("velq-search-watch"));
    watch.setInjectionPoint(QWebEngineScript::DocumentReady);
    watch.setWorldId(QWebEngineScript::MainWorld);
    watch.setRunsOnSubFrames(true);
    watch.setSourceCode(QString::fromLatin1(kSearchPageWatch));
    // The script runs at document ready in every frame, sub-frames included, and in the page's
    // main world rather than an isolated one.
    page_->scripts().insert(watch);

    page_->SetNavigationFilter([this](const QUrl& url, QWebEnginePage::NavigationType,
                                      bool main_frame) {
        // vlq: addresses are messages from the page, handled here and answered false whatever
        // their host. "frameloaded" and "addtovlq" are the only hosts acted on.
        if (url.scheme() == QLatin1String("vlq")) {
            // Only the service's own page talks back.
            if (!page_->IsListed())
                return false;
            if (url.host() == QLatin1String("frameloaded")) {
                // Deferred to the event loop so the fill runs after this navigation callback has
                // returned.
                QTimer::singleShot(0, this, [this] { Fill(); });
            } else if (url.host() == QLatin1String("addtovlq")) {
                const QUrlQuery query(url);
                // d holds the entries and t the destination table; an empty or unreadable list
                // emits nothing.
                const QString text = query.queryItemValue(QStringLiteral("d"), QUrl::FullyDecoded);
                const QString table = query.queryItemValue(QStringLiteral("t"), QUrl::FullyDecoded);
                std::vector<SearchEntry> entries = ReadAddToVlq(text.toStdString());
                if (!entries.empty())
                    emit handedBack(std::move(entries), table.toStdString());
            }
            return false;
        }
        // Only main-frame navigations restart the reload watch and reach the bridge; loads of
        // frames inside the frameset leave both alone.
        if (main_frame) {
            watch_.NavigationStarted();
            bridge_->NavigationAccepted(url);
        }
        return true;
    });
    view_->setPage(page_);
    layout->addWidget(view_);
    connect(page_, &QWebEnginePage::loadFinished, this, &SearchPage::LoadFinished);

    clock_.start();
    timer_wb_.setSingleShot(true);
    connect(&timer_wb_, &QTimer::timeout, this, &SearchPage::WatchTick);
    timer_cerca_.setSingleShot(true);
    // One second between checks for the search frame.
    timer_cerca_.setInterval(static_cast<int>(UnderlyingSearch::kRetryInterval.count()));
    connect(&timer_cerca_, &QTimer::timeout, this, [this] {
        // Each tick asks UnderlyingSearch whether a fill has seen the elements yet. Run sends the
        // search, Wait re-arms this single-shot timer, and Dropped and Idle end the chain.
        switch (underlying_.Tick(elements_known_)) {
        case UnderlyingSearch::Step::Run:
            RunUnderlying();
            break;
        case UnderlyingSearch::Step::Wait:
            timer_cerca_.start();
            break;
        case UnderlyingSearch::Step::Dropped:
        case UnderlyingSearch::Step::Idle:
            break;
        }
    });
}

SearchPage::~SearchPage() {
    delete view_; // the page before the profile it uses
}

void SearchPage::Load(const std::string& url) {
    url_ = url;
    if (url_.empty())
        return;
    // A new page starts without known elements, so a search by underlying waits for this page's
    // fill, not the previous page's.
    elements_known_ = false;
    fill_retries_ = 0;
    bridge_->ResetExternal();
    view_->load(QUrl(QString::fromStdString(web_.ExpandForPage(url_))));
}

void SearchPage::Reload() {
    Load(url_);
}

void SearchPage::LoadFinished(bool ok) {
    // Hands the load result and marker to the watch, then arms timer_wb_ for the time left to its
    // deadline, clamped at zero. A deadline of 65000 ms with 5000 elapsed gives 60000 ms; no
    // deadline stops the timer.
    const auto done = [this, ok](bool marker) {
        watch_.LoadFinished(ok, marker, clock_.elapsed());
        if (const auto deadline = watch_.Deadline())
            timer_wb_.start(static_cast<int>(std::max<qint64>(0, *deadline - clock_.elapsed())));
        else
            timer_wb_.stop();
    };
    // A failed load is reported without a marker and without filling.
    if (!ok) {
        done(false);
        return;
    }
    Fill();
    // The marker script's boolean answer tells the watch whether this page carries the marker.
    bridge_->Read(QString::fromLatin1(kSearchPageMarkerScript),
                  [done](const QVariant& v) { done(v.toBool()); });
}

void SearchPage::WatchTick() {
    // ReloadHome loads url_ again; the next LoadFinished re-arms the timer, so this path returns
    // without arming it.
    if (watch_.Poll(clock_.elapsed()) == ReloadWatch::Action::ReloadHome) {
        Reload();
        return;
    }
    // Otherwise the watch may have moved its deadline, and the timer follows it.
    if (const auto deadline = watch_.Deadline())
        timer_wb_.start(static_cast<int>(std::max<qint64>(0, *deadline - clock_.elapsed())));
}

void SearchPage::Fill() {
    if (url_.empty() || !fill_)
        return;
    SearchPageFill values = fill_();
    // IsListed tells the service's own page from others; any other page gets the values with user
    // and domain empty.
    if (!page_->IsListed()) {
        // The user's name goes to the service's pages only.
        values.user_utf8.clear();
        values.domain_utf8.clear();
    }
    bridge_->Read(QString::fromStdString(SearchPageFillScript(values)),
                  [this](const QVariant& result) {
                      const QVariantMap r = result.toMap();
                      // Set by every fill answer; the underlying search's timer reads it.
                      elements_known_ = r.value(QStringLiteral("elements")).toBool();
                      // A frame still loading says so when it is done; should that word be
                      // lost, the frames are looked at again shortly (a few times).
                      if (r.value(QStringLiteral("loading")).toBool() && fill_retries_ < 20) {
                          // At most 20 retries, 500 ms apart, which is about ten seconds. At 20, a
                          // still-loading answer retries no more, and the count returns to 0 only
                          // on an answer that is not loading.
                          ++fill_retries_;
                          QTimer::singleShot(500, this, [this] { Fill(); });
                      } else if (!r.value(QStringLiteral("loading")).toBool()) {
                          fill_retries_ = 0;
                      }
                      // Emitted after every answer, whether a retry follows or not.
                      emit filled();
                  });
}

void SearchPage::SearchByUnderlying(int kind, const std::string& isin) {
    // Stopped first so a wait belonging to a replaced search cannot tick on.
    timer_cerca_.stop();
    if (underlying_.Start(kind, isin, elements_known_) == UnderlyingSearch::Step::Run)
        RunUnderlying();
    else
        timer_cerca_.start();
}

void SearchPage::StopSearch() {
    timer_cerca_.stop();
    underlying_.Cancel();
}

void SearchPage::RunUnderlying() {
    // The script's answer is ignored; the search only has to be sent.
    bridge_->Read(QString::fromStdString(UnderlyingSearchScript(underlying_.Kind(), underlying_.Isin())),
                  [](const QVariant&) {});
}

} // namespace velq
