/*
 * The main window. Its constructor reads the settings, builds the session, line handler, quote
 * feed, lookups, table port, active-set driver and credential store, then the menus, the frame and
 * the workspaces. Start reads stored credentials, then shows the login dialog or connects. As the
 * session's host it receives status, state, start-up steps and server lines and hands them to the
 * workspaces in workspaces_ order. It also drives the supervisor lock: an application-wide event
 * filter notes input, a 1 s timer relocks or reloads, and closing is refused while the terminal is
 * locked.
 */
#include "shell/ui/form_velquote.h"

#include "depth/ui/depth_workspace.h"
#include "web/ui/web_workspace.h"

#include "base/ascii.h"
#include "base/cp1252.h"
#include "base/numbers.h"
#include "qtext/cp1252_qstring.h"
#include "service/qt_ports.h"
#include "service/web_data.h"
#include "shell/ui/login_dialog.h"
#include "ticker/ui/banner_workspace.h"
#include "ticker/ui/marquee_strip.h"
#include "tables/table_controller.h"
#include "shell/ui/splash_window.h"
#include "charts/ui/chart_window_kind.h"
#include "search/ui/search_workspace.h"
#include "tables/ui/form_push.h"
#include "tables/ui/table_window_kind.h"
#include "tables/ui/table_grid_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace velq {

namespace {
// Reads the bytes as UTF-8; document names go through FromCp instead.
QString U(const std::string& utf8) {
    return QString::fromStdString(utf8);
}
} // namespace

TFormVelquote::TFormVelquote(Options options, QWidget* parent)
    : QMainWindow(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("TFormVelquote"));
    const AppFolders& f = options_.folders;

    std::string error;
    if (!IniFile::Load(f.settings_file, ini_, &error))
        log_.LogEvent("ERR", "settings file not readable: " + error); // defaults apply
    // The settings are read from ini_ even when loading failed, so every field then has its
    // default.
    settings_ = MainSettings::Read(ini_);
    instance_suffix_ = settings_.instance;
    remember_password_ = settings_.remember_password;
    login_domain_ = settings_.login_domain;
    prefs_.bottom_tabs = settings_.bottom_tabs;

    const CommandLine& cl = options_.command_line;
    // A forced account from the command line fills user_id_, so Start skips the credential store.
    // The domain is replaced only when one is given.
    if (cl.forced_account) {
        user_id_ = cl.forced_user;
        password_ = cl.forced_password;
        if (!cl.forced_domain.empty())
            login_domain_ = cl.forced_domain;
    }

    log_.SetShowIncoming(ini_.ReadBool("Monitor", "Incoming", true));
    log_.SetShowOutgoing(ini_.ReadBool("Monitor", "Outgoing", true));
    if (ini_.ReadBool("Monitor", "LogToFile", false)) {
        // LogMaxKB is in KiB, with the default derived from the byte limit. It is raised to at
        // least 4 and shifted back to bytes, so LogMaxKB=1 gives 4096 bytes.
        const long long max_kb = ini_.ReadInteger(
            "Monitor", "LogMaxKB", static_cast<long long>(ConnectionLog::kDefaultMaxFileBytes >> 10));
        log_.SetLogToFile(true, f.log_file,
                          static_cast<std::uint64_t>(std::max(max_kb, 4LL)) << 10);
    }
    dispatcher_.SetErrorLog([this](const std::string& e) { log_.LogEvent("ERR", e); });

    servers_.Build(ConfiguredAccessServers(ini_), settings_.default_access_hosts,
                   settings_.as_def_port);
    session_ = std::make_unique<ServiceSession>(MakeQtSessionPorts(), dispatcher_, servers_, *this,
                                                &log_, options_.timing);
    main_handler_ = std::make_unique<TMainLineHandler>(*session_, dispatcher_, &log_, f.work_dir);
    main_handler_->SetObserver(this);
    main_handler_->SetSink(this);
    // One quote path for the whole program: the session's feed, with the user's separators.
    QuoteFeed& quotes = main_handler_->Quotes();
    const QLocale locale = QLocale::system();
    // A separator is used only when it is a single ASCII character; otherwise ',' is used for
    // decimals and '.' for groups. For example, a group separator that is a no-break space becomes
    // '.'.
    const auto narrow = [](const QString& s, char fallback) {
        return s.size() == 1 && s[0].unicode() < 0x80 ? static_cast<char>(s[0].unicode())
                                                      : fallback;
    };
    quotes.SetSeparators(narrow(locale.decimalPoint(), ','), narrow(locale.groupSeparator(), '.'));
    lookups_ = std::make_unique<StartupLookups>(
        dispatcher_, [this](const std::string& l) { session_->SendLine(l); }, quotes, &log_);
    lookups_->SetLoadTypicalUses(true); // offered to new tables
    table_port_ = std::make_unique<SessionTablePort>(
        dispatcher_, [this](std::string_view line, bool crlf) { session_->SendLine(line, crlf); });
    active_set_ = std::make_unique<ActiveSetDriver>(*table_port_, this);
    // Every source appends its codes to one vector; duplicates are not removed here.
    const auto gather = [](const std::vector<CodeSource>& sources) {
        std::vector<std::string> codes;
        for (const CodeSource& source : sources)
            source(codes);
        return codes;
    };
    // The source lists are read at each call, so codes registered later through AddCodeSource
    // count too.
    active_set_->SetVisibleSource([this, gather] { return gather(visible_sources_); });
    active_set_->SetWatchedSource([this, gather] { return gather(watched_sources_); });
    active_set_->SetDepthSource([this, gather] { return gather(depth_sources_); });
    credentials_ = std::make_unique<CredentialStore>(
        f.work_dir + "/credentials", settings_.scramble_key, options_.use_keyring, this);

    setWindowTitle(U(app_title_));
    move(0, 0);
    resize(1000, 650);
    // Order matters. BuildFrame creates the central layout and the Tabella and Grafici menus that
    // the workspaces and BuildBanner fill. tables_ exists only after BuildWorkspaces, which is why
    // its signal is connected after it.
    BuildMenus();
    BuildMarqueeStrip();
    BuildFrame();
    BuildWorkspaces();
    connect(tables_.get(), &TableWorkspace::dynaListCompleted, this,
            [this](const std::string& name) { IssuerListCompleted(name); });
    tab_strip_->Bar()->setVisible(prefs_.bottom_tabs);
    snapper_ = new WindowSnapper(*this);
    // Input anywhere counts for the supervisor lock; its 1 s timer runs on restricted accounts.
    input_clock_.start();
    // Every input event of the application passes this window's filter until the destructor
    // removes it.
    qApp->installEventFilter(this);
    // The timer is started only by StartupProfile, for restricted accounts.
    timer_1sec_ = new QTimer(this);
    timer_1sec_->setInterval(1000);
    connect(timer_1sec_, &QTimer::timeout, this, [this] { OnSupervisorTick(); });
    panel_state_ = new QLabel(QStringLiteral("Disconnesso"), this);
    panel_second_ = new QLabel(QStringLiteral("Disconnesso"), this);
    panel_message_ = new QLabel(this);
    panel_state_->setObjectName(QStringLiteral("PanelState"));
    panel_message_->setObjectName(QStringLiteral("PanelMessage"));
    statusBar()->addWidget(panel_state_);
    statusBar()->addWidget(panel_second_);
    statusBar()->addWidget(panel_message_, 1);
    // First pass over the commands, with the session not yet online.
    AbilitaPulsantiGiusti();
}

