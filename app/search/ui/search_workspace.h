#pragma once
// The instrument search in the main window: its window (made at the first login, kept for the
// run), the market answers, "Cerc&a Titolo..." and the hand-over to the table workspace.
#include "frame/ui/main_window_port.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

namespace velq {

class TableServicePort;
class TableWorkspace;
class TFormSearch;
class WebContext;

class SearchWorkspace final : public QObject, public Workspace {
    Q_OBJECT
public:
    struct Setup {
        TableWorkspace* tables = nullptr; // not owned
        TableServicePort* port = nullptr; // the session's lines (not owned)
        std::function<void(const std::string& kind, const std::string& text)> log;
        // The page layer, once it exists (null: the window has no "Ricerca" page).
        std::function<WebContext*()> web;
        // The instrument the "Cerca" commands act on: code and ISIN; false without one.
        std::function<bool(std::string& code, std::string& isin)> current_instrument;
    };

    SearchWorkspace(MainWindowPort& main, Setup setup);
    ~SearchWorkspace() override;

    // The service's market list ("code=name" items).
    void ExchangeListChanged(const std::vector<std::string>& list);
    // "Cerc&a Titolo...": hides a shown window, else shows it for the active table.
    void ToggleSearch();
    // "Cerca &Options" (kind 2 for codes starting "CB", else 3), "Futures" (5) and
    // "Covered Warrants" (4) on the current instrument; nothing without one.
    void CercaDerivati(int kind);
    // The window, once the first login made it (null before).
    TFormSearch* Form() const;

    // Workspace
    void SessionStateChanged(bool online) override;
    bool HandleServerLine(ServerLineKind kind, std::string_view line) override;
    void CollectCommandFacts(CommandFacts& facts) const override;
    void CloseForExit() override;

private:
    void MakeForm();
    // The table the search adds to by default: the active detached window's, else the current
    // table tab's.
    std::string ActiveTable() const;

    MainWindowPort& main_;
    Setup setup_;
    QPointer<TFormSearch> form_;
    std::vector<std::string> pending_markets_;
};

} // namespace velq
