// The watchlist side of the main window: the grid page of the table tabs, the table commands and
// their dialogs, and the lines the tables take from the session.
#include "tables/ui/table_workspace.h"

#include "base/ascii.h"
#include "base/cp1252.h"
#include "base/numbers.h"
#include "frame/ui/tab_strip.h"
#include "qtext/cp1252_qstring.h"
#include "quotes/quote_sink_list.h"
#include "service/service_session.h"
#include "tables/table_conversion.h"
#include "tables/table_seed.h"
#include "tables/ui/form_push.h"
#include "tables/ui/lookup_rows.h"
#include "tables/ui/new_table_dialog.h"
#include "tables/ui/row_deletion.h"
#include "tables/ui/table_grid_model.h"
#include "tables/ui/table_grid_view.h"
#include "tables/ui/table_properties_dialog.h"
#include "tables/ui/table_template_dialog.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>
#include <QStackedWidget>
#include <QWindow>
#include <filesystem>

namespace velq {

// The code source adds the main grid's visible codes and those of detached windows, so one request
// for visible codes covers every table on screen.
TableWorkspace::TableWorkspace(MainWindowPort& main, Setup setup)
    : main_(main), setup_(std::move(setup)) {
    main_.Strip().AddSelectionListener([this](const TTab* tab) { OnTabSelected(tab); });
    connect(&main_.Strip(), &TabStrip::contextMenuRequested, this,
            [this](const QPoint& at) { ShowTableMenu(at); });
    main_.AddCodeSource(CodeInterest::Visible, [this](std::vector<std::string>& codes) {
        const std::vector<std::string> shown = VisibleCodes();
        codes.insert(codes.end(), shown.begin(), shown.end());
        AppendPushVisibleCodes(codes); // detached windows
    });
    BuildTableCommands();
    SetUpPushForms();
}

TableWorkspace::~TableWorkspace() {
    // Detached windows take their tables' sinks off the quote feed and hold requests on the
    // dispatcher.
    DestroyPushForms();
    // The grid refers to the controller; the controller's sink is on the quote feed and its
    // requests on the dispatcher.
    delete grid_view_;
    // The view goes first, then the model it displays, then the controller both read from.
    delete grid_model_;
    controller_.reset();
}

// Without a log callback in the setup, messages are dropped.
void TableWorkspace::Log(const std::string& kind, const std::string& text) const {
    if (setup_.log)
        setup_.log(kind, text);
}

void TableWorkspace::UseObjectStore(ObjectStore* store) {
    if (table_store_)
        table_store_->SetObjectStore(store);
}

// Order matters: factory tables are seeded and the folder upgraded before the store opens it, and
// the controller is built last from the store, subset cache and quote feed. Seed and upgrade
// errors are only logged; the store and controller are created regardless.
void TableWorkspace::PrepareTables(const std::string& user_dir) {
    if (controller_)
        return; // one user per run: a change of user restarts the program
    namespace fs = std::filesystem;
    const fs::path prog(setup_.prog_dir);
    const fs::path user(user_dir);
    const SeedReport seeded = SeedUserTables(prog, user);
    if (!seeded.ok)
        Log("ERR", "factory tables: " + seeded.error);
    for (const std::string& error : UpgradeTableFolder(user / "tabelle").errors)
        Log("ERR", "table upgrade: " + error);
    // The store gets the user's table folder, the user's template file and the template in the
    // program folder.
    table_store_ = std::make_unique<TableStore>(
        user / "tabelle", user / "modelli" / "TabDefault.tbd", prog / "modelli" / "TabDefault.tbd");
    TableController::Setup setup;
    setup.port = setup_.port;
    setup.subsets = &subset_cache_;
    setup.store = table_store_.get();
    setup.market_marker = "OPN1";
    setup.quotes = setup_.quotes;
    controller_ = std::make_unique<TableController>(setup);
    // The initial permission comes from the main window; LockChanged updates it later.
    controller_->SetSaveAllowed(main_.SavesAllowed());
    connect(controller_.get(), &TableController::statusMessage, this,
            [this](const QString& text) { main_.StatusMessage(text.toStdString(), false); });
    connect(controller_.get(), &TableController::activeSetResetWanted, this,
            [this] { main_.ResetActiveSet(false); });
}

// May run more than once: catalogue and typical uses are replaced every time, but the grid is
// built only once, and only after PrepareTables has made the controller; a call before that only
// stores the catalogue.
void TableWorkspace::CatalogueLoaded(const DataTable& column_definitions,
                                     const DataTable& typical_uses) {
    catalogue_ = ColumnCatalogue::FromRows(LookupRowsOf(column_definitions));
    if (controller_)
        controller_->SetCatalogue(catalogue_);
    LoadTypicalUses(typical_uses);
    if (!controller_ || grid_view_)
        return;
    // The model is parented to this workspace and the view to the strip's pages; the destructor
    // deletes both explicitly before the controller.
    grid_model_ = new TableGridModel(*controller_, catalogue_, this);
    grid_view_ = new TableGridView(*grid_model_, main_.Strip().Pages());
    grid_view_->setObjectName(QStringLiteral("GridPush"));
    main_.Strip().SetPage(TTabKind::ttPush, grid_view_);
    connect(grid_view_, &TableGridView::contextMenuRequested, this,
            [this](const QPoint& at) { ShowTableMenu(at); });
    connect(grid_view_, &TableGridView::deleteRequested, this,
            [this] { EliminaTitoliSelezionati(); });
    connect(grid_model_, &TableGridModel::managedTableRefused, this,
            [this] { Warn(main_.Window(), QString::fromUtf8(kManagedTableMessage)); });
    // Runs after every load of the main table, including reloads after a basket arrives.
    connect(controller_.get(), &TableController::tableLoaded, this,
            [this] { ApplyPendingAdditions(); });
    connect(grid_view_, &TableGridView::openChartRequested, this, [this](int row) {
        std::string code, description;
        if (RowInstrument(row, code, description))
            emit chartRequested(code, description);
    });
    // True only for exactly one selected row: two selected rows, or none, give false.
    const auto selection = [this] {
        emit selectionChanged(grid_view_ && grid_view_->SelectedRows().size() == 1);
    };
    connect(grid_view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, selection] {
                selection();
                main_.UpdateCommands();
            });
    // A model reset clears the selection without emitting selectionChanged, so the state is sent
    // again here.
    connect(grid_view_->model(), &QAbstractItemModel::modelReset, this, selection);
    // Filled last, once the grid exists, so selecting the first tab can load a table into it.
    FillTableTabs();
}

