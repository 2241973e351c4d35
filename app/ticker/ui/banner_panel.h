#pragma once
// The banner's browser: a panel across the top of the table area (73 px, 72 above 96 dpi)
// that shows the web ticker or the banner page. A load without "esito-ok" is retried later
// (10 s doubling up to 5 min); a click on a link asks the page's "trick" first (an instrument:
// its chart opens), else the link is followed here for the service's own pages and in the
// desktop browser for any other; the browser's own menu never shows.
#include "ticker/banner_rules.h"

#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

class QWebEngineView;

namespace velq {

class ServicePage;
class WebContext;
class WebPageBridge;

class BannerPanel final : public QWidget {
    Q_OBJECT
public:
    BannerPanel(WebContext& web, QWidget* parent);
    ~BannerPanel() override;

    // Loads `url` (macros expanded by the page layer) and starts the checks from 10 s again.
    void Navigate(const std::string& url);
    // Loads the same address again (the check's retry, "Aggiorna il Ticker").
    void Reload();
    void Stop();
    const std::string& Address() const { return url_; }

    // Where links of other origins go (the desktop browser unless a test says otherwise).
    void SetExternalOpener(std::function<void(const QUrl&)> open) { open_external_ = std::move(open); }

    // The last load proved complete; a retry is pending.
    bool Failed() const { return failed_; }
    bool RetryPending() const { return retry_.isActive(); }
    const BannerRecheck& Recheck() const { return recheck_; }
    QWebEngineView* View() const { return view_; }
    // Null until the first page.
    WebPageBridge* Bridge() { return bridge_; }
    int Loads() const { return loads_; }

signals:
    // A click on an instrument of the web ticker.
    void instrumentClicked(const std::string& code, const std::string& description);
    // A right click: the instrument under the mouse, if the page names one.
    void menuRequested(const QPoint& global, std::optional<velq::TickerInstrument> instrument);
    // A load finished and was checked (tests wait for it).
    void checked(bool complete);

private:
    void EnsureView();
    void LoadFinished(bool ok);
    void LinkClicked(const QUrl& url);
    // Reads "trick" (and blanks it), then calls `done`.
    void ReadTrickThen(std::function<void(std::optional<TickerInstrument>)> done);

    WebContext& web_;
    std::string url_;
    QWebEngineView* view_ = nullptr;
    ServicePage* page_ = nullptr;
    WebPageBridge* bridge_ = nullptr;
    BannerRecheck recheck_;
    QTimer retry_; // TimerControllaEsitoBanner
    bool failed_ = false;
    int loads_ = 0;
    std::function<void(const QUrl&)> open_external_;
};

} // namespace velq
