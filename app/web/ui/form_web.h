#pragma once
// A service page in a window of its own (TFormWeb): a detached web tab, a scenario's web
// window or an information document (BecomeTab false). Tool bar "Navigazione", progress,
// the marker rules (a page without "QVTrick" goes home after a failed load or a quiet minute),
// the page's icon, and the page bridge for listed origins.
#include "web/hand_back.h"
#include "web/reload_watch.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

class QMenu;
class QPrinter;
class QProgressBar;
class QWebEngineView;

namespace velq {

class ServicePage;
class WebContext;
class WebPageBridge;

class TFormWeb : public QMainWindow {
    Q_OBJECT
public:
    TFormWeb(WebContext& web, const std::string& name, const std::string& home_url,
             bool become_tab, QWidget* parent);
    ~TFormWeb() override;

    // CurrentUrl := url with the macros expanded (secrets for listed origins only); loads it.
    void Navigate(const std::string& url);
    const std::string& Name() const { return name_; }
    const std::string& HomeUrl() const { return home_; }
    const std::string& CurrentUrl() const { return current_; }
    bool BecomeTab() const { return become_tab_; }
    // The program is closing: no tab comes back.
    void SetClosing() { become_tab_ = false; }
    // A document window of the information centre (TFormWebIF): never a tab, never saved.
    virtual bool IsDocumentWindow() const { return false; }
    WebPageBridge& Bridge() { return *bridge_; }
    QWebEngineView* View() const { return view_; }
    const ReloadWatch& Watch() const { return watch_; }

    // "&Stampa": the print dialog (never modal to the program), then the page on the printer.
    void Stampa();
    bool Printing() const { return printing_; }
    // The window's own menu (home, back, forward, refresh, copy, print).
    QMenu* MakeContextMenu();

signals:
    // Closed with BecomeTab: the main window takes the page back as a tab.
    void backToTab(const std::string& name, const std::string& home_url);
    // A listed page handed instruments back before a navigation (not followed); `at` is where
    // the page asks a menu to open, in global coordinates.
    void handedBack(const velq::HandBack& back, const QPoint& at);
    // A print went to the printer (or failed).
    void printed(bool ok);

private:
    void LoadFinished(bool ok);
    void TimerTick();
    void PrintAccepted();

    WebContext& web_;
    std::string name_, home_, current_;
    bool become_tab_;
    QWebEngineView* view_ = nullptr;
    ServicePage* page_ = nullptr;
    WebPageBridge* bridge_ = nullptr;
    QProgressBar* progress_ = nullptr;
    ReloadWatch watch_{ReloadWatch::Mode::Window};
    QElapsedTimer clock_;
    QTimer timer1_;
    std::unique_ptr<QPrinter> printer_;
    bool printing_ = false;
};

// A document window of the information centre: a web window that never turns back into a tab
// and is not written into scenarios.
class TFormWebIF final : public TFormWeb {
    Q_OBJECT
public:
    TFormWebIF(WebContext& web, const std::string& name, const std::string& url, QWidget* parent)
        : TFormWeb(web, name, url, false, parent) {}
    bool IsDocumentWindow() const override { return true; }
};

} // namespace velq