void TableWorkspace::LoadTypicalUses(const DataTable& rows) {
    // Without them new tables start with the columns of every use.
    typical_uses_ = TypicalUsesFromRows(LookupRowsOf(rows));
}

// The answer may arrive after this workspace is destroyed; the QPointer turns it into a no-op
// then.
void TableWorkspace::FillTableTabs() {
    // The list may have to come from the service first.
    QPointer<TableWorkspace> self(this);
    table_store_->ListAll([self](std::vector<std::string> names) {
        if (!self)
            return;
        std::vector<TTab> tabs;
        for (std::string& name : names) {
            TTab tab;
            tab.Kind = TTabKind::ttPush;
            tab.Name = std::move(name);
            tabs.push_back(std::move(tab));
        }
        TabStrip& strip = self->main_.Strip();
        // Only push tabs are replaced; tabs of other kinds stay.
        strip.ReplaceKind(TTabKind::ttPush, tabs);
        // The first table is shown at start.
        const int first = strip.Find("*", TTabKind::ttPush);
        // The tab found for "*" is selected, or index 0 when there is none.
        strip.Select(first >= 0 ? first : 0);
    });
}

// Returns false, selecting nothing, when no push tab carries that name.
bool TableWorkspace::SelectTable(const std::string& name) {
    const int index = main_.Strip().Find(name, TTabKind::ttPush);
    if (index < 0)
        return false;
    main_.Strip().Select(index);
    return true;
}

