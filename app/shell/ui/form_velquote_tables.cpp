// TFormVelquote, watchlist side: the tab strip, the live grid of the current table, the
// active set and the lines the tables take from the session.
#include "base/ascii.h"
#include "base/cp1252.h"
#include "base/numbers.h"
#include "qtext/cp1252_qstring.h"
#include "shell/ui/form_velquote.h"
#include "shell/ui/lookup_rows.h"
#include "tables/table_conversion.h"
#include "tables/table_seed.h"
#include "tables/ui/form_push.h"
#include "tables/ui/new_table_dialog.h"
#include "tables/ui/table_grid_model.h"
#include "tables/ui/table_grid_view.h"
#include "tables/ui/table_properties_dialog.h"
#include "tables/ui/table_template_dialog.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWindow>

namespace velq {

// Builds the central widget: a page stack above the tab strip. The empty page is at index 0 and
// the alert page at 1. The grid is added later, by CatalogueLoaded.
void TFormVelquote::BuildTablePages() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pages_ = new QStackedWidget(central);
    alert_page_ = new QLabel(QStringLiteral("Nessun alert impostato."), pages_);
    alert_page_->setAlignment(Qt::AlignCenter);
    empty_page_ = new QLabel(QStringLiteral(" "), pages_);
    pages_->addWidget(empty_page_);
    pages_->addWidget(alert_page_);
    tab_bar_ = new QTabBar(central);
    tab_bar_->setObjectName(QStringLiteral("TabControl1"));
    tab_bar_->setShape(QTabBar::RoundedSouth);
    tab_bar_->setExpanding(false);
    tab_bar_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The stretch factor 1 gives the pages all the spare height. The tab strip keeps its own
    // height.
    layout->addWidget(pages_, 1);
    layout->addWidget(tab_bar_);
    setCentralWidget(central);

    // The alert tab is always first.
    TTab alert;
    alert.Kind = TTabKind::ttAlert;
    alert.Name = "Alert";
    // tabs_ and tab_bar_ are kept in step: entry i of tabs_ describes tab i of the bar. Every
    // insertion and removal below changes both.
    tabs_.push_back(alert);
    tab_bar_->addTab(QStringLiteral("Alert"));
    connect(tab_bar_, &QTabBar::currentChanged, this, [this](int index) {
        // While filling_tabs_ is set, the bar's own index changes during bulk edits load nothing.
        if (!filling_tabs_)
            OnTabSelected(index);
    });
    connect(tab_bar_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const int index = tab_bar_->tabAt(at);
        // On an empty part of the strip the current tab stays, and the menu acts on it.
        if (index >= 0)
            tab_bar_->setCurrentIndex(index); // right-click selects first
        ShowTableMenu(tab_bar_->mapToGlobal(at));
    });
    BuildTableCommands();
}

void TFormVelquote::PrepareTables(const std::string& user_dir) {
    // Runs once per program run, so a second call for another folder is ignored.
    if (table_controller_)
        return; // one user per run: a change of user restarts the program
    namespace fs = std::filesystem;
    const fs::path prog(options_.folders.prog_dir);
    const fs::path user(user_dir);
    // Factory tables are seeded and the folder is upgraded before the store opens it. Failures are
    // only logged, and the store is still created.
    const SeedReport seeded = SeedUserTables(prog, user);
    if (!seeded.ok)
        log_.LogEvent("ERR", "factory tables: " + seeded.error);
    for (const std::string& error : UpgradeTableFolder(user / "tabelle").errors)
        log_.LogEvent("ERR", "table upgrade: " + error);
    // The store gets the user's table folder plus the user's and the program's TabDefault.tbd
    // paths.
    table_store_ = std::make_unique<TableStore>(
        user / "tabelle", user / "modelli" / "TabDefault.tbd", prog / "modelli" / "TabDefault.tbd");
    TableController::Setup setup;
    setup.port = table_port_.get();
    setup.subsets = &subset_cache_;
    setup.store = table_store_.get();
    setup.market_marker = "OPN1";
    setup.quotes = &main_handler_->Quotes().Sinks();
    table_controller_ = std::make_unique<TableController>(setup);
    // Controller messages go to the status bar, and its reset requests go to the active set.
    connect(table_controller_.get(), &TableController::statusMessage, this,
            [this](const QString& text) { StatusMessage(text.toStdString(), false); });
    connect(table_controller_.get(), &TableController::activeSetResetWanted, this,
            [this] { active_set_->ForceReset(); });
}

