#include "scenarios/ui/scenario_workspace.h"

#include "base/ascii.h"
#include "base/atomic_file.h"
#include "base/numbers.h"
#include "frame/ui/tab_strip.h"
#include "qtext/cp1252_qstring.h"
#include "scenarios/local_object_store.h"
#include "scenarios/service_object_store.h"
#include "scenarios/scenario_files.h"
#include "scenarios/scenario_rules.h"
#include "scenarios/ui/save_scenario_dialog.h"
#include "scenarios/ui/window_geometry.h"
#include "service/file_refresh.h"
#include "service/service_session.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <ctime>
#include <system_error>

namespace velq {
namespace fs = std::filesystem;

ScenarioWorkspace::ScenarioWorkspace(MainWindowPort& main, Setup setup)
    : main_(main), setup_(std::move(setup)), main_kind_(main),
      banner_kind_(DefaultBannerElement()), monitor_kind_(DefaultMonitorElement()),
      work_files_(setup_.work_dir) {
    kinds_.Register(&main_kind_);
    kinds_.Register(&banner_kind_);
    kinds_.Register(&monitor_kind_);

    QMenu* file = main_.Menu(MenuSlot::File);
    QAction* first = file->actions().isEmpty() ? nullptr : file->actions().first();
    save_action_ = new QAction(QStringLiteral("Salva Scenario"), this);
    save_action_->setObjectName(QStringLiteral("ActionSalvaScenario"));
    save_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    save_action_->setStatusTip(QStringLiteral("Memorizza la disposizione corrente delle finestre"));
    connect(save_action_, &QAction::triggered, this, [this] { ShowSaveDialog(); });
    open_menu_ = new QMenu(QStringLiteral("Apri &Scenario"), file);
    open_menu_->setObjectName(QStringLiteral("MenuApriScenario"));
    connect(open_menu_, &QMenu::aboutToShow, this, [this] { RebuildOpenMenu(); });
    file->insertAction(first, save_action_);
    file->insertMenu(first, open_menu_);
    file->insertSeparator(first);
}

ScenarioWorkspace::~ScenarioWorkspace() {
    for (const auto& kind : adopted_)
        kinds_.Unregister(kind.get());
}

void ScenarioWorkspace::AdoptKind(std::unique_ptr<WindowKind> kind) {
    kinds_.Register(kind.get());
    adopted_.push_back(std::move(kind));
}

void ScenarioWorkspace::Log(const std::string& kind, const std::string& text) const {
    if (setup_.log)
        setup_.log(kind, text);
}

bool ScenarioWorkspace::MultiChart() const {
    const auto value = main_.Session().Params().Value("_MultiChart");
    const auto number = value ? ParseDouble(*value) : std::nullopt;
    return number && *number != 0;
}

void ScenarioWorkspace::UserFoldersKnown(const std::string& user_dir) {
    if (user_dir.empty() || (store_ && user_dir == user_dir_))
        return;
    user_dir_ = user_dir;
    if (setup_.service_mode && setup_.service_mode() && setup_.dispatcher != nullptr) {
        ServiceObjectStore::Link link;
        link.dispatcher = setup_.dispatcher;
        link.send = setup_.send_tagged;
        link.url = setup_.web_data_url;
        link.log = setup_.log;
        link.status = [this](const std::string& text) { main_.StatusMessage(text, false); };
        store_ = std::make_unique<ServiceObjectStore>(user_dir, setup_.prog_dir, std::move(link));
    } else {
        store_ = std::make_unique<LocalObjectStore>(user_dir, setup_.prog_dir);
    }
    main_.StatusMessage("Controllo scenari...", false);
    for (const std::string& m : store_->PreparaCartelleUtente(false)) {
        Log("ERR", m);
        main_.StatusMessage(m, false);
    }
}

std::vector<std::string> ScenarioWorkspace::FileRefreshRequests() const {
    FileRefreshInputs in;
    in.work_dir = setup_.work_dir;
    const std::string server = setup_.web_data_server ? setup_.web_data_server() : std::string();
    const auto depth = main_.Session().Params().Value("_UrlProfonditaGenerica");
    in.depth_page_url = depth && !depth->empty() ? *depth : server + "/Persist/book/profondita.html";
    in.abi_url = server + "/static/abi.txt";
    in.issuers_loaded = setup_.issuers_loaded && setup_.issuers_loaded();
    in.now = std::time(nullptr);
    return FileRefreshLines(in);
}

void ScenarioWorkspace::SessionStateChanged(bool online) {
    if (online && store_)
        store_->SessionOnline();
}

bool ScenarioWorkspace::HandleServerLine(ServerLineKind kind, std::string_view line) {
    if (kind != ServerLineKind::File)
        return false;
    if (const auto parsed = ParseFileLine(line))
        if (const auto ended = work_files_.Feed(*parsed); ended && !ended->ok)
            Log("GETFILE", ended->error);
    return true;
}

// ---- saving ------------------------------------------------------------------------------

void ScenarioWorkspace::ShowSaveDialog() {
    if (!store_) {
        ShowError(QStringLiteral("Lo scenario potrà essere salvato dopo l'accesso al servizio."));
        return;
    }
    QPointer<ScenarioWorkspace> self(this);
    store_->ListaScenari([self](std::vector<std::string> names) {
        if (!self)
            return;
        auto* dialog = new SaveScenarioDialog(names, self->main_.Window(),
                                              [self](const std::string& name) {
                                                  if (!self)
                                                      return;
                                                  self->SalvaScenario(name, [self, name](bool ok, const std::string& error) {
                                                      if (self && !ok)
                                                          self->ShowError(
                                                              QStringLiteral("Impossibile salvare lo scenario \"%1\".\n%2")
                                                                  .arg(FromCp(name), QString::fromStdString(error)));
                                                  });
                                              });
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
}

void ScenarioWorkspace::SalvaScenario(const std::string& name, Done done) {
    if (!store_) {
        done(false, "utente non ancora noto");
        return;
    }
    if (!main_.SavesAllowed()) {
        done(false, "salvataggio non consentito (terminale bloccato o profilo in uso)");
        return;
    }
    const auto path = store_->PercorsoScenarioLocale(name);
    if (!path) {
        done(false, "nome di scenario non valido");
        return;
    }
    QPointer<ScenarioWorkspace> self(this);
    kinds_.SaveAll([self, name, path = *path, done](ScenarioDoc doc) {
        if (!self)
            return;
        // Elements of kinds this build cannot show survive from the file being replaced.
        ScenarioDoc previous;
        std::string text, error;
        std::error_code ec;
        const auto unknown = self->kinds_.UnknownKinds();
        if (fs::exists(path, ec) && ReadWholeFile(path, text, &error))
            ParseScenarioXml(text, previous, &error, &unknown);
        doc = self->kinds_.KeepUnknown(std::move(doc), previous);
        fs::create_directories(path.parent_path(), ec);
        error.clear();
        if (!WriteFileAtomically(path, WriteScenarioXml(doc), &error,
                                 EqualsNoCase(name, "default"))) {
            self->Log("ERR", "scenario " + name + " non salvato: " + error);
            done(false, error);
            return;
        }
        if (!self->store_->PubblicaScenario(name)) {
            done(false, "scenario non memorizzato sul servizio");
            return;
        }
        done(true, {});
    });
}

void ScenarioWorkspace::CloseForExit() {
    if (!store_ || !main_.SavesAllowed())
        return; // no user known, a locked terminal or another copy's folder: nothing to save
    bool answered = false;
    SalvaScenario("default", [this, &answered](bool ok, const std::string& error) {
        answered = true;
        if (!ok) {
            main_.StatusMessage("Scenario default non salvato: " + error, false);
            Log("ERR", "scenario default non salvato: " + error);
        }
    });
    if (!answered)
        Log("ERR", "scenario default non salvato: una finestra non ha risposto in tempo");
}

// ---- loading -----------------------------------------------------------------------------

void ScenarioWorkspace::CaricaScenario(const fs::path& path, bool recreate_tabs, Done done) {
    ScenarioRead read = ReadScenarioFile(path);
    if (!read.ok) {
        const std::string message =
            "Il file " + path.string() + " non è un file di scenario valido";
        Log("ERR", message + " (" + read.error + ")");
        // The tabs are still made whole when the start scenario fails; with nothing read, the
        // tab shown stays.
        RestoreContext none;
        none.active_page.clear();
        AfterLoad(none, recreate_tabs, [done, message] {
            if (done)
                done(false, message);
        });
        return;
    }
    QWidget* w = main_.Window();
    if (w->isMinimized())
        w->showNormal();
    RestoreContext context;
    context.screens = AvailableScreens();
    const QRect g = w->geometry();
    context.main = {g.x(), g.y(), g.width(), g.height()};
    context.multi_chart = MultiChart();
    kinds_.Apply(read.doc, context);
    for (const std::string& m : context.messages)
        Log("WARNING", m);
    QPointer<ScenarioWorkspace> self(this);
    AfterLoad(context, recreate_tabs, [self, done] {
        if (done)
            done(true, {});
        if (self)
            emit self->scenarioLoaded(true);
    });
}

void ScenarioWorkspace::AfterLoad(const RestoreContext& context, bool recreate_tabs,
                                  std::function<void()> then) {
    QPointer<ScenarioWorkspace> self(this);
    const std::string remembered = context.active_page;
    auto select = [self, remembered, then] {
        if (self && !remembered.empty()) {
            std::vector<std::string> captions;
            for (const TTab& tab : self->main_.Strip().Tabs())
                captions.push_back(tab.Name);
            const int index = ChooseTab(captions, remembered);
            if (index >= 0)
                self->main_.Strip().Select(index);
        }
        then();
    };
    if (!recreate_tabs || !store_) {
        select();
        return;
    }
    store_->ListaTabelle([self, select](std::vector<std::string> tables) {
        if (self && self->setup_.return_table_tab) {
            std::vector<std::string> tabs;
            for (const TTab& tab : self->main_.Strip().Tabs())
                tabs.push_back(tab.Name);
            const std::vector<std::string> detached =
                self->setup_.detached_tables ? self->setup_.detached_tables()
                                             : std::vector<std::string>{};
            for (const std::string& name : MissingTableTabs(tables, tabs, detached))
                self->setup_.return_table_tab(name);
        }
        select();
    });
}

// A locked terminal left idle shows its start scenario again, as it is stored.
void ScenarioWorkspace::ReloadStartWorkspace() {
    start_loaded_for_.clear();
    CaricaScenarioIniziale();
}

void ScenarioWorkspace::CaricaScenarioIniziale(Done done) {
    if (!store_ || start_loaded_for_ == user_dir_)
        return; // once per run and user: a reconnect leaves the windows as they are
    start_loaded_for_ = user_dir_;
    QPointer<ScenarioWorkspace> self(this);
    auto factory = [self, done](bool ok, const std::string& error) {
        if (!self)
            return;
        if (ok) {
            if (done)
                done(true, {});
            return;
        }
        self->Log("WARNING", "scenario iniziale: " + error);
        self->CaricaScenario(fs::path(self->setup_.prog_dir) / "scenari" / "default.scx", true,
                             done);
    };
    if (!setup_.load_scenario.empty()) {
        CaricaScenario(setup_.load_scenario, true, factory);
        return;
    }
    store_->PercorsoScenario("default", [self, factory](std::optional<fs::path> path) {
        if (!self)
            return;
        if (!path) {
            factory(false, "scenario default non disponibile");
            return;
        }
        self->CaricaScenario(*path, true, factory);
    });
}

void ScenarioWorkspace::OpenScenario(const std::string& name) {
    if (!store_)
        return;
    QPointer<ScenarioWorkspace> self(this);
    store_->PercorsoScenario(name, [self, name](std::optional<fs::path> path) {
        if (!self)
            return;
        const auto failed = [self, name] {
            if (self)
                self->ShowError(QStringLiteral("Lo scenario \"%1\" non esiste").arg(FromCp(name)));
        };
        if (!path) {
            failed();
            return;
        }
        self->CaricaScenario(*path, false, [failed](bool ok, const std::string&) {
            if (!ok)
                failed();
        });
    });
}

void ScenarioWorkspace::RebuildOpenMenu() {
    open_menu_->clear();
    if (!store_)
        return;
    QPointer<ScenarioWorkspace> self(this);
    store_->ListaScenari([self](std::vector<std::string> names) {
        if (!self)
            return;
        self->open_menu_->clear();
        for (const std::string& name : names) {
            if (EqualsNoCase(name, "default"))
                continue;
            QAction* item = self->open_menu_->addAction(FromCp(name));
            item->setStatusTip(QStringLiteral("Apre lo scenario %1.").arg(FromCp(name)));
            connect(item, &QAction::triggered, self, [self, name] {
                if (self)
                    self->OpenScenario(name);
            });
        }
    });
}

void ScenarioWorkspace::ShowError(const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Errore"), text,
                                QMessageBox::Ok, main_.Window());
    box->setObjectName(QStringLiteral("ScenarioError"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->open();
}

} // namespace velq