// The name is captured by value and compared with the current tab when the answer comes: if the
// user selects A, then B before A's fetch answers, A's answer finds B shown and is dropped.
void TableWorkspace::OnTabSelected(const TTab* tab) {
    if (tab && tab->Kind == TTabKind::ttPush && controller_ && grid_view_) {
        main_.ShowDocumentTitle(tab->Name);
        // Kept on the service, the table may have to be fetched first; the answer is used only
        // while its tab is still the one shown.
        const std::string name = tab->Name;
        QPointer<TableWorkspace> self(this);
        table_store_->Fetch(name, [self, name](bool available) {
            if (!self || !self->controller_)
                return;
            const TTab* shown = self->main_.Strip().CurrentTab();
            if (shown == nullptr || shown->Name != name)
                return;
            if (!available) {
                // Never shown empty: an empty table saved later would replace the stored one.
                self->controller_->Unload();
                self->main_.StatusMessage("La tabella " + name + " non è al momento disponibile",
                                          false);
            } else {
                self->controller_->CaricaTabella(name);
            }
            // Done for both outcomes, so the active set and commands match whatever is now loaded.
            self->main_.ResetActiveSet(false);
            self->main_.UpdateCommands();
        });
        return;
    }
    // Leaving the tables: the shown table is saved, so no edit is lost on the way.
    if (controller_)
        controller_->Unload();
    main_.UpdateCommands();
}

// Hidden grid or minimized window: no codes, so rows nobody can see are not counted as visible.
std::vector<std::string> TableWorkspace::VisibleCodes() const {
    if (!controller_ || !grid_view_ || !grid_view_->isVisible() || main_.Window()->isMinimized())
        return {};
    return controller_->VisibleCodes();
}

bool TableWorkspace::RowInstrument(int row, std::string& code, std::string& description) const {
    // Bounds check: with 5 rows, row 5 or -1 returns false and leaves code and description
    // untouched.
    if (!controller_ || row < 0 || row >= controller_->Rows().size())
        return false;
    const TableRow& r = controller_->Rows().at(row);
    code = r.code;
    description = r.description;
    return true;
}

bool TableWorkspace::CurrentInstrument(std::string& code, std::string& description) const {
    if (!grid_view_)
        return false;
    const std::vector<int> rows = grid_view_->SelectedRows();
    // Exactly one selected row, or false; two selected rows give no instrument.
    return rows.size() == 1 && RowInstrument(rows.front(), code, description);
}

// ---- commands ----------------------------------------------------------------------------

QMenu* TableWorkspace::TableMenu() const {
    return table_menu_;
}