// The catalogue is rebuilt from the column definitions and handed to the quotes and to the
// controller. This happens every time the definitions arrive.
void TFormVelquote::CatalogueLoaded() {
    catalogue_ = ColumnCatalogue::FromRows(LookupRowsOf(column_definitions_));
    main_handler_->Quotes().SetColumnDefinitions(column_definitions_);
    if (table_controller_)
        table_controller_->SetCatalogue(catalogue_);
    // The grid is built only once and only after PrepareTables. A later call just refreshes the
    // catalogue.
    if (!table_controller_ || grid_view_)
        return;
    grid_model_ = new TableGridModel(*table_controller_, catalogue_, this);
    grid_view_ = new TableGridView(*grid_model_, pages_);
    grid_view_->setObjectName(QStringLiteral("GridPush"));
    pages_->addWidget(grid_view_);
    connect(grid_view_, &TableGridView::contextMenuRequested, this,
            [this](const QPoint& at) { ShowTableMenu(at); });
    ConnectGridToCharts();
    connect(grid_view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { AbilitaPulsantiGiusti(false); });
    // The tabs are filled after the grid exists, so selecting the first table can load it into the
    // grid.
    LoadTypicalUses();
    FillTableTabs();
}

// Rebuilds the table tabs from the store and keeps only the alert tab at index 0. filling_tabs_
// holds back loading until the list is complete.
void TFormVelquote::FillTableTabs() {
    filling_tabs_ = true;
    while (tab_bar_->count() > 1)
        tab_bar_->removeTab(tab_bar_->count() - 1);
    // Truncated to the alert tab, in step with the bar after the removals above.
    tabs_.resize(1);
    for (const std::string& name : table_store_->List()) {
        TTab tab;
        tab.Kind = TTabKind::ttPush;
        tab.Name = name;
        AddTab(tab);
    }
    filling_tabs_ = false;
    // The first table is shown at start.
    const int first = TrovaTab(tabs_, "*", TTabKind::ttPush);
    // With no table tab found, index 0 is selected, so a user with no tables sees the alert page.
    const int index = first >= 0 ? first : 0;
    // QTabBar emits currentChanged only when the index really changes, so an unchanged index is
    // handled by a direct call.
    if (tab_bar_->currentIndex() == index)
        OnTabSelected(index);
    else
        tab_bar_->setCurrentIndex(index);
}

// InserisciTab picks the position in tabs_, and the bar gets the same index, so the two lists stay
// aligned. The caption is taken before the tab is moved out.
int TFormVelquote::AddTab(TTab tab) {
    const QString caption = FromCp(tab.Name);
    const int index = InserisciTab(tabs_, std::move(tab));
    tab_bar_->insertTab(index, caption);
    return index;
}

int TFormVelquote::CurrentTabIndex() const {
    return tab_bar_->currentIndex();
}

bool TFormVelquote::SelectTable(const std::string& name) {
    // Returns false when no table tab has that name. Otherwise the table is selected, or reloaded
    // if it is already current.
    const int index = TrovaTab(tabs_, name, TTabKind::ttPush);
    if (index < 0)
        return false;
    if (tab_bar_->currentIndex() == index)
        OnTabSelected(index);
    else
        tab_bar_->setCurrentIndex(index);
    return true;
}