TFormVelquote::~TFormVelquote() {
    // The filter goes first, so no input event reaches a window that is being taken apart.
    qApp->removeEventFilter(this);
    // Workspaces use the dispatcher, the quote feed and the frame: they go first.
    workspaces_.clear();
    search_.reset(); // it adds to the tables
    portfolio_.reset();
    depth_.reset(); // its windows use the page layer's profile and the tables' rows
    banner_.reset(); // its browser uses the page layer's profile
    web_.reset();
    alerts_.reset();
    scenarios_.reset(); // its window kinds refer to the charts and the tables
    charts_.reset();
    tables_.reset();
    // The handler stops delivering to this window before the lookups and the handler themselves
    // go. The session goes last, since every callback above reaches it.
    main_handler_->SetSink(nullptr);
    lookups_.reset();
    main_handler_.reset();
    session_.reset();
    // The splash has no parent, so it is deleted here when it is still open.
    delete splash_;
}

// Each action is registered under its Command, so AbilitaPulsantiGiusti can show, hide, enable or
// disable it.
void TFormVelquote::BuildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    RegisterCommand(Command::MenuFile, file->menuAction());
    RegisterCommand(Command::Login, file->addAction(QStringLiteral("&Login..."), this,
                                                    [this] { ShowLoginDialog(false); }));
    RegisterCommand(Command::Preferenze, file->addAction(QStringLiteral("&Preferenze..."), this,
                                                         [this] { ShowPreferences(); }));
    file->addSeparator();
    RegisterCommand(Command::Esci,
                    file->addAction(QStringLiteral("Logout / &Esci"), this, [this] { close(); }));
    menus_[static_cast<std::size_t>(MenuSlot::File)] = file;
    // Restricted accounts only: the one way to unlock (or lock again) the terminal.
    supervisor_action_ = menuBar()->addAction(QStringLiteral("Super&visore"), this,
                                              [this] { ToggleSupervisorLock(); });
    supervisor_action_->setObjectName(QStringLiteral("ActionSupervisore"));
    // Hidden until StartupProfile finds a restricted account.
    supervisor_action_->setVisible(false);
}