// Each command becomes an action of the Tabella menu with an object name, registered under its
// Command; the helper returns the action so a shortcut can be attached.
void TableWorkspace::BuildTableCommands() {
    table_menu_ = main_.Menu(MenuSlot::Tabella);
    main_.RegisterCommand(Command::MenuTabella, table_menu_->menuAction());
    auto add = [this](Command command, const QString& caption, const char* name, auto slot) {
        QAction* action = table_menu_->addAction(caption, this, slot);
        action->setObjectName(QString::fromLatin1(name));
        main_.RegisterCommand(command, action);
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
            return &push->Controller();
        // The main controller counts only while it holds a table; otherwise the commands built on
        // target do nothing.
        return controller_ && controller_->HasTable() ? controller_.get() : nullptr;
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
    table_menu_->addSeparator();
    add(Command::Elimina, QStringLiteral("&Elimina"), "ActionElimina",
        [this] { EliminaTitoliSelezionati(); });
    // Uses the grids directly instead of target, since selection belongs to a view and not to a
    // controller.
    add(Command::SelezionaTutto, QStringLiteral("&Seleziona tutto"), "ActionSelezionaTutto",
        [this] {
            if (TFormPush* push = PushCommandTarget())
                push->Grid().selectAll();
            else if (grid_view_ && controller_ && controller_->HasTable())
                grid_view_->selectAll();
        })
        ->setShortcut(QKeySequence::SelectAll);
    // In pull mode the service sends what is asked for: F5 asks for the visible rows again.
    add(Command::AggiornaQuotazioni, QStringLiteral("Aggiorna &quotazioni"),
        "ActionAggiornaQuotazioni", [target] {
            if (TableController* table = target())
                table->RichiediSnapshot();
        })
        ->setShortcut(QKeySequence(Qt::Key_F5));
    // A detached window becoming active (or the main window again) changes what the table
    // commands act on. Queued: the window that became active records itself first.
    connect(
        qApp, &QGuiApplication::focusWindowChanged, this, [this] { main_.UpdateCommands(); },
        Qt::QueuedConnection);
}

// table_shown always reflects the main grid, even while a detached window is the target. The main
// grid's selection is counted only when f.tab is Push, so the caller fills f.tab first.
void TableWorkspace::CollectCommandFacts(CommandFacts& f) const {
    f.table_shown = controller_ && controller_->HasTable();
    if (TFormPush* push = PushCommandTarget()) {
        f.detached_active = true;
        f.table_has_subsets = !push->Controller().Subsets().empty();
        f.selected = static_cast<int>(push->Grid().SelectedRows().size());
    } else {
        f.table_has_subsets = f.table_shown && !controller_->Subsets().empty();
        if (f.tab == TabContext::Push && grid_view_)
            f.selected = static_cast<int>(grid_view_->SelectedRows().size());
    }
}

void TableWorkspace::ShowTableMenu(const QPoint& global_pos) {
    if (!table_store_ || !table_menu_)
        return;
    // Web tabs have their own menu (the page layer's).
    if (const TTab* tab = main_.Strip().CurrentTab(); tab && tab->Kind == TTabKind::ttWeb)
        return;
    // Refreshed first so the enabled state checked next is current.
    main_.UpdateCommands();
    if (!table_menu_->menuAction()->isEnabled())
        return; // locked
    // A menu of its own each time: the same actions, so their state is shared.
    auto* menu = new QMenu(main_.Window());
    // Deleted when closed, so a menu made for each request does not pile up.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addActions(table_menu_->actions());
    menu->popup(global_pos);
}

// Opened without blocking and deleted on close; the caller continues at once.
void TableWorkspace::Warn(QWidget* parent, const QString& text) const {
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Attenzione"), text,
                                QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void TableWorkspace::NewTable() {
    if (!table_store_)
        return;
    auto* dialog = new NewTableDialog(typical_uses_, main_.Window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The values are read in the accepted handler, while the dialog still exists; it is deleted
    // only after it closes.
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        CreateTable(dialog->Name(), dialog->UseCode(), dialog->OpenProperties());
    });
    dialog->open();
}

// A name equal to a listed one ignoring case, such as "borsa" against "Borsa", is refused with a
// warning. A name that passes that check but still Exists in the store is recreated only after the
// user answers Yes.
void TableWorkspace::CreateTable(const std::string& name, const std::string& use_code,
                                 bool open_properties) {
    for (const std::string& existing : table_store_->List()) {
        if (EqualsNoCase(existing, name)) {
            Warn(main_.Window(), QStringLiteral("Esiste già una pagina con il nome \"%1\". "
                                                "Utilizzare un nome diverso.")
                                     .arg(FromCp(name)));
            return;
        }
    }
    // Captures by value because it may run later, from the message box's finished signal.
    auto create = [this, name, use_code, open_properties] {
        std::string error;
        if (!table_store_->CreateFromTemplate(name, catalogue_, use_code, &error)) {
            main_.StatusMessage(error, false);
            return;
        }
        TabStrip& strip = main_.Strip();
        TTab tab;
        tab.Kind = TTabKind::ttPush;
        tab.Name = name;
        const int index = strip.Find(name, TTabKind::ttPush);
        // The existing tab is selected if there is one, else a new tab is added and selected.
        // Properties open only if that selection has already loaded the table into the main
        // controller.
        strip.Select(index >= 0 ? index : strip.Add(tab));
        if (open_properties && controller_ && controller_->TableName() == name)
            ShowTableProperties(*controller_);
    };
    if (!table_store_->Exists(name)) {
        create();
        return;
    }
    auto* box = new QMessageBox(
        QMessageBox::Question, QStringLiteral("Attenzione"),
        QStringLiteral("Esiste già una pagina con il nome \"%1\". Si desidera azzerarne il "
                       "contenuto?")
            .arg(FromCp(name)),
        QMessageBox::Yes | QMessageBox::No, main_.Window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [create](int result) {
        if (result == QMessageBox::Yes)
            create();
    });
    box->open();
}

void TableWorkspace::ShowTableProperties(TableController& target) {
    if (!target.HasTable())
        return;
    // The dialog works on copies of the table's state; nothing changes until the accepted handler
    // applies them.
    TablePropertiesDialog::Input input;
    input.subsets = target.Subsets();
    input.columns = target.Columns();
    input.appearance = target.Appearance();
    input.baskets = subset_cache_.Names();
    input.max_instruments = main_.Session().Switches().itl;
    input.auto_selection = auto_selection_;
    // Over the window that shows the table.
    QWidget* owner = main_.Window();
    // A detached window showing this controller becomes the parent; otherwise the main window
    // stays the owner.
    for (TFormPush* form : PushForms())
        if (&form->Controller() == &target)
            owner = form;
    auto* dialog = new TablePropertiesDialog(catalogue_, std::move(input), owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TableController> controller(&target);
    const std::string name = target.TableName();
    connect(dialog, &QDialog::accepted, this, [dialog, controller, name] {
        // The table may have gone (window closed, table deleted) while the dialog was open.
        if (!controller || controller->TableName() != name)
            return;
        controller->ApplyProperties(dialog->Subsets(), dialog->Columns(), dialog->Appearance());
    });
    // The template dialog opens over this properties dialog with the appearance it currently
    // shows.
    connect(dialog, &TablePropertiesDialog::templateRequested, this,
            [this, dialog](const TableAppearance& look) { ShowTemplateDialog(dialog, look); });
    dialog->open();
}

void TableWorkspace::ShowTemplateDialog(QPointer<QDialog> properties, const TableAppearance& look) {
    TemplateTargets targets;
    // Names match ignoring case; the main controller is checked first and only the first match
    // takes the appearance. Returns false when no shown table has that name.
    targets.shown = [this](const std::string& name, const TableAppearance& applied) {
        // Tables on screen take the appearance in memory and save it with the rest.
        std::vector<TableController*> shown;
        if (controller_)
            shown.push_back(controller_.get());
        for (TFormPush* form : PushForms())
            shown.push_back(&form->Controller());
        for (TableController* table : shown) {
            if (table->HasTable() && EqualsNoCase(table->TableName(), name)) {
                table->SetAppearance(applied);
                return true;
            }
        }
        return false;
    };
    // Parented to the properties dialog while it still exists, else to the main window.
    auto* dialog = new TableTemplateDialog(*table_store_, look, std::move(targets),
                                           properties ? static_cast<QWidget*>(properties.data())
                                                      : main_.Window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &TableTemplateDialog::statusMessage, this,
            [this](const QString& text) { main_.StatusMessage(text.toStdString(), false); });
    // Only a factory restore reloads the open properties dialog's controls; setting a template
    // leaves them as they are.
    connect(dialog, &TableTemplateDialog::templateChanged, this,
            [properties](const TableAppearance& appearance, bool restored) {
                auto* open = qobject_cast<TablePropertiesDialog*>(properties.data());
                if (restored && open)
                    open->SetAppearance(appearance);
            });
    dialog->open();
}

void TableWorkspace::AskNewTableName(QWidget* parent, const std::string& old_name,
                                     std::function<void(const std::string&)> chosen) {
    auto* dialog = new QInputDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("RenameTableDialog"));
    dialog->setWindowTitle(QStringLiteral("Modifica nome tabella"));
    dialog->setLabelText(QStringLiteral("Specificare il nuovo nome per la tabella:"));
    dialog->setTextValue(FromCp(old_name));
    QPointer<QWidget> owner(parent);
    connect(dialog, &QInputDialog::textValueSelected, this,
            [this, owner, old_name, chosen = std::move(chosen)](const QString& text) {
                // No trimming or other change: an unchanged name, or an owner that has gone, ends
                // the rename silently.
                const std::string name = ToCp(text); // taken as typed
                if (!owner || name == old_name)
                    return;
                // An invalid name gets a warning and chosen is not called.
                if (!IsValidRenamedTableName(name)) {
                    Warn(owner, FromCp(InvalidNameMessage(name)));
                    return;
                }
                chosen(name);
            });
    dialog->open();
}

bool TableWorkspace::RenameStoredTable(QWidget* parent, const std::string& old_name,
                                       const std::string& name) {
    // An existing target name gets its own warning; InvalidName and Failed fall through to the
    // general one below.
    switch (table_store_->Rename(old_name, name)) {
    case TableStore::RenameResult::Ok:
        return true;
    case TableStore::RenameResult::Exists:
        Warn(parent, QStringLiteral("Impossibile cambiare nome alla tabella \"%1\" in quanto "
                                    "esiste già una tabella con il nome \"%2\".")
                         .arg(FromCp(old_name), FromCp(name)));
        return false;
    case TableStore::RenameResult::InvalidName:
    case TableStore::RenameResult::Failed:
        break;
    }
    Warn(parent, QStringLiteral("Impossibile cambiare il nome alla tabella \"%1\". Il nuovo nome "
                                "potrebbe non essere valido.")
                     .arg(FromCp(old_name)));
    return false;
}

void TableWorkspace::ConfirmDeleteTable(QWidget* parent, const std::string& name,
                                        std::function<void()> confirmed) {
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Confermare"),
                                QStringLiteral("Eliminare la tabella \"%1\" ?").arg(FromCp(name)),
                                QMessageBox::Yes | QMessageBox::No, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("DeleteTableBox"));
    // Only Yes runs confirmed; No or closing the box does nothing.
    connect(box, &QMessageBox::finished, this, [confirmed = std::move(confirmed)](int result) {
        if (result == QMessageBox::Yes)
            confirmed();
    });
    box->open();
}

