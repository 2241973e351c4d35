#pragma once
// The workspace side of the main window: the window kinds a scenario saves and restores, the
// object store of tables and scenarios, "Salva Scenario" (Ctrl+S), "Apri &Scenario", the start
// scenario after the first login of a user, "default" saved at close, the files the service
// sends untagged (written under the work folder) and the files refreshed at every login.
#include "frame/ui/main_window_port.h"
#include "frame/tab_model.h"
#include "scenarios/content_rules.h"
#include "scenarios/object_store.h"
#include "scenarios/window_kinds.h"
#include "scenarios/ui/main_window_kind.h"
#include "service/file_receiver.h"

#include <QObject>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;

namespace velq {

class TDispatcher;

class ScenarioWorkspace final : public QObject, public Workspace {
    Q_OBJECT
public:
    struct Setup {
        std::string prog_dir;      // factory scenarios
        std::string work_dir;      // untagged files
        std::string load_scenario; // "/LoadScenario=" of the command line (a path)
        std::function<void(const std::string& kind, const std::string& text)> log;
        // The tables detached into their own windows; a table put back into the strip (false
        // when it has a tab already).
        std::function<std::vector<std::string>()> detached_tables;
        std::function<bool(const std::string& name)> return_table_tab;
        // The web-data server's address (the session may have replaced the setting's).
        std::function<std::string()> web_data_server;
        std::function<bool()> issuers_loaded;
        // Service mode: the objects live on the service, reached over the session's lines.
        std::function<bool()> service_mode;
        TDispatcher* dispatcher = nullptr;
        std::function<void(const std::string& line)> send_tagged; // ended by a lone CR
        std::function<std::string(std::string_view command, std::string_view params)> web_data_url;
        // "&Gestione contenuti...": a table renamed or deleted there (its tab and grid follow;
        // without this only the tab follows), a table brought to the front (a detached window
        // first, then its tab), the current table saved before a factory restore, a chart's
        // period keyword, and whether the account has information pages.
        std::function<void(const std::string& old_name, const std::string& name)> table_renamed;
        std::function<void(const std::string& name)> table_deleted;
        std::function<void(const std::string& name)> show_table;
        std::function<void()> save_current_table;
        std::function<std::string(int code)> period_keyword;
        std::function<bool()> kds_entitled;
        // Opens a saved chart (file name without ".chd", description); empty: not offered.
        std::function<void(const std::string& file_stem, const std::string& description)> open_chart;
    };
    using Done = std::function<void(bool ok, const std::string& error)>;

    ScenarioWorkspace(MainWindowPort& main, Setup setup);
    ~ScenarioWorkspace() override;

    WindowKindRegistry& Kinds() { return kinds_; }
    // A subsystem's window kind, kept for as long as this workspace and saved after the ones
    // before it.
    void AdoptKind(std::unique_ptr<WindowKind> kind);
    // Null until the user's folders are known.
    ObjectStore* Store() const { return store_.get(); }

    // The session parameters of a login are in place: the user's folders are prepared once per
    // user (seeded, scenarios checked).
    void UserFoldersKnown(const std::string& user_dir);
    // The untagged file requests of every login (GETFILE, DYNALIST, NDG), in order.
    std::vector<std::string> FileRefreshRequests() const;
    // After the first login of a run and user: the command line's scenario or the user's
    // "default", else the program's "default". Later logins (reconnects) leave the windows.
    void CaricaScenarioIniziale(Done done = {});

    // Writes the current workspace as `name` (cp1252), keeping elements this build cannot show
    // from the file it replaces, and stores it. `done` gets the error text on failure.
    void SalvaScenario(const std::string& name, Done done);
    // Reads the file (parsed and checked before any window is touched) and applies it.
    // `recreate_tabs`: tables with neither a tab nor a window get their tab back.
    void CaricaScenario(const std::filesystem::path& path, bool recreate_tabs, Done done);
    // Asks the store for a scenario by name and loads it; failures shown in a box.
    void OpenScenario(const std::string& name);
    // Opens "Memorizza scenario".
    void ShowSaveDialog();
    // Opens "Gestione contenuti" (nothing while the terminal is locked); what it chose is
    // opened once it has closed.
    void ShowContentDialog();
    // The program's scenarios and tables over the user's (others kept), then the start
    // scenario again; `done` once the folders are seeded.
    void RipristinaImpostazioniFabbrica(QWidget* parent, std::function<void()> done);

    // Workspace
    bool HandleServerLine(ServerLineKind kind, std::string_view line) override;
    void SessionStateChanged(bool online) override;
    void CloseForExit() override;
    void ReloadStartWorkspace() override;
    void LockChanged(bool locked) override;

    QAction* SaveAction() const { return save_action_; }
    QMenu* OpenMenu() const { return open_menu_; }
    QAction* ContentAction() const { return content_action_; }

signals:
    void scenarioLoaded(bool ok);

private:
    void Log(const std::string& kind, const std::string& text) const;
    void RebuildOpenMenu();
    void OpenContent(ContentPage page, const std::string& name, const std::string& description);
    // Selects the first tab of `name` (without case) among `kinds`; the strip's own handling
    // of a tab change follows.
    void SelectTab(const std::string& name, std::initializer_list<TTabKind> kinds);
    void AfterLoad(const RestoreContext& context, bool recreate_tabs, std::function<void()> then);
    void ShowError(const QString& text);
    bool MultiChart() const;

    MainWindowPort& main_;
    Setup setup_;
    WindowKindRegistry kinds_;
    MainWindowKind main_kind_;
    StoredElementKind banner_kind_;
    StoredElementKind monitor_kind_;
    std::vector<std::unique_ptr<WindowKind>> adopted_;
    std::unique_ptr<ObjectStore> store_;
    std::string user_dir_;
    std::string start_loaded_for_; // the user whose start scenario was loaded in this run
    TFileRx work_files_;
    QAction* save_action_ = nullptr;
    QMenu* open_menu_ = nullptr;
    QAction* content_action_ = nullptr;
    ContentPage content_page_ = ContentPage::Scenari; // the page shown last, for this run
};

} // namespace velq
