/*
 * Hosts the banner's lazily created web view. Navigate sets the address and resets the backoff;
 * each finished load runs a script testing for the esito-ok element, feeds the result to
 * BannerRecheck and arms the single-shot retry timer when the page is incomplete. Link clicks and
 * right clicks first read and blank the page's trick element, so an instrument takes precedence
 * over the link.
 */
#include "ticker/ui/banner_panel.h"

#include "web/ui/service_page.h"
#include "web/ui/web_context.h"
#include "web/ui/web_page_bridge.h"

#include <QDesktopServices>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace velq {

namespace {
// Returns the trick text and overwrites it with a space so it is not read twice; null when the
// element is absent.
constexpr char kTrickScript[] =
    "(function(){var e=document.getElementById('trick');if(!e)return null;"
    "var t=e.textContent;e.textContent=' ';return t;})()";
constexpr char kCompleteScript[] = "document.getElementById('esito-ok')!==null";
} // namespace

BannerPanel::BannerPanel(WebContext& web, QWidget* parent) : QWidget(parent), web_(web) {
    setObjectName(QStringLiteral("PanelBanner"));
    setFixedHeight(BannerHeight(logicalDpiY()));
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    retry_.setSingleShot(true);
    // The retry clears failed_ and stops any load still running before loading the same url_
    // again.
    connect(&retry_, &QTimer::timeout, this, [this] {
        failed_ = false;
        if (view_)
            view_->stop();
        Reload();
    });
    open_external_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

// The browser is made for the first page: the engine is heavy to start.
void BannerPanel::EnsureView() {
    if (view_)
        return;
    view_ = new QWebEngineView(this);
    view_->setObjectName(QStringLiteral("WebBrowserBanner"));
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    page_ = new ServicePage(web_.Profile(), web_.Origins(), view_);
    bridge_ = new WebPageBridge(page_);
    page_->SetNavigationFilter(
        [this](const QUrl& url, QWebEnginePage::NavigationType type, bool main_frame) {
            if (url.scheme() == QLatin1String("vlq"))
                return false;
            if (!main_frame)
                return true;
            if (type == QWebEnginePage::NavigationTypeLinkClicked ||
                type == QWebEnginePage::NavigationTypeFormSubmitted) {
                // Decided once the page said whether the pointer is on an instrument.
                QTimer::singleShot(0, this, [this, url] { LinkClicked(url); });
                return false;
            }
            return true;
        });
    view_->setPage(page_);
    layout()->addWidget(view_);
    connect(page_, &QWebEnginePage::loadFinished, this, &BannerPanel::LoadFinished);
    connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QPoint global = view_->mapToGlobal(at);
        ReadTrickThen([this, global](std::optional<TickerInstrument> instrument) {
            emit menuRequested(global, std::move(instrument));
        });
    });
}

BannerPanel::~BannerPanel() {
    delete view_; // the page before the profile it uses
}

void BannerPanel::Navigate(const std::string& url) {
    recheck_.Reset();
    url_ = url;
    Reload();
}

void BannerPanel::Reload() {
    // A manual reload cancels any pending retry; with no address nothing loads and no view is
    // created.
    retry_.stop();
    if (url_.empty())
        return;
    EnsureView();
    view_->load(QUrl(QString::fromStdString(web_.ExpandForPage(url_))));
}

void BannerPanel::Stop() {
    retry_.stop();
    if (view_)
        view_->stop();
    url_.clear();
}

void BannerPanel::LoadFinished(bool ok) {
    ++loads_;
    // Set before the check runs, so Failed() already reads true while the completeness script is
    // pending.
    failed_ = true;
    const auto finish = [this](bool complete) {
        failed_ = !complete;
        // A complete page resets the backoff and arms nothing; an incomplete one starts the timer
        // with the wait, e.g. 10000 ms after the first failure.
        if (const auto wait = recheck_.Loaded(complete))
            retry_.start(static_cast<int>(wait->count()));
        emit checked(complete);
    };
    if (!ok) {
        finish(false);
        return;
    }
    bridge_->Read(QString::fromLatin1(kCompleteScript),
                  [finish](const QVariant& v) { finish(v.toBool()); });
}

void BannerPanel::ReadTrickThen(std::function<void(std::optional<TickerInstrument>)> done) {
    bridge_->Read(QString::fromLatin1(kTrickScript), [done = std::move(done)](const QVariant& v) {
        // A null result means no trick element; otherwise the text is parsed, and text that does
        // not parse also yields no instrument.
        done(v.isNull() ? std::nullopt : ReadTrick(v.toString().toStdString()));
    });
}

void BannerPanel::LinkClicked(const QUrl& url) {
    ReadTrickThen([this, url](std::optional<TickerInstrument> instrument) {
        if (instrument) {
            emit instrumentClicked(instrument->code, instrument->description);
            return;
        }
        // No instrument: listed addresses load in the banner itself, other http and https links go
        // to the external opener, and anything else is dropped.
        if (page_->IsListed(url))
            view_->load(url);
        else if (open_external_ && (url.scheme() == QLatin1String("http") ||
                                    url.scheme() == QLatin1String("https")))
            open_external_(url);
    });
}

} // namespace velq
