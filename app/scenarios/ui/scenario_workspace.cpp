/*
 * Connects the main window to scenario storage. The constructor registers the main-window, banner
 * and monitor kinds and puts the save, open and content entries at the top of the File menu. The
 * object store is made in UserFoldersKnown, and until then most actions report an error or do
 * nothing. Saving gathers a document from every registered kind, merges unknown elements from the
 * file it replaces, writes it atomically and publishes it. Loading reads and checks a file,
 * applies it to the kinds, then AfterLoad may restore missing table tabs and reselects the
 * remembered tab. Asynchronous callbacks hold a QPointer to this object and return early once it
 * is gone.
 */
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
#include "scenarios/ui/content_dialog.h"
#include "scenarios/ui/save_scenario_dialog.h"
#include "scenarios/ui/window_geometry.h"
#include "service/file_refresh.h"
#include "service/service_session.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <ctime>
#include <system_error>

namespace velq {
namespace fs = std::filesystem;

// `work_files_` reads `setup_.work_dir`, not the moved-from parameter. This works only because
// `setup_` is declared before `work_files_` in the class.
ScenarioWorkspace::ScenarioWorkspace(MainWindowPort& main, Setup setup)
    : main_(main), setup_(std::move(setup)), main_kind_(main),
      banner_kind_(DefaultBannerElement()), monitor_kind_(DefaultMonitorElement()),
      work_files_(setup_.work_dir) {
    // The registration order is the saving order; kinds added by AdoptKind come after these three.
    kinds_.Register(&main_kind_);
    kinds_.Register(&banner_kind_);
    kinds_.Register(&monitor_kind_);

    QMenu* file = main_.Menu(MenuSlot::File);
    // With an empty menu `first` is null, and insertAction/insertMenu append. Either way the four
    // new entries keep this order ahead of anything already there.
    QAction* first = file->actions().isEmpty() ? nullptr : file->actions().first();
    save_action_ = new QAction(QStringLiteral("Salva Scenario"), this);
    save_action_->setObjectName(QStringLiteral("ActionSalvaScenario"));
    save_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    save_action_->setStatusTip(QStringLiteral("Memorizza la disposizione corrente delle finestre"));
    connect(save_action_, &QAction::triggered, this, [this] { ShowSaveDialog(); });
    open_menu_ = new QMenu(QStringLiteral("Apri &Scenario"), file);
    open_menu_->setObjectName(QStringLiteral("MenuApriScenario"));
    // Filled each time the menu is about to show, so it reflects the store's current list.
    connect(open_menu_, &QMenu::aboutToShow, this, [this] { RebuildOpenMenu(); });
    content_action_ = new QAction(QStringLiteral("&Gestione contenuti..."), this);
    content_action_->setObjectName(QStringLiteral("ActionGestioneContenuti"));
    content_action_->setStatusTip(
        QStringLiteral("Apre, rinomina ed elimina scenari, tabelle e grafici memorizzati"));
    connect(content_action_, &QAction::triggered, this, [this] { ShowContentDialog(); });
    file->insertAction(first, save_action_);
    file->insertMenu(first, open_menu_);
    file->insertAction(first, content_action_);
    file->insertSeparator(first);
}

ScenarioWorkspace::~ScenarioWorkspace() {
    // Runs in the destructor body, while both the registry and the adopted kinds still exist.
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
    // An absent or unparsable "_MultiChart" gives false; "0" gives false, and "1" or "0.5" gives
    // true.
    const auto number = value ? ParseDouble(*value) : std::nullopt;
    return number && *number != 0;
}

void ScenarioWorkspace::UserFoldersKnown(const std::string& user_dir) {
    // An empty folder is ignored, and the same user again keeps the existing store. A different
    // folder replaces the store and prepares the folders again.
    if (user_dir.empty() || (store_ && user_dir == user_dir_))
        return;
    user_dir_ = user_dir;
    // The service-backed store is used only when service_mode is set and returns true and a
    // dispatcher is given; otherwise a local store is used.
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
    // Preparation without the factory overwrite (true is passed only by the factory restore). Each
    // returned message is logged as an error and shown in the status bar.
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
    // A non-empty "_UrlProfonditaGenerica" session parameter wins. Otherwise the server address is
    // followed by the fixed page path, and an unset server function gives just the path.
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
    // Every File line is claimed, even one that does not parse. Only a transfer that ends
    // unsuccessfully is logged.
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
    // The names may arrive after this returns, hence the QPointer guard in each callback.
    store_->ListaScenari([self](std::vector<std::string> names) {
        if (!self)
            return;
        auto* dialog = new SaveScenarioDialog(names, self->main_.Window(),
                                              [self](const std::string& name) {
                                                  if (!self)
                                                      return;
                                                  // Failures are shown in a box; success is silent.
                                                  self->SalvaScenario(name, [self, name](bool ok, const std::string& error) {
                                                      if (self && !ok)
                                                          self->ShowError(
                                                              QStringLiteral("Impossibile salvare lo scenario \"%1\".\n%2")
                                                                  .arg(FromCp(name), QString::fromStdString(error)));
                                                  });
                                              });
        // The dialog deletes itself when closed; open() does not block.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
}

void ScenarioWorkspace::SalvaScenario(const std::string& name, Done done) {
    // Each precondition reports through `done` before returning, without touching any window.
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
    // SaveAll may call back later, so the name, path and `done` are captured by value.
    kinds_.SaveAll([self, name, path = *path, done](ScenarioDoc doc) {
        if (!self)
            return;
        // Elements of kinds this build cannot show survive from the file being replaced.
        ScenarioDoc previous;
        std::string text, error;
        std::error_code ec;
        const auto unknown = self->kinds_.UnknownKinds();
        // A missing or unreadable old file is skipped and `previous` stays empty. The parse result
        // itself is not checked.
        if (fs::exists(path, ec) && ReadWholeFile(path, text, &error))
            ParseScenarioXml(text, previous, &error, &unknown);
        doc = self->kinds_.KeepUnknown(std::move(doc), previous);
        // The error code is not inspected; a folder that cannot be made shows up as a failed
        // write.
        fs::create_directories(path.parent_path(), ec);
        // Cleared so that text left by the read or parse above is not reported as the write's
        // error.
        error.clear();
        // The extra flag is set only for the name "default", compared without case.
        if (!WriteFileAtomically(path, WriteScenarioXml(doc), &error,
                                 EqualsNoCase(name, "default"))) {
            self->Log("ERR", "scenario " + name + " non salvato: " + error);
            done(false, error);
            return;
        }
        // If publishing fails, the local file has still been replaced; only the report differs.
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
    // `answered` is true only if the callback ran before SalvaScenario returned. Otherwise the
    // missing answer is logged below.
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
    // The file is read and checked first, so a bad file leaves every window as it is.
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
    // Restored before its geometry is read, so `context.main` holds the normal window's rectangle.
    if (w->isMinimized())
        w->showNormal();
    RestoreContext context;
    context.screens = AvailableScreens();
    const QRect g = w->geometry();
    context.main = {g.x(), g.y(), g.width(), g.height()};
    context.multi_chart = MultiChart();
    // Apply fills in `context.messages` and the remembered `active_page` that AfterLoad uses.
    kinds_.Apply(read.doc, context);
    for (const std::string& m : context.messages)
        Log("WARNING", m);
    QPointer<ScenarioWorkspace> self(this);
    // `done` runs before the signal, and the signal is emitted only if this object still exists.
    // The failure path never emits scenarioLoaded.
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
    // Copied so that the deferred lambda does not depend on the caller's `context` after AfterLoad
    // returns.
    const std::string remembered = context.active_page;
    auto select = [self, remembered, then] {
        if (self && !remembered.empty()) {
            std::vector<std::string> captions;
            for (const TTab& tab : self->main_.Strip().Tabs())
                captions.push_back(tab.Name);
            // A negative index means no tab matches, and the current selection stays.
            const int index = ChooseTab(captions, remembered);
            if (index >= 0)
                self->main_.Strip().Select(index);
        }
        then();
    };
    // Without tab recreation or a store, the selection happens before AfterLoad returns.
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
            // Each table with neither a tab nor a detached window is handed to `return_table_tab`;
            // this is skipped when that callback is unset.
            for (const std::string& name : MissingTableTabs(tables, tabs, detached))
                self->setup_.return_table_tab(name);
        }
        // Selected after the tabs are back, so the remembered page may be a recreated table tab.
        select();
    });
}

// A locked terminal left idle shows its start scenario again, as it is stored.
void ScenarioWorkspace::ReloadStartWorkspace() {
    // Clearing this defeats the once-per-user guard below, so the start scenario loads again.
    start_loaded_for_.clear();
    CaricaScenarioIniziale();
}

void ScenarioWorkspace::CaricaScenarioIniziale(Done done) {
    if (!store_ || start_loaded_for_ == user_dir_)
        return; // once per run and user: a reconnect leaves the windows as they are
    // Set before the asynchronous load starts, so a second call meanwhile returns at once.
    start_loaded_for_ = user_dir_;
    QPointer<ScenarioWorkspace> self(this);
    // On failure this falls back to the program's own default.scx, with tab recreation. A failure
    // of that fallback goes straight to `done`, because it is called with `done` rather than
    // `factory`.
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
        // A command-line scenario is a path, loaded directly without the store.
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
        // Shared by the missing-path and the load-failure cases; the load's own error text is not
        // shown.
        const auto failed = [self, name] {
            if (self)
                self->ShowError(QStringLiteral("Lo scenario \"%1\" non esiste").arg(FromCp(name)));
        };
        if (!path) {
            failed();
            return;
        }
        // A scenario the user opens does not bring back missing table tabs.
        self->CaricaScenario(*path, false, [failed](bool ok, const std::string&) {
            if (!ok)
                failed();
        });
    });
}