void TFormVelquote::OnTabSelected(int index) {
    // An index outside tabs_ gives a null tab, and that shows the empty page.
    const TTab* tab =
        index >= 0 && static_cast<std::size_t>(index) < tabs_.size() ? &tabs_[index] : nullptr;
    // Table tabs name the window; the other kinds have no content of their own yet.
    if (tab && tab->Kind == TTabKind::ttPush && !session_->Switches().kiosk)
        setWindowTitle(FromCp(tab->Name) + QStringLiteral(" - ") +
                       QString::fromStdString(app_title_));
    // A table tab loads into the grid only when both the controller and the grid exist. Before the
    // catalogue arrives it falls through to the empty page.
    if (tab && tab->Kind == TTabKind::ttPush && table_controller_ && grid_view_) {
        pages_->setCurrentWidget(grid_view_);
        table_controller_->CaricaTabella(tab->Name);
        active_set_->ForceReset();
        AbilitaPulsantiGiusti(false);
        return;
    }
    // Leaving the tables: the shown table is saved, so no edit is lost on the way.
    if (table_controller_)
        table_controller_->Unload();
    pages_->setCurrentWidget(tab && tab->Kind == TTabKind::ttAlert ? alert_page_ : empty_page_);
    AbilitaPulsantiGiusti(false);
}

// Returns nothing while the grid is hidden (another tab is current) or the window is minimized, so
// off-screen rows do not feed the active set.
std::vector<std::string> TFormVelquote::VisibleTableCodes() const {
    if (!table_controller_ || !grid_view_ || !grid_view_->isVisible() || isMinimized())
        return {};
    return table_controller_->VisibleCodes();
}

// ---- commands ----------------------------------------------------------------------------

QAction* TFormVelquote::TableCommand(Command command) const {
    return commands_[static_cast<std::size_t>(command)];
}

