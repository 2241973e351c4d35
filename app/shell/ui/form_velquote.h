#pragma once
// TFormVelquote: the main window and the composition root. It creates the core objects
// (settings, log, dispatcher, server list, session, main line handler, credentials, the active
// set) and the workspace of each subsystem, wires them, and answers the session's requests for
// the user interface. Subsystems add their menus, tabs, windows and codes through
// MainWindowPort (frame/ui/main_window_port.h); this class does not grow with them.
#include "alerts/ui/alert_workspace.h"
#include "portfolio/ui/portfolio_workspace.h"
#include "base/ini_file.h"
#include "charts/ui/chart_workspace.h"
#include "diagnostics/connection_log.h"
#include "frame/ui/main_window_port.h"
#include "frame/ui/tab_strip.h"
#include "frame/ui/window_snapper.h"
#include "scenarios/ui/scenario_workspace.h"
#include "service/access_server_list.h"
#include "service/dispatcher.h"
#include "service/main_line_handler.h"
#include "service/quote_feed.h"
#include "service/service_session.h"
#include "service/sql_query.h"
#include "service/startup_lookups.h"
#include "shell/app_folders.h"
#include "shell/app_settings.h"
#include "shell/command_line.h"
#include "shell/credential_store.h"
#include "shell/macros.h"
#include "shell/supervisor_lock.h"
#include "shell/ui/preferences_dialog.h"
#include "tables/active_set_driver.h"
#include "tables/session_table_port.h"
#include "tables/ui/table_workspace.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLockFile>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <memory>

namespace velq {

class MarqueeStrip;
class SearchWorkspace;
class BannerWorkspace;
class DepthWorkspace;
class WebWorkspace;
class SplashWindow;
class TableGridView;
class TFormPush;

class TFormVelquote : public QMainWindow,
                      public MainWindowPort,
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
    QString SecondPanelText() const { return panel_second_->text(); }
    SplashWindow* Splash() const { return splash_; }
    const DataTable& ColumnDefinitions() const { return lookups_->ColumnDefinitions(); }
    MacroContext Macros() const;

    // The subsystems' workspaces.
    TableWorkspace& TableSide() { return *tables_; }
    DepthWorkspace& DepthSide() { return *depth_; }
    WebWorkspace& WebSide() { return *web_; }
    ScenarioWorkspace& ScenarioSide() { return *scenarios_; }
    const std::vector<TTab>& Tabs() const { return tab_strip_->Tabs(); }
    int CurrentTabIndex() const { return tab_strip_->Current(); }
    ActiveSetDriver& ActiveSet() { return *active_set_; }
    // The action of a command (menus of every subsystem), or null.
    QAction* TableCommand(Command command) const { return CommandAction(command); }
    // Re-evaluates which commands are shown and enabled; `banner_instrument`: the banner's
    // right-click fell on an instrument.
    void AbilitaPulsantiGiusti(bool banner_instrument = false);
    // Charts: the open chart windows; opening the chart of a main-grid row.
    ChartWindows& Charts() { return charts_->Windows(); }
    AlertWorkspace& Alerts() { return *alerts_; }
    SearchWorkspace& Search() { return *search_; }
    BannerWorkspace& Banner() { return *banner_; }
    PortfolioWorkspace& Portfolio() { return *portfolio_; }
    TFormGrafico* OpenChartOfRow(int row);

    // StatusMessage: the last status panel, and the splash's line when `splash` is set.
    void StatusMessage(const std::string& text, bool splash) override;

    // MainWindowPort
    QWidget* Window() override { return this; }
    QMenu* Menu(MenuSlot slot) override;
    TabStrip& Strip() override { return *tab_strip_; }
    const ServiceSession& Session() const override { return *session_; }
    std::string UserDir() const override;
    bool Locked() const override { return supervisor_.Locked(); }
    bool SavesAllowed() const override;
    // Another running copy holds this user's folder: this one shows but does not save.
    bool ProfileShared() const { return profile_shared_; }
    void RegisterCommand(Command command, QAction* action) override;
    QAction* CommandAction(Command command) const override;
    void UpdateCommands() override { AbilitaPulsantiGiusti(banner_instrument_); }
    void AddCodeSource(CodeInterest interest, CodeSource source) override;
    void ResetActiveSet(bool now) override;
    void ShowException(const std::string& text) override;
    void ShowDocumentTitle(const std::string& name) override;