// Each subsystem's workspace, and the few links between them.
void TFormVelquote::BuildWorkspaces() {
    // Each Setup is filled with callbacks that capture this and read members when called.
    // workspaces_ keeps the order of AddWorkspace, with the scenarios moved to the front at the
    // end.
    QuoteFeed& quotes = main_handler_->Quotes();
    TableWorkspace::Setup tables;
    tables.port = table_port_.get();
    tables.quotes = &quotes.Sinks();
    tables.prog_dir = options_.folders.prog_dir;
    tables.log = [this](const std::string& kind, const std::string& text) {
        log_.LogEvent(kind, text);
    };
    tables_ = std::make_unique<TableWorkspace>(*this, std::move(tables));
    AddWorkspace(tables_.get());

    ChartWindows::Setup charts;
    charts.dispatcher = &dispatcher_;
    charts.quotes = &quotes.Sinks();
    // Until start-up is done the line is not sent and the caller gets false.
    charts.send = [this](std::string_view line) {
        if (!session_->StartupDone())
            return false;
        session_->SendLine(line);
        return true;
    };
    charts.prog_dir = options_.folders.prog_dir;
    charts.monitor = [this](const std::string& line) { log_.LogEvent("GRAF", line); };
    // Each message is both logged and shown in its own non-modal box.
    charts.load_messages = [this](const std::vector<std::string>& messages) {
        for (const std::string& m : messages) {
            log_.LogEvent("ERR", m);
            ShowServerMessage(m);
        }
    };
    charts.current_instrument = [this](std::string& code, std::string& description) {
        return tables_->CurrentInstrument(code, description);
    };
    charts.advanced = ini_.ReadBool("Grafici", "ModalitaAvanzata", false);
    charts.ts_date_time_format = ini_.ReadString("Main", "TSDateTimeFormat", "");
    charts.decimal = quotes.Formatter().DecimalSeparator();
    charts.thousands = quotes.Formatter().ThousandsSeparator();
    charts_ = std::make_unique<ChartWorkspace>(*this, std::move(charts));
    AddWorkspace(charts_.get());

    // A grid row opens its chart; the chart command follows the main grid's selection.
    connect(tables_.get(), &TableWorkspace::chartRequested, charts_.get(),
            [this](const std::string& code, const std::string& description) {
                charts_->OpenChart(code, description);
            });
    // The chart command is enabled or disabled as the main grid's selection changes.
    connect(tables_.get(), &TableWorkspace::selectionChanged, charts_.get(),
            &ChartWorkspace::SetChartCommandEnabled);

    AlertWorkspace::Setup alerts;
    alerts.quotes = &quotes.Sinks();
    alerts.send = [this](std::string_view line) { session_->SendLine(line); };
    alerts.current_instrument = [this](std::string& code, std::string& description) {
        return tables_->CurrentInstrument(code, description);
    };
    alerts.last_quote = [this](std::string_view code) {
        return main_handler_->Quotes().Last().Find(code);
    };
    alerts.log = [this](const std::string& kind, const std::string& text) {
        log_.LogEvent(kind, text);
    };
    alerts.style = {quotes.Formatter().DecimalSeparator(), quotes.Formatter().ThousandsSeparator()};
    alerts.mail_domain = ini_.ReadString("Main", "AlertMailDomain", "alert.velquote.invalid");
    alerts_ = std::make_unique<AlertWorkspace>(*this, std::move(alerts));
    AddWorkspace(alerts_.get());

    SearchWorkspace::Setup search;
    search.tables = tables_.get();
    search.port = table_port_.get();
    search.log = [this](const std::string& kind, const std::string& text) {
        log_.LogEvent(kind, text);
    };
    // web_ is built later in this method by BuildWebWorkspaces, so the callback looks it up at
    // each call and gives null before that.
    search.web = [this]() -> WebContext* { return web_ ? &web_->Context() : nullptr; };
    search.current_instrument = [this](std::string& code, std::string& isin) {
        std::string description;
        TableController* table = tables_ ? tables_->Tables() : nullptr;
        if (!table || !tables_->CurrentInstrument(code, description))
            return false;
        const CodeRows* rows = table->Rows().FindCode(code);
        // When the code has no rows the ISIN is empty, but the call still succeeds.
        isin = rows ? std::string(rows->state.Isin) : std::string();
        return true;
    };
    search_ = std::make_unique<SearchWorkspace>(*this, std::move(search));
    AddWorkspace(search_.get());

    PortfolioWorkspace::Setup portfolio;
    portfolio.quotes = &quotes.Sinks();
    portfolio.send = [this](const std::string& line) {
        if (!session_->StartupDone())
            return false;
        session_->SendLine(line);
        return true;
    };
    // Read at each call, so a later change of the login domain is seen.
    portfolio.domain = [this] { return login_domain_; };
    portfolio.current_instrument = [this](std::string& code, std::string& description) {
        return tables_->CurrentInstrument(code, description);
    };
    portfolio.last_quote = [this](std::string_view code) {
        return main_handler_->Quotes().Last().Find(code);
    };
    portfolio.set_alert = [this](const std::string& code, const std::string& description,
                                 double last) { alerts_->NuovoAlert(code, "", last, description); };
    portfolio.log = [this](const std::string& kind, const std::string& text) {
        log_.LogEvent(kind, text);
    };
    portfolio.style = {quotes.Formatter().DecimalSeparator(), quotes.Formatter().ThousandsSeparator()};
    portfolio_ = std::make_unique<PortfolioWorkspace>(*this, std::move(portfolio));
    AddWorkspace(portfolio_.get());

    ScenarioWorkspace::Setup scenarios;
    scenarios.prog_dir = options_.folders.prog_dir;
    scenarios.work_dir = options_.folders.work_dir;
    scenarios.load_scenario = options_.command_line.scenario_to_load;
    scenarios.log = [this](const std::string& kind, const std::string& text) {
        log_.LogEvent(kind, text);
    };
    scenarios.detached_tables = [this] {
        std::vector<std::string> names;
        for (TFormPush* form : tables_->PushForms())
            names.push_back(form->TableName());
        return names;
    };
    scenarios.return_table_tab = [this](const std::string& name) { return tables_->ReturnTableTab(name); };
    // The session's _WebDataServerAddress wins only when data comes from the web, debug mode is
    // off and the parameter is non-empty. Otherwise the server address from the settings is used.
    scenarios.web_data_server = [this] {
        const auto param = session_->Params().Value("_WebDataServerAddress");
        return settings_.load_data_from_web && !settings_.debug_mode && param && !param->empty()
                   ? *param : settings_.web_data_server_address;
    };
    // Service mode is on when the setting asks for it or the session parameter is exactly "1".
    scenarios.service_mode = [this] {
        const auto param = session_->Params().Value("_LoadDataFromWeb");
        return settings_.load_data_from_web || (param && *param == "1");
    };
    scenarios.issuers_loaded = [this] { return tables_->DynaLists().Has("EMITTENTI_SD"); };
    scenarios.table_renamed = [this](const std::string& old_name, const std::string& name) {
        tables_->TableRenamed(old_name, name);
    };
    scenarios.table_deleted = [this](const std::string& name) { tables_->TableDeleted(name); };
    scenarios.show_table = [this](const std::string& name) { tables_->ShowTable(name); };
    scenarios.save_current_table = [this] { tables_->SaveShownTables(); };
    scenarios.dispatcher = &dispatcher_;
    scenarios.send_tagged = [this](const std::string& line) { session_->SendLine(line, false); };
    // The server callback is copied into the closure. The URL template is chosen by the same rule
    // as the server, with the session's _VlqUserDataUrl in place of the address, and macros are
    // expanded with secrets included.
    scenarios.web_data_url = [this, server = scenarios.web_data_server](std::string_view command,
                                                                        std::string_view params) {
        const auto param = session_->Params().Value("_VlqUserDataUrl");
        const std::string url_template =
            settings_.load_data_from_web && !settings_.debug_mode && param && !param->empty()
                ? *param : settings_.vlq_user_data_url;
        return WebDataUrl(url_template, server(), command, params,
                          [this](std::string_view text) { return ExpandMacros(text, Macros()); });
    };
    scenarios_ = std::make_unique<ScenarioWorkspace>(*this, std::move(scenarios));
    scenarios_->AdoptKind(std::make_unique<ChartWindowKind>(
        charts_->Windows(), [this](const std::string& code, const std::string& description) {
            return charts_->OpenChart(code, description);
        }));
    BuildWebWorkspaces(); // adopts the "Book" and "WebForm" kinds, written before "PushForm"
    scenarios_->AdoptKind(std::make_unique<PushFormKind>(*tables_));
    BuildBanner();
    // First, so that "default" is saved at close before the others close their windows.
    workspaces_.insert(workspaces_.begin(), scenarios_.get());
}

