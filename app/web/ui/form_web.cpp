/*
 * A main window that browses a service page, with toolbar, context menu, progress bar and
 * printing. Its ServicePage's navigation filter cancels every vlq address and emits handedBack for
 * a hand-back from a listed page whose Cancels() holds. The same filter reports main-frame
 * navigations to both the ReloadWatch and the WebPageBridge. After each load, LoadFinished probes
 * for the marker element and feeds the result to the watch, whose deadline drives the single-shot
 * timer1_; TimerTick polls the watch and goes home when told. Printing uses one printer created on
 * first use and allows one print at a time.
 */
#include "web/ui/form_web.h"

#include "web/ui/hand_back_watch.h"
#include "web/ui/service_page.h"
#include "web/ui/web_context.h"
#include "web/ui/web_page_bridge.h"
#include "qtext/cp1252_qstring.h"

#include <QAction>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

namespace velq {

TFormWeb::TFormWeb(WebContext& web, const std::string& name, const std::string& home_url,
                   bool become_tab, QWidget* parent)
    : QMainWindow(parent, Qt::Window), web_(web), name_(name), home_(home_url),
      become_tab_(become_tab) {
    setObjectName(QStringLiteral("TFormWeb"));
    // Closing the window destroys it, which runs the destructor and its backToTab signal.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(FromCp(name_) + QStringLiteral(" - Velquote"));
    view_ = new QWebEngineView(this);
    page_ = new ServicePage(web_.Profile(), web_.Origins(), view_);
    bridge_ = new WebPageBridge(page_);
    bridge_->EnableExternal();
    page_->SetNavigationFilter([this](const QUrl& url, QWebEnginePage::NavigationType,
                                      bool main_frame) {
        if (url.scheme() == QLatin1String("vlq")) {
            if (IsHandBackUrl(url) && page_->IsListed()) {
                const HandBack back = HandBackFromUrl(url);
                if (back.Cancels())
                    emit handedBack(back, view_->mapToGlobal(QPoint(back.x, back.y)));
            }
            return false;
        }
        if (main_frame) {
            // Only a navigation to the address already shown counts for the watch; navigations
            // elsewhere do not earn the extra period.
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
    // ResetExternal runs before reload(), so the reset happens before the new document exists.
    QAction* reload = bar->addAction(QStringLiteral("&Aggiorna"), this, [this] {
        bridge_->ResetExternal();
        view_->reload();
    });
    reload->setShortcut(QKeySequence(Qt::Key_F5));
    QAction* print = bar->addAction(QStringLiteral("&Stampa"), this, [this] { Stampa(); });
    print->setObjectName(QStringLiteral("ActionStampa"));
    bar->addAction(QStringLiteral("&Copia negli appunti"), this,
                   [this] { page_->triggerAction(QWebEnginePage::Copy); });
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("Avanzamento"));
    progress_->setMaximumWidth(160);
    progress_->setVisible(false);
    bar->addWidget(progress_);
    connect(view_, &QWebEngineView::loadProgress, this, [this](int p) {
        progress_->setValue(p);
        // The bar hides at 100, so it shows only while a load is under way.
        progress_->setVisible(p < 100);
    });
    // Hand-back answers are navigations the program cancels: their end is not the page's.
    connect(page_, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& info) {
                if (info.url().scheme() == QLatin1String("vlq") ||
                    info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                    return;
                // Only the succeeded and failed statuses get here, and both feed LoadFinished.
                LoadFinished(info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
            });
    connect(view_, &QWebEngineView::iconChanged, this,
            [this](const QIcon& icon) { setWindowIcon(icon); });
    connect(page_, &QWebEnginePage::linkHovered, this,
            [this](const QString& url) { statusBar()->showMessage(url); });
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        MakeContextMenu()->popup(view_->mapToGlobal(at));
    });
    connect(view_, &QWebEngineView::printFinished, this, [this](bool ok) {
        // Clearing printing_ lets Stampa start the next print.
        printing_ = false;
        statusBar()->showMessage(ok ? QStringLiteral("Stampa inviata alla stampante.")
                                    : QStringLiteral("Impossibile stampare la pagina."));
        emit printed(ok);
    });
    // Elapsed milliseconds since construction are the time base of every watch deadline.
    clock_.start();
    timer1_.setSingleShot(true);
    connect(&timer1_, &QTimer::timeout, this, &TFormWeb::TimerTick);
}

TFormWeb::~TFormWeb() {
    // The engine may still be printing into the printer: the view goes first.
    delete view_;
    // Emitted from the destructor, so it fires whenever a window made with become_tab is
    // destroyed.
    if (become_tab_)
        emit backToTab(name_, home_);
}

void TFormWeb::Navigate(const std::string& url) {
    // current_ keeps the address with its macros, and only the loaded URL is expanded.
    current_ = url;
    view_->load(QUrl(QString::fromStdString(web_.ExpandForPage(url))));
}

void TFormWeb::LoadFinished(bool ok) {
    // Shared by the failure and success paths: it feeds the watch, then arms timer1_ with the time
    // left, clamped at 0, or stops it when there is no deadline; deadline 70000 at elapsed 10500
    // arms 59500 ms.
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
    // The hand-back watch script goes only to listed pages.
    if (page_->IsListed())
        page_->runJavaScript(HandBackWatchScript());
    // The id test ignores case, and the watch learns the result only when this asynchronous answer
    // arrives.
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
    // After a None, a deadline may remain, for instance when a pending navigation earned another
    // period, so the timer is armed again.
    if (const auto deadline = watch_.Deadline())
        timer1_.start(static_cast<int>(std::max<qint64>(0, *deadline - clock_.elapsed())));
}

QMenu* TFormWeb::MakeContextMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("MenuPaginaWeb"));
    // Each request builds a new menu, which deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("&Home"), this, [this] { Navigate(home_); });
    menu->addAction(QStringLiteral("&Indietro"), this, [this] { view_->back(); });
    menu->addAction(QStringLiteral("A&vanti"), this, [this] { view_->forward(); });
    menu->addAction(QStringLiteral("&Aggiorna"), this, [this] {
        bridge_->ResetExternal();
        view_->reload();
    });
    menu->addSeparator();
    menu->addAction(QStringLiteral("&Copia negli appunti"), this,
                    [this] { page_->triggerAction(QWebEnginePage::Copy); });
    menu->addAction(QStringLiteral("&Stampa"), this, [this] { Stampa(); });
    return menu;
}

void TFormWeb::Stampa() {
    if (printing_)
        return; // one print at a time: the engine prints into the window's printer
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    auto* dialog = new QPrintDialog(printer_.get(), this);
    dialog->setObjectName(QStringLiteral("PrintDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, qOverload<QPrinter*>(&QPrintDialog::accepted), this,
            [this](QPrinter*) { PrintAccepted(); });
    dialog->open();
}

void TFormWeb::PrintAccepted() {
    // printing_ is set only on acceptance, so two dialogs can be open at once; this check stops
    // the second acceptance from starting another print.
    if (printing_)
        return;
    printing_ = true;
    statusBar()->showMessage(QStringLiteral("Stampa in corso..."));
    // printing_ stays true until printFinished arrives.
    view_->print(printer_.get());
}

} // namespace velq