void ScenarioWorkspace::RebuildOpenMenu() {
    // Cleared at once and again in the callback, so stale entries never show and a late reply does
    // not add duplicates.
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
            // The connection has `self` as context, so it is dropped if the workspace is
            // destroyed.
            connect(item, &QAction::triggered, self, [self, name] {
                if (self)
                    self->OpenScenario(name);
            });
        }
    });
}

// ---- "Gestione contenuti" ----------------------------------------------------------------

void ScenarioWorkspace::LockChanged(bool locked) {
    content_action_->setEnabled(!locked);
}

void ScenarioWorkspace::ShowContentDialog() {
    // Checked again here, in addition to the disabled action.
    if (main_.Locked())
        return;
    if (!store_) {
        ShowError(QStringLiteral("I contenuti saranno disponibili dopo l'accesso al servizio."));
        return;
    }
    const SessionParams& params = main_.Session().Params();
    ContentDialog::Setup setup;
    setup.store = store_.get();
    setup.user_dir = user_dir_;
    setup.save_geometry = main_.SavesAllowed();
    setup.page = content_page_;
    // Charts are offered only when "_GrLevel" exceeds 100; an absent value counts as 0.
    setup.charts_shown = params.Number("_GrLevel", 0) > 100;
    setup.charts_open = static_cast<bool>(setup_.open_chart);
    // Information pages need the entitlement callback to return true and the "_WKDS" flag to be
    // unset.
    setup.kds_shown = setup_.kds_entitled && setup_.kds_entitled() && !params.Flag("_WKDS");
    // Only the page names are passed; the URLs are not used here.
    for (const auto& [name, url] : params.PageEntries())
        setup.web_pages.push_back(name);
    setup.period_keyword = setup_.period_keyword;
    QPointer<ScenarioWorkspace> self(this);
    setup.table_renamed = [self](const std::string& old_name, const std::string& name) {
        if (!self)
            return;
        if (self->setup_.table_renamed) {
            self->setup_.table_renamed(old_name, name);
            return;
        }
        TabStrip& strip = self->main_.Strip();
        // Without the table workspace's callback, only a tab of kind ttPush named `old_name` is
        // renamed.
        if (const int index = strip.Find(old_name, TTabKind::ttPush); index >= 0)
            strip.Rename(index, name);
    };
    setup.table_deleted = [self](const std::string& name) {
        if (!self)
            return;
        if (self->setup_.table_deleted) {
            self->setup_.table_deleted(name);
            return;
        }
        TabStrip& strip = self->main_.Strip();
        if (const int index = strip.Find(name, TTabKind::ttPush); index >= 0)
            strip.Remove(index);
    };
    // Without the table workspace following, a table it shows would be saved back under its
    // old name after a rename or a deletion here: such a table is left to the "Tabella" menu.
    if (!setup_.table_renamed || !setup_.table_deleted)
        setup.table_busy = [self](const std::string& name) -> std::string {
            if (!self)
                return {};
            const TTab* shown = self->main_.Strip().CurrentTab();
            bool open = shown && shown->Kind == TTabKind::ttPush && EqualsNoCase(shown->Name, name);
            if (self->setup_.detached_tables)
                for (const std::string& d : self->setup_.detached_tables())
                    open = open || EqualsNoCase(d, name);
            if (!open)
                return {};
            return "La tabella \"" + name + "\" \xE8 aperta: usare i comandi del menu Tabella.";
        };
    setup.factory_restore = [self](QWidget* parent, std::function<void()> done) {
        if (self)
            self->RipristinaImpostazioniFabbrica(parent, std::move(done));
    };
    auto* dialog = new ContentDialog(std::move(setup), main_.Window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Window-modal; open() returns at once and the outcome arrives through `finished`.
    dialog->setWindowModality(Qt::WindowModal);
    QPointer<ContentDialog> watched(dialog);
    connect(dialog, &QDialog::finished, this, [this, watched](int result) {
        if (!watched)
            return;
        // The page is remembered even on cancel, so the next opening in this run starts there.
        content_page_ = watched->Page();
        if (result != QDialog::Accepted)
            return;
        const auto& choice = watched->Result();
        const ContentPage page = content_page_;
        // No choice gives an empty name, which OpenContent ignores.
        const std::string name = choice ? choice->name : std::string();
        const std::string description = choice ? choice->description : std::string();
        // After the dialog has gone: what opens may bring up windows and boxes of its own.
        QPointer<ScenarioWorkspace> me(this);
        QTimer::singleShot(0, this, [me, page, name, description] {
            if (me)
                me->OpenContent(page, name, description);
        });
    });
    dialog->open();
}

void ScenarioWorkspace::OpenContent(ContentPage page, const std::string& name,
                                    const std::string& description) {
    if (name.empty())
        return; // "&Apri" with nothing selected: nothing to open, and nothing to complain of
    switch (page) {
    case ContentPage::Scenari:
        // The display name "[Predefinito]" stands for the stored "default".
        OpenScenario(name == "[Predefinito]" ? std::string("default") : name);
        return;
    case ContentPage::Tabelle:
        // The caller's handler is preferred; without it, only an existing ttPush tab can be
        // selected.
        if (setup_.show_table)
            setup_.show_table(name);
        else
            SelectTab(name, {TTabKind::ttPush});
        return;
    case ContentPage::Grafici:
        // Without `open_chart` nothing happens; `charts_open` above told the dialog so.
        if (setup_.open_chart)
            setup_.open_chart(name, description);
        return;
    case ContentPage::PagineWeb:
        SelectTab(name, {TTabKind::ttWeb});
        return;
    case ContentPage::Kds:
        // The kinds are tried in this order, and the first tab found wins.
        SelectTab(name, {TTabKind::ttKdsCom, TTabKind::ttKdsAvv, TTabKind::ttKdsDoc,
                         TTabKind::ttKdsBon, TTabKind::ttKdsEve, TTabKind::ttKdsStu,
                         TTabKind::ttKdsJcf});
        return;
    }
}

void ScenarioWorkspace::SelectTab(const std::string& name, std::initializer_list<TTabKind> kinds) {
    TabStrip& strip = main_.Strip();
    // With no match in any kind, the strip is left unchanged.
    for (TTabKind kind : kinds)
        if (const int index = strip.Find(name, kind); index >= 0) {
            strip.Select(index);
            return;
        }
}

void ScenarioWorkspace::RipristinaImpostazioniFabbrica(QWidget* parent,
                                                       std::function<void()> done) {
    auto* ask = new QMessageBox(
        QMessageBox::Question, QStringLiteral("Confermare"),
        QStringLiteral("Utilizzare questa procedura per ripristinare le impostazioni di fabbrica "
                       "relative agli scenari e alle tabelle di Velquote.\nEventuali scenari e "
                       "tabelle creati dall'utente non verranno modificati.\nRipristinare le "
                       "impostazioni di fabbrica?"),
        QMessageBox::Yes | QMessageBox::No, parent);
    ask->setObjectName(QStringLiteral("ConfermaRipristino"));
    ask->setAttribute(Qt::WA_DeleteOnClose);
    // No is the default, so pressing Enter does not restore.
    ask->setDefaultButton(QMessageBox::No);
    QPointer<ScenarioWorkspace> self(this);
    QPointer<QWidget> owner(parent);
    connect(ask, &QMessageBox::finished, this, [self, owner, done](int answer) {
        if (!self || answer != QMessageBox::Yes || !self->store_)
            return;
        // The save result is ignored: the restore runs even when saving "default" failed.
        const auto restore = [self, owner, done](bool, const std::string&) {
            if (!self || !self->store_)
                return;
            // Wait cursor only around the synchronous folder preparation.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            for (const std::string& m : self->store_->PreparaCartelleUtente(true)) {
                self->Log("ERR", m);
                self->main_.StatusMessage(m, false);
            }
            QApplication::restoreOverrideCursor();
            if (done)
                done();
            // Cleared so that the reload uses the user's "default" instead of the command-line
            // scenario.
            self->setup_.load_scenario.clear();
            self->ReloadStartWorkspace();
            auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Attenzione"),
                                        QStringLiteral("Le impostazioni di fabbrica sono state "
                                                       "ripristinate."),
                                        QMessageBox::Ok, owner ? owner.data() : self->main_.Window());
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setObjectName(QStringLiteral("RipristinoEseguito"));
            box->open();
        };
        // The user's state first, so that the restore loses nothing of this session.
        if (!self->main_.SavesAllowed()) {
            // With saving not allowed, the restore runs at once with nothing saved.
            restore(true, {});
            return;
        }
        if (self->setup_.save_current_table)
            self->setup_.save_current_table();
        // The restore runs as the save's completion, after "default" holds the current layout.
        self->SalvaScenario("default", restore);
    });
    ask->open();
}

void ScenarioWorkspace::ShowError(const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Errore"), text,
                                QMessageBox::Ok, main_.Window());
    box->setObjectName(QStringLiteral("ScenarioError"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Kept on top so the error is not hidden behind the main window or a detached one.
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->open();
}

} // namespace velq