// The central tab strip with its pages, and the menus subsystems fill.
void TFormVelquote::BuildFrame() {
    // The pages take all spare height; the tab bar sits under them.
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tab_strip_ = new TabStrip(central);
    layout->addWidget(tab_strip_->Pages(), 1);
    layout->addWidget(tab_strip_->Bar());
    setCentralWidget(central);
    menus_[static_cast<std::size_t>(MenuSlot::Tabella)] =
        menuBar()->addMenu(QStringLiteral("&Tabella"));
    menus_[static_cast<std::size_t>(MenuSlot::Tabella)]->setObjectName(
        QStringLiteral("MenuTabella"));
    menus_[static_cast<std::size_t>(MenuSlot::Grafici)] =
        menuBar()->addMenu(QStringLiteral("&Grafici e quotazioni"));
    RegisterCommand(Command::MenuGrafici,
                    menus_[static_cast<std::size_t>(MenuSlot::Grafici)]->menuAction());

    // The alert tab is always first; its list comes with the alerts.
    TTab alert;
    alert.Kind = TTabKind::ttAlert;
    alert.Name = "Alert";
    tab_strip_->Add(alert);
}

// BuildMenus and BuildFrame set the File, Tabella and Grafici slots.
QMenu* TFormVelquote::Menu(MenuSlot slot) {
    return menus_[static_cast<std::size_t>(slot)];
}

std::string TFormVelquote::UserDir() const {
    // With no user yet there is no user folder, and the result is empty.
    if (user_id_.empty())
        return {};
    return options_.folders.UserDir(user_id_, settings_.settings_in_private_folder);
}

void TFormVelquote::RegisterCommand(Command command, QAction* action) {
    // A second registration of the same command replaces the first action.
    commands_[static_cast<std::size_t>(command)] = action;
}

QAction* TFormVelquote::CommandAction(Command command) const {
    return commands_[static_cast<std::size_t>(command)];
}

void TFormVelquote::AddCodeSource(CodeInterest interest, CodeSource source) {
    (interest == CodeInterest::Visible   ? visible_sources_
     : interest == CodeInterest::Watched ? watched_sources_
                                         : depth_sources_)
        .push_back(std::move(source));
}

void TFormVelquote::ResetActiveSet(bool now) {
    // After the forced reset the set is sent at once only when asked to and online; otherwise the
    // next upkeep sends it.
    active_set_->ForceReset();
    if (now && session_->State() == SessionState::Online)
        active_set_->AggiornaActiveSet(true);
}

void TFormVelquote::ShowDocumentTitle(const std::string& name) {
    // In kiosk mode the caption keeps the user id set by SessionParamsApplied.
    if (name.empty() || session_->Switches().kiosk)
        return; // the caption keeps what it had
    setWindowTitle(FromCp(name) + QStringLiteral(" - ") + U(app_title_));
}

void TFormVelquote::AbilitaPulsantiGiusti(bool banner_instrument) {
    if (!session_)
        return; // the window is being taken down
    // A call made while the commands are already being updated is logged and dropped, not nested.
    if (enabling_commands_) {
        log_.LogEvent("WARNING", "Multiple Asynch call of AbilitaPulsantiGiusti() !");
        return;
    }
    enabling_commands_ = true;
    // Kept so that StateChanged and LockStateChanged recompute with the banner's last answer.
    banner_instrument_ = banner_instrument;
    CommandFacts f;
    f.locked = supervisor_.Locked();
    f.win_session_credentials = settings_.use_win_session_credentials;
    f.online = session_->State() == SessionState::Online;
    f.banner_instrument = banner_instrument;
    f.detach_push = session_->Switches().detach_push;
    f.pull = session_->Switches().pull;
    // _Detach counts when it parses as a nonzero number. When it is missing or not a number, the
    // default fact stands.
    if (const auto detach = session_->Params().Value("_Detach")) {
        const auto number = ParseDouble(*detach);
        f.detach_web = number && *number != 0;
    }
    // Tab kinds other than push, web and alert count as information. With no current tab the
    // default is kept.
    if (const TTab* tab = tab_strip_ ? tab_strip_->CurrentTab() : nullptr) {
        f.tab = tab->Kind == TTabKind::ttPush    ? TabContext::Push
                : tab->Kind == TTabKind::ttWeb   ? TabContext::Web
                : tab->Kind == TTabKind::ttAlert ? TabContext::Alert
                                                 : TabContext::Information;
    }
    // Every workspace adds its own facts before the states are computed.
    for (const Workspace* workspace : workspaces_)
        workspace->CollectCommandFacts(f);
    const CommandStates states = ::velq::AbilitaPulsantiGiusti(f);
    for (std::size_t i = 0; i < commands_.size(); ++i) {
        QAction* action = commands_[i];
        const CommandState& state = states[static_cast<Command>(i)];
        if (!action)
            continue;
        // Only states that carry a value are applied; the others leave the action as it is.
        // Commands with no registered action are skipped.
        if (state.visible)
            action->setVisible(*state.visible);
        if (state.enabled)
            action->setEnabled(*state.enabled);
    }
    enabling_commands_ = false;
}

