#pragma once
// The watchlist side of the main window: the column catalogue, the table store and controller,
// the live grid of the current table, the table tabs, the table commands and dialogs, and the
// detached table windows. It plugs into the main window through MainWindowPort; each table view
// (the main grid's controller, each detached window's) registers its own sink in the quote feed.
#include "frame/ui/main_window_port.h"
#include "service/data_packet.h"
#include "tables/column_catalogue.h"
#include "tables/dyna_list.h"
#include "tables/subset_cache.h"
#include "tables/table_controller.h"
#include "tables/table_store.h"
#include "tables/ui/auto_selection_page.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

class QDialog;
class QMenu;

namespace velq {

class QuoteSinkList;
class TableGridModel;
class TableGridView;
class TableServicePort;
class TFormPush;
struct TTab;

class TableWorkspace final : public QObject, public Workspace {
    Q_OBJECT
public:
    struct Setup {
        TableServicePort* port = nullptr; // the session's lines (not owned)
        QuoteSinkList* quotes = nullptr;  // the session's quote consumers (not owned)
        std::string prog_dir;             // factory tables and template
        std::function<void(const std::string& kind, const std::string& text)> log;
    };

    TableWorkspace(MainWindowPort& main, Setup setup);
    ~TableWorkspace() override;

    // The user's tables: factory seeds, upgrades, the store and the controller. Once per run.
    void PrepareTables(const std::string& user_dir);
    // Tables are read and stored through the object store from now on (not owned).
    void UseObjectStore(ObjectStore* store);
    // The start-up lookups arrived: catalogue, grid, typical uses, then the table tabs.
    void CatalogueLoaded(const DataTable& column_definitions, const DataTable& typical_uses);

    // The main grid's table (null until the user's folders are known).
    TableController* Tables() const { return controller_.get(); }
    TableGridView* Grid() const { return grid_view_; }
    const ColumnCatalogue& Catalogue() const { return catalogue_; }
    // Typical uses of columns offered to new tables (code, description).
    const std::vector<TypicalUse>& TypicalUses() const { return typical_uses_; }
    QMenu* TableMenu() const;
    // Selects the table tab of that name; false when there is none.
    bool SelectTable(const std::string& name);
    // "Pr&oprietà tabella..." for a table shown by `target` (the main grid's or a detached
    // window's controller).
    void ShowTableProperties(TableController& target);
    // The instrument of the single selected row of the main grid; false otherwise.
    bool CurrentInstrument(std::string& code, std::string& description) const;
    // Code and description of a main-grid row; false outside.
    bool RowInstrument(int row, std::string& code, std::string& description) const;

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
    // A table's file was renamed or deleted elsewhere (the content dialog): the grid, the
    // detached window and the tab showing it follow, so nothing saves it under the old name.
    void TableRenamed(const std::string& old_name, const std::string& name);
    void TableDeleted(const std::string& name);
    // Brings a table to the front: its detached window, else its tab.
    void ShowTable(const std::string& name);
    // Saves the tables shown (the main grid's and the detached windows').
    void SaveShownTables();

    // Where instruments can be added: the table tabs in strip order, then the tables of the
    // detached windows.
    std::vector<std::string> DestinationNames() const;
    // The table of the current tab; empty when the current tab is not a table.
    std::string CurrentTableName() const;
    enum class AddOutcome { Added, Nothing, Managed, Pending, NoTarget };
    // Adds code/description pairs to the table tab named `destination` (without case; selected
    // first), else to the detached window showing it; known codes take the new description. A
    // table kept by the service gets the "Attenzione" message and nothing else.
    AddOutcome AggiungiTitoliDaLista(const std::string& destination,
                                     const std::vector<InstrumentEntry>& entries);

    // Workspace
    void SessionStateChanged(bool online) override;
    bool HandleServerLine(ServerLineKind kind, std::string_view line) override;
    void CollectCommandFacts(CommandFacts& facts) const override;
    void LockChanged(bool locked) override;
    void ReloadStartWorkspace() override;
    void CloseForExit() override;
    // Delete key and "&Elimina": the selected rows of the active detached window, else of the
    // main grid, after confirmation.
    void EliminaTitoliSelezionati();

    // Lists filled by DYNALIST answers (issuer names, ...).
    const TDynaListManager& DynaLists() const { return dyna_lists_; }

    // The service's auto-selection page for the "Titoli" page of the table properties.
    void SetAutoSelectionPages(AutoSelectionPageFactory factory) {
        auto_selection_ = std::move(factory);
    }

signals:
    // A DYNALIST answer ended: the list `name` is complete.
    void dynaListCompleted(const std::string& name);
    // A row asks for its chart (double click, Enter) in the main grid or a detached window.
    void chartRequested(const std::string& code, const std::string& description);
    // The main grid's selection changed; `single`: exactly one row is selected.
    void selectionChanged(bool single);
    // A table left the strip for a detached window or came back: the places instruments can be
    // added to changed.
    void destinationsChanged();

private:
    void Log(const std::string& kind, const std::string& text) const;
    void BuildTableCommands();
    void LoadTypicalUses(const DataTable& rows);
    void FillTableTabs();
    void OnTabSelected(const TTab* tab);
    void ShowTableMenu(const QPoint& global_pos);
    void NewTable();
    void CreateTable(const std::string& name, const std::string& use_code, bool open_properties);
    void ShowTemplateDialog(QPointer<QDialog> properties, const TableAppearance& look);
    void RenameTable();
    void DeleteTable();
    // "Modifica nome tabella" over `parent`; `chosen` gets a valid name (as typed) that differs.
    void AskNewTableName(QWidget* parent, const std::string& old_name,
                         std::function<void(const std::string&)> chosen);
    // The table file renamed, or the reason shown over `parent` and false.
    bool RenameStoredTable(QWidget* parent, const std::string& old_name, const std::string& name);
    void ConfirmDeleteTable(QWidget* parent, const std::string& name,
                            std::function<void()> confirmed);
    // The table file removed, or the error shown over `parent` and false.
    bool RemoveStoredTable(QWidget* parent, const std::string& name);
    void Warn(QWidget* parent, const QString& text) const;
    AddOutcome Apply(TableController& target, QWidget* parent,
                     const std::vector<InstrumentEntry>& entries);
    void ApplyPendingAdditions();
    std::vector<std::string> VisibleCodes() const;

    // Detached windows (table_workspace_push.cpp).
    void SetUpPushForms();
    void DetachCurrentTable();
    void OnPushClosing(TFormPush* form, const std::string& name);
    void AppendPushVisibleCodes(std::vector<std::string>& codes) const;
    void PushBasketArrived(const std::string& basket);
    void DeletePushTable(TFormPush* form);
    void RenamePushTable(TFormPush* form);
    void DestroyPushForms();

    MainWindowPort& main_;
    Setup setup_;
    ColumnCatalogue catalogue_;
    SubsetCache subset_cache_;
    AutoSelectionPageFactory auto_selection_;
    TDynaListManager dyna_lists_;
    std::unique_ptr<TableStore> table_store_;
    std::unique_ptr<TableController> controller_;
    TableGridModel* grid_model_ = nullptr;
    TableGridView* grid_view_ = nullptr;
    std::vector<TypicalUse> typical_uses_;
    QMenu* table_menu_ = nullptr;
    std::vector<QPointer<TFormPush>> push_forms_;
    QPointer<TFormPush> last_active_push_;
    // Additions waiting for their table to be shown (tables kept on the service load later).
    struct PendingAdditions {
        std::string destination;
        std::vector<InstrumentEntry> entries;
    };
    PendingAdditions pending_additions_;
};

} // namespace velq
