#pragma once
// One watchlist table as shown by a grid (the main window's or a detached window's): its rows,
// baskets and criteria, sort state, appearance, file I/O, pending list requests and the quote
// sink that keeps its rows live. QtCore only; the grid model and the windows sit on top of it.
#include "quotes/quote_sink_list.h"
#include "tables/column_catalogue.h"
#include "tables/subset_cache.h"
#include "tables/table_document.h"
#include "tables/table_quote_sink.h"
#include "tables/table_requests.h"
#include "tables/table_rows.h"
#include "tables/table_service_port.h"
#include "tables/table_store.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velq {

// What the controller needs to know of the grid showing it.
class TableViewPort {
public:
    virtual ~TableViewPort() = default;
    virtual int FirstVisibleRow() const = 0;
    virtual int VisibleRowCount() const = 0;
    virtual void ScrollToRow(int row) = 0;
};

// "In questa tabella, la lista dei titoli è gestita in automatico dal sistema. ..." (UTF-8).
extern const char* const kManagedTableMessage;

class TableController : public QObject {
    Q_OBJECT
public:
    struct Setup {
        TableServicePort* port = nullptr;
        SubsetCache* subsets = nullptr;
        const TableStore* store = nullptr;
        // "OPN1" for the main window, "OPN2" for a detached window.
        std::string market_marker = "OPN1";
        // Today as an OLE day (injected so tests can move the calendar).
        std::function<double()> today;
        // The quote feed's consumers: the table's sink is registered there while the controller
        // lives (null: the rows get no quotes). Must outlive the controller.
        QuoteSinkList* quotes = nullptr;
    };

    enum class Edit { Done, Managed, Nothing };

    explicit TableController(Setup setup, QObject* parent = nullptr);
    ~TableController() override;

    TableRows& Rows() { return rows_; }
    const TableRows& rows() const { return rows_; }
    // The column catalogue the rows and the quote sink address cells by (the grid sets it).
    void SetCatalogue(const ColumnCatalogue& catalogue);
    TableQuoteSink& Sink() { return quote_sink_; }
    void SetView(TableViewPort* view) { view_ = view; }

    // Saving is refused in limited mode or without a logged-in user.
    void SetSaveAllowed(bool allowed) { save_allowed_ = allowed; }

    // Loads a table (the one shown so far is saved first). A missing file shows an empty
    // table with the template's appearance; an unreadable one shows an empty table and is
    // never overwritten unless the user changes the table.
    void CaricaTabella(const std::string& name);
    // Saves the current table when it changed (or was scrolled); false on a failed write.
    bool SalvaTabella();
    // Saves and shows no table (another kind of tab was selected, or the window closes).
    void Unload();
    // The table's file is gone (deleted): forget it without saving.
    void Forget();
    void Rename(const std::string& new_name);

    const std::string& TableName() const { return name_; }
    bool HasTable() const { return !name_.empty(); }
    bool Modified() const { return modified_; }
    void SetModified();
    bool FileUnreadable() const { return unreadable_; }

    const std::vector<std::string>& Subsets() const { return subsets_; }
    double SubsetUpdate() const { return subset_update_; }
    int SortColumn() const { return sort_column_; }
    int SortDirection() const { return sort_direction_; }
    int TopIndex() const { return top_index_; }
    const TableAppearance& Appearance() const { return appearance_; }
    const std::vector<ColumnLayout>& Columns() const { return columns_; }

    // The grid's columns were moved or resized.
    void SetColumns(std::vector<ColumnLayout> columns);
    // The properties dialog's OK: applies, saves and reloads.
    void ApplyProperties(std::vector<std::string> subsets, std::vector<ColumnLayout> columns,
                         const TableAppearance& appearance);
    void SetAppearance(const TableAppearance& appearance);

    // Row edits; Managed when the table's list is kept by the service.
    Edit AddInstruments(const std::vector<InstrumentEntry>& entries);
    Edit RemoveRows(const std::vector<int>& positions);
    Edit MoveRows(const std::vector<int>& positions, int before);
    // Rows dragged from another grid: codes not yet here are added and snapshotted.
    Edit DropRows(const std::vector<InstrumentEntry>& entries);

    // Service requests.
    bool RichiediAutoInsert();
    void OrdinaSulServer(int column);
    void RichiediSnapshot();
    std::vector<std::string> VisibleCodes() const;
    int pending_requests() const { return static_cast<int>(requests_.size()); }

    // The currently shown document, as it would be saved.
    TableDocument Snapshot() const;

signals:
    void statusMessage(const QString& text);
    // A new table was loaded or the appearance/columns changed: rebuild columns and ramps.
    void tableLoaded();
    void appearanceChanged();
    // The next active-set cycle must be full (push true).
    void activeSetResetWanted();
    void modifiedChanged(bool modified);

private:
    void Status(const std::string& text);
    void ApplyDocument(const TableDocument& doc, std::vector<InstrumentEntry>& basket_rows,
                       bool& from_basket, bool& market);
    void AppendChecked(const std::vector<InstrumentEntry>& entries);
    void FillFromAnswer(const ListAnswer& answer, bool reverse);
    void OnSortAnswer(const SortRequest::Answer& answer);
    void StoreAnswerInFile(const ListAnswer& answer);
    void Adopt(std::unique_ptr<PendingRequest> request);
    void CancelRequests();
    void ReapLater();
    double Today() const;
    int FirstVisible() const;

    Setup setup_;
    TableRows rows_;
    TableQuoteSink quote_sink_{rows_};
    TableViewPort* view_ = nullptr;
    bool save_allowed_ = true;

    std::string name_;
    bool modified_ = false;
    bool unreadable_ = false;
    std::vector<std::string> subsets_;
    double subset_update_ = 0;
    int sort_column_ = -1;
    int sort_direction_ = 0;
    int top_index_ = -1;
    TableAppearance appearance_;
    std::vector<ColumnLayout> columns_;

    std::vector<std::unique_ptr<PendingRequest>> requests_;
    bool reap_queued_ = false;
};

} // namespace velq
