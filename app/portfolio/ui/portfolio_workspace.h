#pragma once
// The portfolio side of the main window: the request queue and the account's view for the
// session, the "Gestione Portafoglio" window (created hidden), its menu command, "Registra
// Acquisto" for the selected table row, the portfolio lines of the service and the window's
// codes in the active set while it shows.
#include "frame/ui/main_window_port.h"
#include "portfolio/portfolio_requests.h"
#include "portfolio/portfolio_view.h"
#include "portfolio/ui/portfolio_window.h"

#include <QObject>
#include <functional>
#include <memory>

class QAction;

namespace velq {

class QuoteSinkList;

class PortfolioWorkspace final : public QObject, public Workspace {
    Q_OBJECT
public:
    struct Setup {
        QuoteSinkList* quotes = nullptr; // the session's quote consumers (not owned)
        // Sends a line on the session; false when offline.
        std::function<bool(const std::string& line)> send;
        std::function<std::string()> domain;
        // The single selected row of the main grid.
        std::function<bool(std::string& code, std::string& description)> current_instrument;
        std::function<const LastQuote*(std::string_view code)> last_quote;
        std::function<void(const std::string& code, const std::string& description, double last)>
            set_alert;
        std::function<void(const std::string& kind, const std::string& text)> log;
        PortfolioStyle style;
        int deadline_ms = PortfolioRequests::kDeadlineMs;
    };

    PortfolioWorkspace(MainWindowPort& main, Setup setup);
    ~PortfolioWorkspace() override;

    PortfolioRequests& Requests() { return *requests_; }
    PortfolioAccountView& View() { return view_; }
    PortfolioWindow* Window() const { return window_; }
    QAction* OpenAction() const { return open_; }
    QAction* PurchaseAction() const { return purchase_; }

    // "&Gestione Portafogli".
    void ApriGestione();
    // "Registra Acquisto" on the selected table row.
    void RegistraAcquisto();

    // Workspace
    void SessionStateChanged(bool online) override;
    bool HandleServerLine(ServerLineKind kind, std::string_view line) override;
    void LockChanged(bool locked) override;
    void CloseForExit() override;

private:
    bool Granted() const;
    void UpdateAction();
    void ShowNotice();
    void RestoreBounds();
    void SaveSettings();
    std::string SettingsFile() const;

    MainWindowPort& main_;
    Setup setup_;
    std::unique_ptr<PortfolioRequests> requests_;
    PortfolioAccountView view_;
    PortfolioWindow* window_ = nullptr;
    QAction* open_ = nullptr;
    QAction* purchase_ = nullptr;
    bool online_ = false;
    bool restored_ = false;
    bool noticed_ = false; // the notice shows at the window's first opening only
};

} // namespace velq