MacroContext TFormVelquote::Macros() const {
    // Built fresh at each call, so $(ENCRYPTEDUSER) follows the current date. The QZS id falls
    // back to the settings' initial id while the session has none.
    MacroContext m;
    m.prog_dir = options_.folders.prog_dir;
    m.work_dir = options_.folders.work_dir;
    m.user_dir = options_.folders.UserDir(user_id_, settings_.settings_in_private_folder);
    m.user_id = user_id_;
    m.domain = login_domain_;
    m.digest = session_->CurrentDigest();
    m.private_profile = session_->PrivateProfile();
    m.qzs_id = session_->QzsId().empty() ? settings_.InitialQzsId() : session_->QzsId();
    m.today_ddmmyyyy = QDate::currentDate().toString(QStringLiteral("ddMMyyyy")).toStdString();
    m.user_token_constant = settings_.user_token_constant;
    // Without the banner the ticker keeps TickerOptions' defaults.
    if (banner_) {
        const TickerSettings& t = banner_->Settings();
        m.ticker = {t.theme, t.full_name, t.time ? 1 : 0, t.row1, t.row2, t.logo ? 1 : 0};
    }
    return m;
}

// ---- start -------------------------------------------------------------------------

void TFormVelquote::Start() {
    splash_ = new SplashWindow();
    splash_->SetTitle(U(app_title_));
    splash_->show();
    splash_->SetServerLine(QStringLiteral("Avvio del software"));
    // Stored credentials are read only when no account was forced and remembering is on. The read
    // is asynchronous, and start continues in its callback.
    if (user_id_.empty() && remember_password_) {
        credentials_->Read(instance_suffix_, [this](std::optional<Credentials> c) {
            if (c) {
                user_id_ = c->user_id;
                password_ = c->password;
            } else {
                // The oldest place: section Main of the settings file.
                user_id_ = ini_.ReadString("Main", "UId" + instance_suffix_);
                password_ = ini_.ReadString("Main", "Pw" + instance_suffix_);
            }
            ContinueStart();
        });
        return;
    }
    ContinueStart();
}

void TFormVelquote::ContinueStart() {
    const bool ctrl = QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
    // Holding Ctrl at start opens the login dialog even when a user is known.
    if (user_id_.empty() || ctrl) {
        ShowLoginDialog(true);
        return;
    }
    Connect();
}

void TFormVelquote::Connect() {
    std::string why;
    const std::string user_dir =
        options_.folders.UserDir(user_id_, settings_.settings_in_private_folder);
    // When the folders cannot be made, the failure is logged and the connection goes ahead without
    // the profile lock or the tables' preparation.
    if (EnsureUserFolders(user_dir, why)) {
        TakeProfileLock(user_dir);
        tables_->PrepareTables(user_dir);
    }
    else
        log_.LogEvent("ERR", "user folders: " + why);
    SessionConfig c;
    c.user_id = user_id_;
    c.password = password_;
    c.login_domain = login_domain_;
    c.session_id_tag = settings_.SessionIdTag();
    // A connection setting of zero or below means Direct.
    c.mode = settings_.connection > 0 ? static_cast<ConnectionMode>(settings_.connection)
                                      : ConnectionMode::Direct;
    c.client_version_tag = options_.client_version_tag;
    c.digest_key_constant = settings_.digest_key_constant;
    session_->SetConfig(c);
    if (splash_ != nullptr)
        splash_->SetServerLine(QStringLiteral("Connessione in corso..."));
    session_->StartAutoConnect();
}

// Two copies saving the same tables and settings would each overwrite what the other saved:
// the first copy to open a user's folder writes it, a later one only reads.
void TFormVelquote::TakeProfileLock(const std::string& user_dir) {
    // Taken once per process: a later call, even for another user folder, keeps the first lock.
    if (profile_lock_)
        return;
    profile_lock_ = std::make_unique<QLockFile>(QString::fromStdString(user_dir + "/.velqapp.lock"));
    profile_lock_->setStaleLockTime(0); // a lock whose process is gone is taken over
    // A lock held by another copy leaves profile_shared_ set, and SavesAllowed then refuses every
    // save.
    profile_shared_ = !profile_lock_->tryLock(0);
    if (!profile_shared_)
        return;
    log_.LogEvent("WARNING", "user folder in use by another copy: nothing will be saved");
    StatusMessage("Profilo utente in uso da un'altra copia del programma: le modifiche non "
                  "verranno salvate.",
                  false);
}

bool TFormVelquote::SavesAllowed() const {
    return !user_id_.empty() && !supervisor_.Locked() && !profile_shared_;
}