// On failure the store's error text is shown in a critical box and false is returned.
bool TableWorkspace::RemoveStoredTable(QWidget* parent, const std::string& name) {
    std::string error;
    if (table_store_->Remove(name, &error))
        return true;
    auto* failed = new QMessageBox(QMessageBox::Critical, QStringLiteral("Errore"), FromCp(error),
                                   QMessageBox::Ok, parent);
    failed->setAttribute(Qt::WA_DeleteOnClose);
    failed->open();
    return false;
}

void TableWorkspace::RenameTable() {
    // The active detached window takes the command before the main grid is considered.
    if (TFormPush* push = PushCommandTarget()) { // a detached window's table
        RenamePushTable(push);
        return;
    }
    if (!controller_ || !controller_->HasTable())
        return;
    const std::string old_name = controller_->TableName();
    AskNewTableName(main_.Window(), old_name, [this, old_name](const std::string& name) {
        // The main grid may show another table by the time the name is chosen; then nothing is
        // renamed.
        if (!controller_ || controller_->TableName() != old_name)
            return;
        // Saved before the stored rename, so the edits made so far go into the file that is
        // renamed.
        controller_->SalvaTabella();
        if (!RenameStoredTable(main_.Window(), old_name, name))
            return;
        controller_->Rename(name);
        TabStrip& strip = main_.Strip();
        const int index = strip.Find(old_name, TTabKind::ttPush);
        if (index >= 0) {
            strip.Rename(index, name); // the table stays shown
            main_.ShowDocumentTitle(name);
        }
    });
}