// Builds the "&Tabella" menu. Each action is stored in commands_ at its command's index, which is
// how AbilitaPulsantiGiusti and TableCommand reach it.
void TFormVelquote::BuildTableCommands() {
    table_menu_ = menuBar()->addMenu(QStringLiteral("&Tabella"));
    table_menu_->setObjectName(QStringLiteral("MenuTabella"));
    auto add = [this](Command command, const QString& caption, const char* name, auto slot) {
        QAction* action = table_menu_->addAction(caption, this, slot);
        action->setObjectName(QString::fromLatin1(name));
        commands_[static_cast<std::size_t>(command)] = action;
        return action;
    };
    add(Command::NuovaTabella, QStringLiteral("&Nuova tabella..."), "ActionNuovaTabella", [this] {
        NewTable();
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    add(Command::RinominaTabella, QStringLiteral("&Rinomina tabella"), "ActionRinominaTabella",
        [this] { RenameTable(); });
    add(Command::EliminaTabella, QStringLiteral("&Elimina tabella"), "ActionEliminaTabella",
        [this] { DeleteTable(); });
    table_menu_->addSeparator();
    // The detached window that is active, else the main grid's table.
    auto target = [this]() -> TableController* {
        if (TFormPush* push = PushCommandTarget())
            return &push->controller();
        return table_controller_ && table_controller_->has_table() ? table_controller_.get()
                                                                   : nullptr;
    };
    add(Command::ProprietaTabella, QStringLiteral("Pr&oprietà tabella..."),
        "ActionProprietaTabella", [this, target] {
            if (TableController* table = target())
                ShowTableProperties(*table);
        });
    add(Command::AggiornaAutoInsert, QStringLiteral("Aggiorna inserimento automatico"),
        "ActionAggiornaAutoInsert", [target] {
            if (TableController* table = target())
                table->RichiediAutoInsert();
        });
    // A detached window becoming active (or the main window again) changes what the table
    // commands act on.
    // Queued: the window that became active records itself first.
    connect(
        qApp, &QGuiApplication::focusWindowChanged, tab_bar_,
        [this] { AbilitaPulsantiGiusti(banner_instrument_); }, Qt::QueuedConnection);
    // The first evaluation runs before any tab is selected.
    AbilitaPulsantiGiusti();
}

// Collects the facts, lets the free function decide each command's state, and applies it. The
// enabling_commands_ guard refuses a nested call, such as one started by a signal raised while the
// actions change, and logs it.
void TFormVelquote::AbilitaPulsantiGiusti(bool banner_instrument) {
    // Without a session there is nothing to read the switches from.
    if (!session_)
        return; // the window is being taken down
    if (enabling_commands_) {
        log_.LogEvent("WARNING", "Multiple Asynch call of AbilitaPulsantiGiusti() !");
        return;
    }
    enabling_commands_ = true;
    banner_instrument_ = banner_instrument;
    CommandFacts f;
    f.locked = session_->Switches().restricted;
    f.online = session_->State() == SessionState::Online;
    f.banner_instrument = banner_instrument;
    f.detach_push = session_->Switches().detach_push;
    f.pull = session_->Switches().pull;
    // The _Detach parameter counts only if it parses as a number: "1" gives true, while "0" or a
    // non-number gives false. If it is absent, the default is kept.
    if (const auto detach = session_->Params().Value("_Detach")) {
        const auto number = ParseDouble(*detach);
        f.detach_web = number && *number != 0;
    }
    const int current = tab_bar_ ? tab_bar_->currentIndex() : -1;
    if (current >= 0 && static_cast<std::size_t>(current) < tabs_.size()) {
        const TTabKind kind = tabs_[static_cast<std::size_t>(current)].Kind;
        // Any kind other than these three counts as Information.
        f.tab = kind == TTabKind::ttPush    ? TabContext::Push
                : kind == TTabKind::ttWeb   ? TabContext::Web
                : kind == TTabKind::ttAlert ? TabContext::Alert
                                            : TabContext::Information;
    }
    f.table_shown = table_controller_ && table_controller_->has_table();
    // A detached target's selection and baskets decide the facts. The main grid's selection counts
    // only while a table tab is current.
    if (TFormPush* push = PushCommandTarget()) {
        f.detached_active = true;
        f.table_has_subsets = !push->controller().subsets().empty();
        f.selected = static_cast<int>(push->grid().SelectedRows().size());
    } else {
        f.table_has_subsets = f.table_shown && !table_controller_->subsets().empty();
        if (f.tab == TabContext::Push && grid_view_)
            f.selected = static_cast<int>(grid_view_->SelectedRows().size());
    }
    const CommandStates states = ::velq::AbilitaPulsantiGiusti(f);
    for (std::size_t i = 0; i < commands_.size(); ++i) {
        QAction* action = commands_[i];
        const CommandState& state = states[static_cast<Command>(i)];
        // Commands that have no action yet, such as SganciaPagina before SetUpPushForms, are
        // skipped.
        if (!action)
            continue;
        // An empty optional leaves that property as it is.
        if (state.visible)
            action->setVisible(*state.visible);
        if (state.enabled)
            action->setEnabled(*state.enabled);
    }
    if (table_menu_ && states[Command::MenuTabella].enabled)
        table_menu_->menuAction()->setEnabled(*states[Command::MenuTabella].enabled);
    enabling_commands_ = false;
}

// Refreshes the command states and then shows the table menu's actions as a popup. Nothing is
// shown before the store exists or while the menu is disabled.
void TFormVelquote::ShowTableMenu(const QPoint& global_pos) {
    if (!table_store_ || !table_menu_)
        return;
    AbilitaPulsantiGiusti(false);
    if (!table_menu_->menuAction()->isEnabled())
        return; // locked
    // A menu of its own each time: the same actions, so their state is shared.
    auto* menu = new QMenu(this);
    // The popup deletes itself when it closes. The shared actions outlive it because they belong
    // to the main window.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addActions(table_menu_->actions());
    menu->popup(global_pos);
}

void TFormVelquote::LoadTypicalUses() {
    // The query's lines go out through the session.
    uses_lookup_ = std::make_unique<SqlQuery>(
        dispatcher_, [this](const std::string& line) { session_->SendLine(line); });
    uses_lookup_->Start(std::string(kCatalogueDatabase), std::string(kTypicalUseQuery), 15,
                        [this](SqlResult& result) {
                            // Without them new tables start with the columns of every use.
                            if (!result.ok) {
                                log_.LogEvent("ERR", "typical uses: " + result.error);
                                return;
                            }
                            // On failure typical_uses_ keeps what it had, and the error is only
                            // logged.
                            typical_uses_ = TypicalUsesFromRows(LookupRowsOf(result.table));
                        });
}

void TFormVelquote::NewTable() {
    if (!table_store_)
        return;
    // Non-modal: the table is created in the accepted handler, from the values the dialog holds
    // then.
    auto* dialog = new NewTableDialog(typical_uses_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        CreateTable(dialog->Name(), dialog->UseCode(), dialog->OpenProperties());
    });
    dialog->open();
}

void TFormVelquote::CreateTable(const std::string& name, const std::string& use_code,
                                bool open_properties) {
    // A name already listed, compared without case, is refused with a warning, and nothing is
    // created.
    for (const std::string& existing : table_store_->List()) {
        if (EqualsNoCase(existing, name)) {
            auto* box = new QMessageBox(
                QMessageBox::Warning, QStringLiteral("Attenzione"),
                QStringLiteral("Esiste già una pagina con il nome \"%1\". Utilizzare un nome "
                               "diverso.")
                    .arg(FromCp(name)),
                QMessageBox::Ok, this);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
            return;
        }
    }
    // Creates the table from the template and reuses its tab or adds one, then selects it, loading
    // it directly if that tab is already current. Properties open only if the table the controller
    // now holds has that exact name.
    auto create = [this, name, use_code, open_properties] {
        std::string error;
        // A failed creation shows the store's error in the status bar and adds no tab.
        if (!table_store_->CreateFromTemplate(name, catalogue_, use_code, &error)) {
            StatusMessage(error, false);
            return;
        }
        TTab tab;
        tab.Kind = TTabKind::ttPush;
        tab.Name = name;
        const int index = TrovaTab(tabs_, name, TTabKind::ttPush);
        const int at = index >= 0 ? index : AddTab(tab);
        if (tab_bar_->currentIndex() == at)
            OnTabSelected(at);
        else
            tab_bar_->setCurrentIndex(at);
        if (open_properties && table_controller_ && table_controller_->table_name() == name)
            ShowTableProperties(*table_controller_);
    };
    // If the name still exists in the store, the user must confirm clearing it, and create runs
    // only on Yes.
    if (!table_store_->Exists(name)) {
        create();
        return;
    }
    auto* box = new QMessageBox(
        QMessageBox::Question, QStringLiteral("Attenzione"),
        QStringLiteral("Esiste già una pagina con il nome \"%1\". Si desidera azzerarne il "
                       "contenuto?")
            .arg(FromCp(name)),
        QMessageBox::Yes | QMessageBox::No, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [create](int result) {
        if (result == QMessageBox::Yes)
            create();
    });
    box->open();
}

void TFormVelquote::ShowTableProperties(TableController& target) {
    // Does nothing when the controller holds no table. The dialog starts from copies of the
    // table's baskets, columns and appearance.
    if (!target.has_table())
        return;
    TablePropertiesDialog::Input input;
    input.subsets = target.subsets();
    input.columns = target.columns();
    input.appearance = target.appearance();
    input.baskets = subset_cache_.Names();
    input.max_instruments = session_->Switches().itl;
    // Over the window that shows the table.
    QWidget* owner = this;
    // If a detached window shows this controller, it owns the dialog; otherwise the main window
    // does.
    for (TFormPush* form : PushForms())
        if (&form->controller() == &target)
            owner = form;
    auto* dialog = new TablePropertiesDialog(catalogue_, std::move(input), owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TableController> controller(&target);
    const std::string name = target.table_name();
    // The edited values are applied only on acceptance. Cancelling leaves the table untouched.
    connect(dialog, &QDialog::accepted, this, [dialog, controller, name] {
        // The table may have gone (window closed, table deleted) while the dialog was open.
        if (!controller || controller->table_name() != name)
            return;
        controller->ApplyProperties(dialog->Subsets(), dialog->Columns(), dialog->Appearance());
    });
    connect(dialog, &TablePropertiesDialog::templateRequested, this,
            [this, dialog](const TableAppearance& look) { ShowTemplateDialog(dialog, look); });
    dialog->open();
}

void TFormVelquote::ShowTemplateDialog(QPointer<QDialog> properties, const TableAppearance& look) {
    TemplateTargets targets;
    // Gives the applied appearance to the first table on screen with that name, compared without
    // case, and returns true. It returns false when no shown table matches.
    targets.shown = [this](const std::string& name, const TableAppearance& applied) {
        // Tables on screen take the appearance in memory and save it with the rest.
        std::vector<TableController*> shown;
        if (table_controller_)
            shown.push_back(table_controller_.get());
        for (const QPointer<TFormPush>& form : push_forms_)
            if (form)
                shown.push_back(&form->controller());
        for (TableController* table : shown) {
            if (table->has_table() && EqualsNoCase(table->table_name(), name)) {
                table->SetAppearance(applied);
                return true;
            }
        }
        return false;
    };
    auto* dialog =
        new TableTemplateDialog(*table_store_, look, std::move(targets),
                                properties ? static_cast<QWidget*>(properties.data()) : this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &TableTemplateDialog::statusMessage, this,
            [this](const QString& text) { StatusMessage(text.toStdString(), false); });
    connect(dialog, &TableTemplateDialog::templateChanged, this,
            [properties](const TableAppearance& appearance, bool restored) {
                // A properties dialog that has closed leaves the QPointer null, and then nothing
                // is updated.
                auto* open = qobject_cast<TablePropertiesDialog*>(properties.data());
                if (restored && open)
                    open->SetAppearance(appearance);
            });
    dialog->open();
}

void TFormVelquote::RenameTable() {
    // A detached target takes precedence, and the main grid's table is renamed only when there is
    // none.
    if (TFormPush* push = PushCommandTarget()) { // a detached window's table
        RenamePushTable(push);
        return;
    }
    if (!table_controller_ || !table_controller_->has_table())
        return;
    const std::string old_name = table_controller_->table_name();
    auto* dialog = new QInputDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("RenameTableDialog"));
    dialog->setWindowTitle(QStringLiteral("Modifica nome tabella"));
    dialog->setLabelText(QStringLiteral("Specificare il nuovo nome per la tabella:"));
    dialog->setTextValue(FromCp(old_name));
    connect(dialog, &QInputDialog::textValueSelected, this, [this, old_name](const QString& text) {
        const std::string name = ToCp(text); // taken as typed
        // The same name, a missing controller or a table that changed while the dialog was open
        // end the handler without any change.
        if (name == old_name || !table_controller_ || table_controller_->table_name() != old_name)
            return;
        auto warn = [this](const QString& message) {
            auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Attenzione"), message,
                                        QMessageBox::Ok, this);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        };
        if (!IsValidRenamedTableName(name)) {
            warn(FromCp(InvalidNameMessage(name)));
            return;
        }
        // Saved first, so the renamed file carries the latest edits.
        table_controller_->SalvaTabella();
        switch (table_store_->Rename(old_name, name)) {
        case TableStore::RenameResult::Ok:
            // Only Ok goes on to update the controller and the tab. Every other result warns and
            // returns.
            break;
        case TableStore::RenameResult::Exists:
            warn(QStringLiteral("Impossibile cambiare nome alla tabella \"%1\" in quanto esiste "
                                "già una tabella con il nome \"%2\".")
                     .arg(FromCp(old_name), FromCp(name)));
            return;
        case TableStore::RenameResult::InvalidName:
        case TableStore::RenameResult::Failed:
            warn(QStringLiteral("Impossibile cambiare il nome alla tabella \"%1\". Il nuovo nome "
                                "potrebbe non essere valido.")
                     .arg(FromCp(old_name)));
            return;
        }
        // The controller takes the new name before the tab moves. Under filling_tabs_ the tab is
        // re-added through AddTab, which picks its new position, without reloading the table.
        table_controller_->Rename(name);
        const int index = TrovaTab(tabs_, old_name, TTabKind::ttPush);
        if (index >= 0) {
            filling_tabs_ = true;
            tabs_.erase(tabs_.begin() + index);
            tab_bar_->removeTab(index);
            TTab tab;
            tab.Kind = TTabKind::ttPush;
            tab.Name = name;
            tab_bar_->setCurrentIndex(AddTab(tab));
            filling_tabs_ = false;
            // The title is set here because OnTabSelected did not run.
            if (!session_->Switches().kiosk)
                setWindowTitle(FromCp(name) + QStringLiteral(" - ") +
                               QString::fromStdString(app_title_));
        }
    });
    dialog->open();
}

