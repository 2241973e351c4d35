#pragma once
// TFormVelquote: the main window and the composition root. It creates the core objects
// (settings, log, dispatcher, server list, session, main line handler, credentials) and
// the windows, wires them, and answers the session's requests for the user interface.
#include "base/ini_file.h"
#include "charts/ui/chart_windows.h"
#include "diagnostics/connection_log.h"
#include "service/access_server_list.h"
#include "service/dispatcher.h"
#include "service/main_line_handler.h"
#include "service/quote_feed.h"
#include "service/service_session.h"
#include "service/sql_query.h"
#include "shell/app_folders.h"
#include "shell/app_settings.h"
#include "shell/command_line.h"
#include "shell/command_rules.h"
#include "shell/credential_store.h"
#include "shell/macros.h"
#include "shell/ui/preferences_dialog.h"
#include "shell/ui/table_session_port.h"
#include "tables/active_set_driver.h"
#include "tables/column_catalogue.h"
#include "tables/dyna_list.h"
#include "tables/quote_grid_sink.h"
#include "tables/subset_cache.h"
#include "tables/tab_model.h"
#include "tables/table_controller.h"
#include "tables/table_store.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <array>
#include <memory>

namespace velq {

class SplashWindow;
class TableGridModel;
class TableGridView;
class TFormPush;

class TFormVelquote : public QMainWindow,
                      public SessionHost,
                      public MainLineObserver,
                      public ServerLineSink {
    Q_OBJECT
public:
    struct Options {
        CommandLine command_line;
        AppFolders folders;
        bool use_keyring = true;
        SessionTiming timing;
        std::string client_version_tag = " VelqApp 0.1.0";
    };

    explicit TFormVelquote(Options options, QWidget* parent = nullptr);
    ~TFormVelquote() override;

    // Splash, credentials (login dialog when none), then the first connection attempt.
    void Start();
    // Restart after a configuration change: closes without asking and relaunches.
    void RequestRestart();
    bool RestartRequested() const { return restart_requested_; }

    ServiceSession& Session() { return *session_; }
    TMainLineHandler& MainHandler() { return *main_handler_; }
    const MainSettings& Settings() const { return settings_; }
    const std::string& AppTitle() const { return app_title_; }
    QString ConnectionPanelText() const { return panel_state_->text(); }
    QString MessagePanelText() const { return panel_message_->text(); }
    SplashWindow* Splash() const { return splash_; }
    const DataTable& ColumnDefinitions() const { return column_definitions_; }
    MacroContext Macros() const;

    // The watchlist side (null until the user's folders and the catalogue are known).
    TableController* Tables() const { return table_controller_.get(); }
    TableGridView* Grid() const { return grid_view_; }
    const ColumnCatalogue& Catalogue() const { return catalogue_; }
    const std::vector<TTab>& Tabs() const { return tabs_; }
    int CurrentTabIndex() const;
    // Selects the table tab of that name; false when there is none.
    bool SelectTable(const std::string& name);
    ActiveSetDriver& ActiveSet() { return *active_set_; }
    // Charts: the open chart windows; opening the chart of a grid row.
    ChartWindows& Charts() { return *charts_; }
    TFormGrafico* OpenChartOfRow(int row);
    // The chart of an instrument (its description taken from `rows` when it is there).
    TFormGrafico* OpenChartIn(const TableRows& rows, const std::string& code);
    TFormGrafico* OpenChart(const std::string& code, const std::string& description);

    // StatusMessage: the last status panel, and the splash's line when `splash` is set.
    void StatusMessage(const std::string& text, bool splash) override;

signals:
    void sessionOnline();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // SessionHost
    void SplashText(const std::string& text) override;
    void StateChanged(SessionState state) override;
    void ShowException(const std::string& text) override;
    void LoginRejected() override;
    void SaveUserState() override;
    void SessionParamsApplied() override;
    void RunStartupLookups(std::function<void(bool ok)> done) override;
    void ArchiveDepthReceived() override;
    void SessionBack() override;
    bool ActiveSetEmpty() override;
    void ResendActiveSet() override;
    void SubscriptionUpkeep(bool full) override;
    // ServerLineSink
    bool HandleServerLine(ServerLineKind kind, std::string_view line) override;
    // MainLineObserver
    void ServerInfoChanged(const std::string& info) override;
    void ShowServerMessage(const std::string& text) override;
    void StatusMessage(const std::string& text) override { StatusMessage(text, false); }

    void BuildMenus();
    void ContinueStart();
    void Connect();
    void ShowLoginDialog(bool at_start);
    void ShowPreferences();
    void CloseSplash();
    void FatalStartupError(const QString& caption, const QString& text);
    void WriteMainBool(const char* key, bool value);

    // Watchlist tables.
    void BuildTablePages();
    void PrepareTables(const std::string& user_dir);
    void CatalogueLoaded();
    void FillTableTabs();
    int AddTab(TTab tab);
    void OnTabSelected(int index);
    void ShowTableMenu(const QPoint& global_pos);
    void NewTable();
    void RenameTable();
    void DeleteTable();
    std::vector<std::string> VisibleTableCodes() const;

    Options options_;
    IniFile ini_;
    MainSettings settings_;
    std::string app_title_ = "Quovera";
    std::string user_id_, password_, login_domain_;
    std::string instance_suffix_;
    bool remember_password_ = true;
    bool restart_requested_ = false;
    bool skip_exit_confirmation_ = false;
    bool close_confirmed_ = false;
    bool lookups_loaded_ = false;
    GeneralPreferences prefs_;
    DataTable column_definitions_;

    ConnectionLog log_;
    TDispatcher dispatcher_;
    TListaAccessServers servers_;
    std::unique_ptr<ServiceSession> session_;
    std::unique_ptr<TMainLineHandler> main_handler_;
    std::unique_ptr<CredentialStore> credentials_;
    std::unique_ptr<SqlQuery> lookup_;
    SplashWindow* splash_ = nullptr;
    QLabel* panel_state_ = nullptr;
    QLabel* panel_second_ = nullptr;
    QLabel* panel_message_ = nullptr;
    QPointer<QDialog> login_dialog_;

    QuoteGridSink grid_sink_;
    ColumnCatalogue catalogue_;
    SubsetCache subset_cache_;
    TDynaListManager dyna_lists_;
    std::unique_ptr<SessionTablePort> table_port_;
    std::unique_ptr<ActiveSetDriver> active_set_;
    std::unique_ptr<TableStore> table_store_;
    std::unique_ptr<TableController> table_controller_;
    std::vector<TTab> tabs_;
    QTabBar* tab_bar_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QLabel* alert_page_ = nullptr;
    QLabel* empty_page_ = nullptr;
    TableGridModel* grid_model_ = nullptr;
    TableGridView* grid_view_ = nullptr;
    bool filling_tabs_ = false;

    // ---- Table configuration: dialogs and command availability (form_velquote_tables.cpp) ----
public:
    // Typical uses of columns offered to new tables (code, description), from the service.
    const std::vector<TypicalUse>& TypicalUses() const { return typical_uses_; }
    // The "Tabella" menu (also the grid's and the tab strip's context menu).
    QMenu* TableMenu() const { return table_menu_; }
    QAction* TableCommand(Command command) const;
    // Re-evaluates which commands are shown and enabled; `banner_instrument`: the banner's
    // right-click fell on an instrument.
    void AbilitaPulsantiGiusti(bool banner_instrument = false);
    // "Pr&oprietà tabella..." for a table shown by `target` (the main grid's or a detached
    // window's controller).
    void ShowTableProperties(TableController& target);

private:
    void BuildTableCommands();
    void LoadTypicalUses();
    void CreateTable(const std::string& name, const std::string& use_code, bool open_properties);
    void ShowTemplateDialog(QPointer<QDialog> properties, const TableAppearance& look);
    std::vector<TypicalUse> typical_uses_;
    std::unique_ptr<SqlQuery> uses_lookup_;
    QMenu* table_menu_ = nullptr;
    std::array<QAction*, static_cast<std::size_t>(Command::Count)> commands_{};
    bool banner_instrument_ = false;
    bool enabling_commands_ = false;
    // ---- end of table configuration ----

    // Charts (form_velquote_charts.cpp).
    void BuildChartSide();
    void ConnectGridToCharts();
    void OpenSelectedChart();
    std::unique_ptr<ChartWindows> charts_;
    QAction* chart_action_ = nullptr;

    // ---- Detached table windows (form_velquote_push.cpp) ----
public:
    // Saves `name`, shows it in a detached window, runs a full active-set cycle and removes its
    // tab. Null when detaching is not possible (no tables yet, unknown or invalid table).
    TFormPush* DetachTable(const std::string& name);
    std::vector<TFormPush*> PushForms() const;
    // The detached window showing `name` (compared without case), or null.
    TFormPush* FindPushForm(const std::string& name) const;
    // The detached window table commands act on: the last active window, when it was one.
    TFormPush* PushCommandTarget() const;
    // "&Sgancia questa pagina" is offered: _DetachPush is 1 and no detached window is active.
    bool DetachOffered() const;
    // Puts a table back into the strip unless a tab of that name (without case) exists.
    bool ReturnTableTab(const std::string& name);

private:
    void SetUpPushForms();
    // "&Sgancia questa pagina": the current tab's table.
    void DetachCurrentTable();
    void OnPushClosing(TFormPush* form, const std::string& name);
    void AppendPushVisibleCodes(std::vector<std::string>& codes) const;
    // A basket arrived: detached windows whose table lists it show its rows.
    void PushBasketArrived(const std::string& basket);
    void DeletePushTable(TFormPush* form);
    void RenamePushTable(TFormPush* form);
    // Saves and closes every detached window without giving tables back (the program ends).
    void ClosePushForms();
    void DestroyPushForms();
    std::vector<QPointer<TFormPush>> push_forms_;
    QPointer<TFormPush> last_active_push_;
    // ---- end of detached table windows ----
};

} // namespace velq