void TableWorkspace::DeleteTable() {
    if (TFormPush* push = PushCommandTarget()) { // a detached window's table
        DeletePushTable(push);
        return;
    }
    if (!controller_ || !controller_->HasTable())
        return;
    const std::string name = controller_->TableName();
    ConfirmDeleteTable(main_.Window(), name, [this, name] {
        // Nothing changes on screen if removal fails; the store has already shown its error.
        if (!controller_ || !RemoveStoredTable(main_.Window(), name))
            return;
        // Forgotten only if the main grid still shows that table.
        if (controller_->TableName() == name)
            controller_->Forget();
        main_.Strip().Remove(main_.Strip().Find(name, TTabKind::ttPush));
        main_.UpdateCommands();
    });
}

// Updates the detached window, the main controller and the tab in turn; the controller's name
// matches ignoring case, the window and tab through their own lookups.
void TableWorkspace::TableRenamed(const std::string& old_name, const std::string& name) {
    if (TFormPush* push = FindPushForm(old_name))
        push->Retitle(name);
    if (controller_ && EqualsNoCase(controller_->TableName(), old_name)) {
        controller_->Rename(name);
        main_.ShowDocumentTitle(name);
    }
    TabStrip& strip = main_.Strip();
    if (const int index = strip.Find(old_name, TTabKind::ttPush); index >= 0)
        strip.Rename(index, name);
}