void TFormVelquote::DeleteTable() {
    if (TFormPush* push = PushCommandTarget()) { // a detached window's table
        DeletePushTable(push);
        return;
    }
    if (!table_controller_ || !table_controller_->has_table())
        return;
    const std::string name = table_controller_->table_name();
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Confermare"),
                                QStringLiteral("Eliminare la tabella \"%1\" ?").arg(FromCp(name)),
                                QMessageBox::Yes | QMessageBox::No, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("DeleteTableBox"));
    connect(box, &QMessageBox::finished, this, [this, name](int result) {
        if (result != QMessageBox::Yes || !table_controller_)
            return;
        std::string error;
        // If removal fails, the error is shown, and the controller and the tab stay as they are.
        if (!table_store_->Remove(name, &error)) {
            auto* failed = new QMessageBox(QMessageBox::Critical, QStringLiteral("Errore"),
                                           FromCp(error), QMessageBox::Ok, this);
            failed->setAttribute(Qt::WA_DeleteOnClose);
            failed->open();
            return;
        }
        // The controller drops the table only if it still shows the removed one.
        if (table_controller_->table_name() == name)
            table_controller_->Forget();
        const int index = TrovaTab(tabs_, name, TTabKind::ttPush);
        if (index >= 0) {
            tabs_.erase(tabs_.begin() + index);
            tab_bar_->removeTab(index); // selects the tab now there (or the last), which loads
        }
        AbilitaPulsantiGiusti(banner_instrument_);
    });
    box->open();
}

