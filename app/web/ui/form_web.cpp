#include "web/ui/form_web.h"

#include "web/ui/service_page.h"
#include "web/ui/web_context.h"
#include "web/ui/web_page_bridge.h"

#include <QAction>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>
#include <QWebEngineView>

namespace velq {

TFormWeb::TFormWeb(WebContext& web, const std::string& name, const std::string& home_url,
                   bool become_tab, QWidget* parent)
    : QMainWindow(parent, Qt::Window), web_(web), name_(name), home_(home_url),
      become_tab_(become_tab) {
    setObjectName(QStringLiteral("TFormWeb"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromStdString(name_) + QStringLiteral(" - Velquote"));
    view_ = new QWebEngineView(this);
    page_ = new ServicePage(web_.Profile(), web_.Origins(), view_);
    bridge_ = new WebPageBridge(page_);
    bridge_->EnableExternal();
    page_->SetNavigationFilter([this](const QUrl& url, QWebEnginePage::NavigationType,
                                      bool main_frame) {
        if (url.scheme() == QLatin1String("vlq"))
            return false;
        if (main_frame) {
            if (url == page_->url())
                watch_.NavigationStarted();
            bridge_->NavigationAccepted(url);
        }
        return true;
    });
    view_->setPage(page_);
    setCentralWidget(view_);

    QToolBar* bar = addToolBar(QStringLiteral("Navigazione"));
    bar->setObjectName(QStringLiteral("Navigazione"));
    bar->addAction(QStringLiteral("&Home"), this, [this] { Navigate(home_); });
    bar->addAction(QStringLiteral("&Indietro"), this, [this] { view_->back(); });
    bar->addAction(QStringLiteral("A&vanti"), this, [this] { view_->forward(); });
    QAction* reload = bar->addAction(QStringLiteral("&Aggiorna"), this, [this] {
        bridge_->ResetExternal();
        view_->reload();
    });
    reload->setShortcut(QKeySequence(Qt::Key_F5));
    bar->addAction(QStringLiteral("&Copia negli appunti"), this,
                   [this] { page_->triggerAction(QWebEnginePage::Copy); });
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("Avanzamento"));
    progress_->setMaximumWidth(160);
    progress_->setVisible(false);
    bar->addWidget(progress_);
    connect(view_, &QWebEngineView::loadProgress, this, [this](int p) {
        progress_->setValue(p);
        progress_->setVisible(p < 100);
    });
    connect(view_, &QWebEngineView::loadFinished, this, &TFormWeb::LoadFinished);
    connect(view_, &QWebEngineView::iconChanged, this,
            [this](const QIcon& icon) { setWindowIcon(icon); });
    connect(page_, &QWebEnginePage::linkHovered, this,
            [this](const QString& url) { statusBar()->showMessage(url); });
    clock_.start();
    timer1_.setSingleShot(true);
    connect(&timer1_, &QTimer::timeout, this, &TFormWeb::TimerTick);
}

TFormWeb::~TFormWeb() {
    if (become_tab_)
        emit backToTab(name_, home_);
}

void TFormWeb::Navigate(const std::string& url) {
    current_ = url;
    view_->load(QUrl(QString::fromStdString(web_.ExpandForPage(url))));
}

void TFormWeb::LoadFinished(bool ok) {
    const auto done = [this, ok](bool marker) {
        watch_.LoadFinished(ok, marker, clock_.elapsed());
        if (const auto deadline = watch_.Deadline())
            timer1_.start(static_cast<int>(std::max<qint64>(0, *deadline - clock_.elapsed())));
        else
            timer1_.stop();
    };
    if (!ok) {
        done(false);
        return;
    }
    bridge_->Read(QStringLiteral("(function(){var a=document.querySelectorAll('[id]');"
                                 "for(var i=0;i<a.length;i++)if(a[i].id.toLowerCase()=='qvtrick')"
                                 "return true;return false;})()"),
                  [done](const QVariant& v) { done(v.toBool()); });
}

void TFormWeb::TimerTick() {
    if (watch_.Poll(clock_.elapsed()) == ReloadWatch::Action::ReloadHome) {
        Navigate(home_);
        return;
    }
    if (const auto deadline = watch_.Deadline())
        timer1_.start(static_cast<int>(std::max<qint64>(0, *deadline - clock_.elapsed())));
}

} // namespace velq