    // The supervisor lock of a restricted account.
    const SupervisorLock& Supervisor() const { return supervisor_; }
    // "Super&visore": locks an unlocked terminal; asks for the password of a locked one.
    void ToggleSupervisorLock();
    // Checks a typed supervisor password; true when it unlocked the terminal.
    bool UnlockSupervisor(const QString& password);

signals:
    void sessionOnline();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Keyboard and mouse input anywhere in the program (the supervisor lock's idle time).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // SessionHost
    void SplashText(const std::string& text) override;
    void StateChanged(SessionState state) override;
    void LoginRejected() override;
    void SaveUserState() override;
    void SessionParamsApplied() override;
    std::vector<std::string> FileRefreshRequests() override;
    void StartupProfile() override;
    void RunStartupLookups(std::function<void(bool ok)> done) override;
    void StartupFinished() override;
    void ArchiveDepthReceived() override;
    void SessionBack() override;
    bool ActiveSetEmpty() override;
    void ResendActiveSet() override;
    void SubscriptionUpkeep(bool full) override;
    void SendPendingAlertMail() override;
    // ServerLineSink
    bool HandleServerLine(ServerLineKind kind, std::string_view line) override;
    // MainLineObserver
    void ServerInfoChanged(const std::string& info) override;
    void MarqueeChanged(const std::string& text) override;
    void ExchangeListChanged(const std::vector<std::string>& list) override;
    void ShowServerMessage(const std::string& text) override;
    void StatusMessage(const std::string& text) override { StatusMessage(text, false); }

    void BuildMenus();
    void BuildMarqueeStrip();
    void ContinueStart();
    void Connect();
    void ShowLoginDialog(bool at_start);
    void ShowPreferences();
    void CloseSplash();
    void FatalStartupError(const QString& caption, const QString& text);
    void WriteMainBool(const char* key, bool value);
    void ApplyPreferences(const GeneralPreferences& next);
    void TakeProfileLock(const std::string& user_dir);
    void OnSupervisorTick();
    void LockStateChanged();
    void UpdateSecondPanel();
    void IssuerListCompleted(const std::string& name);

    void BuildFrame();
    void BuildWorkspaces();
    // The page layer and the market-depth windows (form_velquote_web.cpp).
    void BuildWebWorkspaces();
    void BuildBanner();
    void AddWorkspace(Workspace* workspace) { workspaces_.push_back(workspace); }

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
    GeneralPreferences prefs_;

    ConnectionLog log_;
    TDispatcher dispatcher_;
    TListaAccessServers servers_;
    std::unique_ptr<ServiceSession> session_;
    std::unique_ptr<TMainLineHandler> main_handler_;
    std::unique_ptr<CredentialStore> credentials_;
    std::unique_ptr<StartupLookups> lookups_;
    SplashWindow* splash_ = nullptr;
    QLabel* panel_state_ = nullptr;
    QLabel* panel_second_ = nullptr;
    QLabel* panel_message_ = nullptr;
    QPointer<QDialog> login_dialog_;

    // The frame every subsystem plugs into: menus, tab strip, commands, active-set sources.
    std::array<QMenu*, 3> menus_{};
    TabStrip* tab_strip_ = nullptr;
    std::array<QAction*, static_cast<std::size_t>(Command::Count)> commands_{};
    std::vector<CodeSource> visible_sources_, watched_sources_, depth_sources_;
    std::vector<Workspace*> workspaces_; // in creation order
    bool banner_instrument_ = false;
    bool enabling_commands_ = false;

    std::unique_ptr<SessionTablePort> table_port_;
    std::unique_ptr<ActiveSetDriver> active_set_;
    std::unique_ptr<TableWorkspace> tables_;
    std::unique_ptr<ChartWorkspace> charts_;

    SupervisorLock supervisor_;
    QElapsedTimer input_clock_; // the supervisor lock's time base
    QTimer* timer_1sec_ = nullptr;
    QAction* supervisor_action_ = nullptr;
    bool alert_tab_removed_ = false;
    WindowSnapper* snapper_ = nullptr;
    MarqueeStrip* marquee_ = nullptr;
    // Held while this copy writes the user's folder (several copies may run with arguments).
    std::unique_ptr<QLockFile> profile_lock_;
    bool profile_shared_ = false;
    std::unique_ptr<AlertWorkspace> alerts_;
    std::unique_ptr<PortfolioWorkspace> portfolio_;
    std::unique_ptr<ScenarioWorkspace> scenarios_;
    std::unique_ptr<SearchWorkspace> search_;
    std::unique_ptr<WebWorkspace> web_;
    std::unique_ptr<BannerWorkspace> banner_;
    std::unique_ptr<DepthWorkspace> depth_;
};

} // namespace velq