void TableWorkspace::TableDeleted(const std::string& name) {
    // The main controller and tab are cleared as well, so no view keeps the deleted table.
    if (TFormPush* push = FindPushForm(name))
        push->CloseDeleted(); // no save, and no tab comes back
    if (controller_ && EqualsNoCase(controller_->TableName(), name))
        controller_->Forget();
    TabStrip& strip = main_.Strip();
    if (const int index = strip.Find(name, TTabKind::ttPush); index >= 0)
        strip.Remove(index);
    main_.UpdateCommands();
}

void TableWorkspace::ShowTable(const std::string& name) {
    // A detached window is restored and brought forward instead of selecting a tab, since its
    // table has no tab to select.
    if (TFormPush* push = FindPushForm(name)) {
        push->showNormal();
        push->raise();
        push->activateWindow();
        return;
    }
    SelectTable(name);
}

// Detached windows are saved first, then the main grid's table.
void TableWorkspace::SaveShownTables() {
    for (TFormPush* form : PushForms())
        form->SalvaTabella();
    if (controller_)
        controller_->SalvaTabella();
}

// ---- session side ------------------------------------------------------------------------

void TableWorkspace::SessionStateChanged(bool) {
    main_.UpdateCommands(); // the table commands follow the session
}

// Returns whether the line was consumed: every subset line the cache recognizes counts, even one
// that changes nothing on screen.
bool TableWorkspace::HandleServerLine(ServerLineKind kind, std::string_view line) {
    switch (kind) {
    case ServerLineKind::Subset: {
        const SubsetEvent event = ApplySubsetLine(subset_cache_, line);
        // A basket of the shown table arrived after the table was loaded: show its rows.
        if (event.kind == SubsetLineKind::End && controller_ && controller_->HasTable() &&
            ContainsNoCase(controller_->Subsets(), event.basket))
            controller_->CaricaTabella(controller_->TableName());
        if (event.kind == SubsetLineKind::End)
            PushBasketArrived(event.basket); // detached windows
        return event.kind != SubsetLineKind::None;
    }
    case ServerLineKind::DynaList: {
        std::string name;
        if (!dyna_lists_.HandleLine(line, &name))
            return false;
        // The trailing space in the prefix means only an end line followed by a name, known to the
        // lists, emits completion.
        if (line.starts_with("DYNALIST-END ") && dyna_lists_.Has(name))
            emit dynaListCompleted(name);
        return true;
    }
    default:
        return false;
    }
}

// The active detached window handles its own selection; otherwise the main grid's selected rows go
// to the shared deletion routine.
void TableWorkspace::EliminaTitoliSelezionati() {
    if (TFormPush* push = PushCommandTarget()) {
        push->EliminaTitoliSelezionati();
        return;
    }
    if (!grid_view_ || !controller_ || !controller_->HasTable())
        return;
    ::velq::EliminaTitoliSelezionati(main_.Window(), *controller_, grid_view_->SelectedRows(),
                                     [this](const QString& text) { Warn(main_.Window(), text); });
}

void TableWorkspace::LockChanged(bool locked) {
    // What a supervisor changed is kept before the terminal locks.
    if (locked) {
        for (TFormPush* form : PushForms())
            form->SalvaTabella();
        if (controller_)
            controller_->SalvaTabella();
    }
    // The permission changes after the saves above, so those saves run under the permission in
    // force before the lock.
    const bool allowed = main_.SavesAllowed();
    if (controller_)
        controller_->SetSaveAllowed(allowed);
    for (TFormPush* form : PushForms())
        form->Controller().SetSaveAllowed(allowed);
}

void TableWorkspace::ReloadStartWorkspace() {
    // Nothing was saved while locked: the files hold the tables as they were.
    for (TFormPush* form : PushForms())
        form->CaricaTabella(form->TableName());
    if (controller_ && controller_->HasTable())
        controller_->CaricaTabella(controller_->TableName());
}

// Each window saves and closes, then the list and the last active pointer are cleared so nothing
// refers to closed windows; the main table is saved last.
void TableWorkspace::CloseForExit() {
    for (TFormPush* form : PushForms())
        form->CloseForExit(); // each saves its table
    push_forms_.clear();
    last_active_push_ = nullptr;
    if (controller_)
        controller_->SalvaTabella();
}

} // namespace velq