// ---- session side ------------------------------------------------------------------------

void TFormVelquote::SessionBack() {
    // After the session comes back, the active set starts again from a reset.
    active_set_->Reset();
}

bool TFormVelquote::ActiveSetEmpty() {
    return active_set_->state().active_set.empty();
}

void TFormVelquote::ResendActiveSet() {
    active_set_->AggiornaActiveSet(true);
}

void TFormVelquote::SubscriptionUpkeep(bool full) {
    // The pull switch is read again at each upkeep, before the active set is updated.
    active_set_->SetPullMode(session_->Switches().pull);
    active_set_->AggiornaActiveSet(full);
}

// Returns true when the line was taken here. Subset lines update the basket cache and may reload
// tables; dynamic lists go to dyna_lists_.
bool TFormVelquote::HandleServerLine(ServerLineKind kind, std::string_view line) {
    switch (kind) {
    case ServerLineKind::Subset: {
        const SubsetEvent event = ApplySubsetLine(subset_cache_, line);
        // A basket of the shown table arrived after the table was loaded: show its rows.
        if (event.kind == SubsetLineKind::End && table_controller_ &&
            table_controller_->has_table() &&
            ContainsNoCase(table_controller_->subsets(), event.basket))
            table_controller_->CaricaTabella(table_controller_->table_name());
        if (event.kind == SubsetLineKind::End)
            PushBasketArrived(event.basket); // detached windows
        // Any recognised subset line counts as handled, not only the end of a basket.
        return event.kind != SubsetLineKind::None;
    }
    case ServerLineKind::DynaList:
        return dyna_lists_.HandleLine(line);
    case ServerLineKind::ResendActiveSet:
        active_set_->AggiornaActiveSet(true);
        return true;
    default:
        // Other kinds are not consumed here.
        return false;
    }
}

} // namespace velq