void TFormVelquote::ShowLoginDialog(bool at_start) {
    // Only one login dialog at a time.
    if (login_dialog_)
        return;
    auto* dialog = new LoginDialog(U(login_domain_), U(user_id_), U(password_), remember_password_,
                                   splash_ && at_start ? nullptr : this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    login_dialog_ = dialog;
    connect(dialog, &QDialog::finished, this, [this, dialog, at_start](int result) {
        if (result == QDialog::Accepted) {
            remember_password_ = dialog->Remember();
            const std::string user = dialog->UserId().toStdString();
            const std::string pass = dialog->Password().toStdString();
            // Credentials are written only for a non-empty user with remembering on. The write's
            // outcome is not awaited.
            if (!user.empty() && remember_password_)
                credentials_->Write(instance_suffix_, Credentials{user, pass});
            if (at_start) {
                user_id_ = user;
                password_ = pass;
            } else if (!EqualsNoCase(user, user_id_) || pass != password_) {
                user_id_ = user;
                password_ = pass;
                session_->ChangeCredentials(user, pass);
                return;
            }
        }
        // At start a cancelled dialog with no user ends the program. Otherwise Connect runs, with
        // the old credentials if the dialog was cancelled.
        if (at_start) {
            if (user_id_.empty()) {
                QApplication::quit(); // no user: end silently
                return;
            }
            Connect();
        } else if (session_->State() == SessionState::Idle &&
                   !session_->ConnectTimer().IsActive()) {
            session_->ResumeAfterLogin();
        }
    });
    dialog->open();
}

void TFormVelquote::ShowPreferences() {
    auto* dialog = new PreferencesDialog(prefs_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    AlertPreferencesPage* alert_page = alerts_->MakePreferencesPage(dialog);
    dialog->AddPage(alert_page);
    // The alert page's values are applied before the general ones.
    connect(dialog, &QDialog::accepted, this, [this, dialog, alert_page] {
        alerts_->ApplyPreferences(alert_page->Values());
        ApplyPreferences(dialog->Values());
    });
    dialog->open();
}

// Every switch of "Preferenze" takes effect at once; the tab strip's is kept in velqapp.ini.
void TFormVelquote::ApplyPreferences(const GeneralPreferences& next) {
    // The banner is touched only when hide_banner changes, and BottomTabs is written only when it
    // changes. prefs_ is replaced last because both checks compare against the old values.
    statusBar()->setVisible(next.status_bar);
    tab_strip_->Bar()->setVisible(next.bottom_tabs);
    snapper_->SetEnabled(next.snap_windows);
    if (banner_ && next.hide_banner != prefs_.hide_banner) {
        banner_->SetHideBanner(next.hide_banner);
        banner_->MostraBanner();
    }
    if (next.bottom_tabs != prefs_.bottom_tabs)
        WriteMainBool("BottomTabs", next.bottom_tabs);
    prefs_ = next;
}

void TFormVelquote::WriteMainBool(const char* key, bool value) {
    // Re-read first so that keys written by other parts of the program are kept.
    std::string error;
    IniFile::Load(options_.folders.settings_file, ini_, &error);
    ini_.WriteBool("Main", key, value);
    // A failed save is only logged; ini_ keeps the new value.
    if (!ini_.Save(options_.folders.settings_file, &error))
        log_.LogEvent("ERR", "settings not saved: " + error);
}

void TFormVelquote::CloseSplash() {
    // The splash is deleted later; the main window is shown at each call.
    if (splash_ != nullptr) {
        splash_->deleteLater();
        splash_ = nullptr;
    }
    show();
}

void TFormVelquote::FatalStartupError(const QString& caption, const QString& text) {
    CloseSplash();
    // The session stops before the box opens, and the program quits when the box is closed in any
    // way.
    session_->Shutdown();
    auto* box = new QMessageBox(QMessageBox::Critical, caption, text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    skip_exit_confirmation_ = true;
    connect(box, &QMessageBox::finished, this, [] { QApplication::quit(); });
    box->open();
}

// ---- session host ---------------------------------------------------------------------

void TFormVelquote::StatusMessage(const std::string& text, bool splash) {
    // Shown with one leading space; the label is set only when the text differs.
    const QString line = QStringLiteral(" ") + U(text);
    if (panel_message_->text() != line)
        panel_message_->setText(line);
    if (splash && splash_ != nullptr)
        splash_->SetServerLine(U(text));
}

void TFormVelquote::SplashText(const std::string& text) {
    if (splash_ != nullptr)
        splash_->SetServerLine(U(text));
}

void TFormVelquote::StateChanged(SessionState state) {
    // The second panel is updated after the state text, since outside an unlock it copies that
    // text.
    const QString text =
        state == SessionState::Online ? QStringLiteral("In linea") : QStringLiteral("Disconnesso");
    if (panel_state_->text() != text)
        panel_state_->setText(text);
    UpdateSecondPanel();
    if (state == SessionState::Online)
        emit sessionOnline();
    else
        active_set_->Reset(); // the service forgets the set with the connection
    for (Workspace* workspace : workspaces_)
        workspace->SessionStateChanged(state == SessionState::Online);
    AbilitaPulsantiGiusti(banner_instrument_); // the commands follow the session
}

void TFormVelquote::ShowException(const std::string& text) {
    StatusMessage("(Exception) " + text, false);
}

void TFormVelquote::LoginRejected() {
    // Reopens the login dialog after start; it does nothing while one is open.
    ShowLoginDialog(false);
}

void TFormVelquote::SaveUserState() {
    WriteMainBool("RememberPassword", remember_password_);
}

void TFormVelquote::SessionParamsApplied() {
    app_title_ = session_->Switches().app_name;
    QString caption = U(app_title_);
    if (session_->Switches().kiosk)
        caption += QStringLiteral(" - ") + U(user_id_);
    setWindowTitle(caption);
    if (splash_ != nullptr)
        splash_->SetTitle(U(app_title_));
    // The scenarios learn the user folder before the tables take their object store.
    scenarios_->UserFoldersKnown(UserDir());
    tables_->UseObjectStore(scenarios_->Store());
}

// Files and lists refreshed at each login, before the start-up marker: the depth page,
// abi.txt, the issuer list while it is not loaded, the NDG list.
std::vector<std::string> TFormVelquote::FileRefreshRequests() {
    return scenarios_->FileRefreshRequests();
}

// Phases, market groups, typical uses and column definitions, once per process; only the
// column definitions are fatal.
void TFormVelquote::RunStartupLookups(std::function<void(bool)> done) {
    // Read before Run, so the catalogue goes to the tables only after the first successful load of
    // the process.
    const bool first = !lookups_->Loaded();
    lookups_->Run([this, first, done = std::move(done)](bool ok, const std::string& error) {
        if (!ok) {
            // A failure shows the fatal box, which ends the program, and reports false to the
            // caller.
            FatalStartupError(QStringLiteral("Errore fatale\r\n") + FromCp(error),
                              QStringLiteral("Impossibile caricare definizione tabelle. "
                                             "L'esecuzione non può proseguire."));
            done(false);
            return;
        }
        if (first)
            tables_->CatalogueLoaded(lookups_->ColumnDefinitions(), lookups_->TypicalUses());
        done(true);
    });
}

void TFormVelquote::ArchiveDepthReceived() {
    // The splash closes 200 ms later. The timer is bound to this window, so it does nothing if the
    // window is gone.
    QTimer::singleShot(200, this, [this] { CloseSplash(); });
}

void TFormVelquote::ServerInfoChanged(const std::string& info) {
    // The server details appear as the status bar's tooltip.
    statusBar()->setToolTip(U(info));
}

void TFormVelquote::ExchangeListChanged(const std::vector<std::string>& list) {
    search_->ExchangeListChanged(list);
}

void TFormVelquote::MarqueeChanged(const std::string& text) {
    marquee_->SetText(U(text));
}

// The banner across the top of the table area: the web ticker or the banner page.
void TFormVelquote::BuildBanner() {
    // web_ is dereferenced at once, so the banner can only be built after BuildWebWorkspaces.
    BannerWorkspace::Setup b;
    b.web = &web_->Context();
    // Chart, saved charts, detail and alert requests from the banner are routed to the chart, web
    // and alert workspaces.
    b.open_chart = [this](const std::string& code, const std::string& description) {
        charts_->OpenChart(code, description);
    };
    b.saved_charts = [this](QMenu& menu, const std::string& code, const std::string& description) {
        charts_->FillSavedCharts(menu, code, description);
    };
    b.open_detail = [this](const std::string& code, const std::string& description) {
        web_->ApriSchedaDettaglio(code, description);
    };
    b.set_alert = [this](const std::string& code, const std::string& description) {
        const LastQuote* last = main_handler_->Quotes().Last().Find(code);
        // With no quote for the code, the alert starts from 0.
        alerts_->NuovoAlert(code, "", last ? last->last : 0, description);
    };
    b.commands_for_banner = [this](bool instrument) { AbilitaPulsantiGiusti(instrument); };
    banner_ = std::make_unique<BannerWorkspace>(*this, std::move(b));
    if (auto* layout = qobject_cast<QVBoxLayout*>(centralWidget()->layout()))
        layout->insertWidget(0, banner_->Panel());
    AddWorkspace(banner_.get());
}

// The strip at the right of the menu band; its switch is kept in velqapp.ini at every change.
void TFormVelquote::BuildMarqueeStrip() {
    marquee_ = new MarqueeStrip(menuBar());
    menuBar()->setCornerWidget(marquee_, Qt::TopRightCorner);
    // Only the value 1 turns the strip on; each toggle is written at once.
    marquee_->SetEnabled(settings_.marquee_enabled == 1);
    connect(marquee_, &MarqueeStrip::enabledToggled, this, [this](bool enabled) {
        settings_.marquee_enabled = enabled ? 1 : 0;
        WriteMainBool("MarqueeEnabled", enabled);
    });
}

void TFormVelquote::ShowServerMessage(const std::string& text) {
    // Each message gets its own non-modal box, which deletes itself when closed.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Attenzione"), U(text),
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

// ---- the session's subscriptions and lines ---------------------------------------------

void TFormVelquote::SessionBack() {
    active_set_->Reset();
}

// The issuer list names the issuers of the quote records' issuer column.
void TFormVelquote::IssuerListCompleted(const std::string& name) {
    // Only the list named EMITTENTI_SD, in any case, is used.
    if (!EqualsNoCase(name, "EMITTENTI_SD"))
        return;
    const std::vector<std::string>* entries = tables_->DynaLists().Entries(name);
    CodeNameList& issuers = main_handler_->Quotes().MutableContext().emittenti;
    // The issuer list is cleared first, so issuers missing from the new list disappear.
    issuers.Clear();
    for (const std::string& entry : *entries) {
        // Entries are split at the first '=': "X1=Issuer One" gives code X1, and "a=b=c" gives
        // code a with name "b=c". An entry without '=' is both code and name.
        const auto eq = entry.find('=');
        if (eq == std::string::npos)
            issuers.Set(entry, entry);
        else
            issuers.Set(std::string_view(entry).substr(0, eq),
                        std::string_view(entry).substr(eq + 1));
    }
}

// Start-up marker, the profile's steps: the supervisor lock of a restricted account.
void TFormVelquote::StartupProfile() {
    const bool was_restricted = supervisor_.Restricted();
    supervisor_.SetRestricted(session_->Switches().restricted);
    supervisor_action_->setVisible(supervisor_.Restricted());
    if (supervisor_.Restricted()) {
        // Idle time is counted from this moment, so the first relock comes a minute after start-up
        // at the earliest.
        supervisor_.NoteInput(static_cast<std::uint32_t>(input_clock_.elapsed()));
        timer_1sec_->start();
    } else {
        timer_1sec_->stop();
    }
    // Turning restriction on locks, so the change is announced whenever the account is restricted
    // or restriction was just turned off.
    if (was_restricted != supervisor_.Restricted() || supervisor_.Restricted())
        LockStateChanged();
}

// Start-up marker, after the lookups: the start scenario (once per run and user), then the
// whole active set again, with push.
void TFormVelquote::StartupFinished() {
    // The start scenario loads first, then the whole active set is sent with push, in the pull
    // mode the session asks for.
    scenarios_->CaricaScenarioIniziale();
    active_set_->SetPullMode(session_->Switches().pull);
    active_set_->AggiornaActiveSet(true, true);
}

bool TFormVelquote::ActiveSetEmpty() {
    return active_set_->State().active_set.empty();
}

// The keep-alive's re-send after a silence: the whole set, without push ("YS", "XS" in pull).
void TFormVelquote::ResendActiveSet() {
    active_set_->AggiornaActiveSet(true, false);
}

// The 2 s upkeep: the difference with push; every 300 s the whole set without push.
void TFormVelquote::SubscriptionUpkeep(bool full) {
    // The pull mode is read again at each upkeep, so a change of the session's switch takes
    // effect.
    active_set_->SetPullMode(session_->Switches().pull);
    active_set_->AggiornaActiveSet(full, !full);
}

void TFormVelquote::SendPendingAlertMail() {
    alerts_->SendPendingMail();
}

bool TFormVelquote::HandleServerLine(ServerLineKind kind, std::string_view line) {
    // Handled here; every other kind goes to the workspaces, and the first one that claims the
    // line ends the search. Unclaimed lines return false.
    if (kind == ServerLineKind::ResendActiveSet) {
        active_set_->AggiornaActiveSet(true, false);
        return true;
    }
    for (Workspace* workspace : workspaces_)
        if (workspace->HandleServerLine(kind, line))
            return true;
    return false;
}

TFormGrafico* TFormVelquote::OpenChartOfRow(int row) {
    std::string code, description;
    // Null when the row has no instrument.
    if (!tables_->RowInstrument(row, code, description))
        return nullptr;
    return charts_->OpenChart(code, description);
}

// ---- close and restart ----------------------------------------------------------------

void TFormVelquote::RequestRestart() {
    // The restart flag also lets closeEvent pass a locked terminal.
    restart_requested_ = true;
    skip_exit_confirmation_ = true;
    close();
}

// ---- the supervisor lock ----------------------------------------------------------------

void TFormVelquote::ToggleSupervisorLock() {
    // Does nothing on unrestricted accounts. When unlocked, the user state is saved and the
    // terminal locks at once.
    if (!supervisor_.Restricted())
        return;
    if (supervisor_.Unlocked()) {
        SaveUserState();
        supervisor_.Lock();
        LockStateChanged();
        return;
    }
    auto* dialog = new QInputDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("SupervisorPasswordDialog"));
    dialog->setWindowTitle(QStringLiteral("Supervisore"));
    dialog->setLabelText(QStringLiteral("Password del supervisore:"));
    dialog->setTextEchoMode(QLineEdit::Password);
    // textValueSelected fires only when the dialog is accepted; a cancel leaves the lock as it
    // was.
    connect(dialog, &QInputDialog::textValueSelected, this,
            [this](const QString& text) { UnlockSupervisor(text); });
    dialog->open();
}

bool TFormVelquote::UnlockSupervisor(const QString& password) {
    const std::string typed = password.toStdString();
    // The same clock as the event filter, so the unlock also counts as input.
    const auto now = static_cast<std::uint32_t>(input_clock_.elapsed());
    switch (supervisor_.Unlock(typed, settings_.supervisor_password, now)) {
    case SupervisorLock::UnlockResult::Unlocked:
        log_.LogEvent("INFO", "supervisor unlocked the terminal");
        LockStateChanged();
        return true;
    case SupervisorLock::UnlockResult::WrongPassword:
        log_.LogEvent("WARNING", "supervisor password refused");
        StatusMessage("Password del supervisore errata.", false);
        return false;
    case SupervisorLock::UnlockResult::NotConfigured:
        log_.LogEvent("ERR", "no supervisor password in the settings (SupervisorPassword)");
        StatusMessage("Password del supervisore non configurata: impossibile sbloccare.", false);
        return false;
    }
    // Reached only with a value outside the three results.
    return false;
}

void TFormVelquote::OnSupervisorTick() {
    switch (supervisor_.OnTick(static_cast<std::uint32_t>(input_clock_.elapsed()))) {
    case SupervisorLock::Tick::Nothing:
        return;
    case SupervisorLock::Tick::Relocked:
        // A relock saves the user state first, as a manual lock does.
        SaveUserState();
        LockStateChanged();
        return;
    case SupervisorLock::Tick::ReloadStartWorkspace:
        // Every workspace gets the reload request.
        for (Workspace* workspace : workspaces_)
            workspace->ReloadStartWorkspace();
        return;
    }
}

// After each change of the lock: saving, the alert tab, the panels and the commands follow.
void TFormVelquote::LockStateChanged() {
    const bool locked = supervisor_.Locked();
    for (Workspace* workspace : workspaces_)
        workspace->LockChanged(locked);
    // "*" finds any alert tab. It is removed while locked, and added back only when this method
    // removed it and none is present.
    const int alert = tab_strip_->Find("*", TTabKind::ttAlert);
    if (locked && alert >= 0) {
        tab_strip_->Remove(alert);
        alert_tab_removed_ = true;
    } else if (!locked && alert_tab_removed_ && alert < 0) {
        TTab tab;
        tab.Kind = TTabKind::ttAlert;
        tab.Name = "Alert";
        tab_strip_->Add(tab);
        alert_tab_removed_ = false;
    }
    UpdateSecondPanel();
    AbilitaPulsantiGiusti(banner_instrument_);
    update();
}

void TFormVelquote::UpdateSecondPanel() {
    // Shows "UNLOCKED" while a supervisor has unlocked the terminal; otherwise it copies the state
    // panel.
    const QString text = supervisor_.Unlocked() ? QStringLiteral("UNLOCKED") : panel_state_->text();
    if (panel_second_->text() != text)
        panel_second_->setText(text);
}

bool TFormVelquote::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
        // Input is only noted, never consumed; the event always goes on to the base filter.
        supervisor_.NoteInput(static_cast<std::uint32_t>(input_clock_.elapsed()));
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFormVelquote::closeEvent(QCloseEvent* event) {
    // A locked terminal refuses to close unless a restart was requested.
    if (supervisor_.Locked() && !restart_requested_) {
        event->ignore(); // a locked terminal stays open until a supervisor unlocks it
        StatusMessage("Terminale bloccato: solo il supervisore può chiudere il programma.", false);
        return;
    }
    const bool online = session_->State() == SessionState::Online;
    // The question is asked only online, outside kiosk mode, with the setting on and no skip.
    // After a Yes, close_confirmed_ lets the second close pass.
    if (!skip_exit_confirmation_ && settings_.exit_confirmation && !close_confirmed_ && online &&
        !session_->Switches().kiosk) {
        event->ignore();
        auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Confermare"),
                                    QStringLiteral("Disconnettere l'utente %1 dal servizio %2 ?")
                                        .arg(U(user_id_), U(app_title_)),
                                    QMessageBox::Yes | QMessageBox::No, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
        connect(box, &QMessageBox::finished, this, [this](int result) {
            if (result == QMessageBox::Yes) {
                close_confirmed_ = true;
                close();
            }
        });
        box->open();
        return;
    }
    // Workspaces close in workspaces_ order, so the scenarios close first. Then the session stops
    // and RememberPassword is saved.
    for (Workspace* workspace : workspaces_)
        workspace->CloseForExit();
    session_->Shutdown();
    WriteMainBool("RememberPassword", remember_password_);
    if (splash_ != nullptr)
        splash_->hide();
    event->accept();
}

} // namespace velq
