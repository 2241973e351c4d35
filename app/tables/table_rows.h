#pragma once
// The rows of one table with their live values: cell texts by catalogue index, tick state and
// the figures of the histogram bars. Shared by the main grid and the detached windows; the
// grid model shows it. Changed cells are collected and handed out once per frame.
#include "tables/column_catalogue.h"
#include "tables/grid_feed.h"
#include "tables/table_document.h"
#include "tables/tick_rules.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velq {

struct TableRow {
    std::string code;
    std::string description;
    std::vector<std::string> cells; // by catalogue index; shorter means empty
    std::array<TickState, kTickChannels> ticks{};
    double ask = 0, bid = 0; // last prices seen, for the tick direction
    double change_pct = 0, control_change_pct = 0;

    const std::string& Cell(int column) const;
    const TickState& Tick(TickChannel channel) const {
        return ticks[static_cast<std::size_t>(channel)];
    }

private:
    friend class TableRows;
    int index_ = -1;
    bool queued_ = false;              // in the dirty list
    std::vector<std::uint16_t> dirty_; // catalogue indices changed since the last flush
};

// Told of structural changes (a Qt model maps them onto its begin/end calls) and of the
// first cell change after a flush (so that it can schedule one).
class RowsObserver {
public:
    virtual ~RowsObserver() = default;
    virtual void RowsAboutToReset() = 0;
    virtual void RowsReset() = 0;
    virtual void RowsAboutToAppend(int first, int last) = 0;
    virtual void RowsAppended() = 0;
    virtual void CellsDirty() = 0;
};

// Catalogue indices of the columns that carry special meaning for rows (-1: absent).
struct SpecialColumns {
    int code = -1;           // CO_CODICE
    int description = -1;    // CO_DESCRIZ
    int last = -1;           // CO_PREZZO
    int ask = -1;            // CO_VEN
    int bid = -1;            // CO_ACQ
    int trend = -1;          // CO_TENDENZA
    int change = -1;         // CO_VAR
    int control_change = -1; // CO_VARCONTROLLO
};

// Looked up by identifier; a catalogue without one of them simply draws it plainly.
SpecialColumns SpecialColumnsOf(const ColumnCatalogue& catalogue);

class TableRows final : public GridFeed {
public:
    TableRows() = default;
    TableRows(const TableRows&) = delete;
    TableRows& operator=(const TableRows&) = delete;

    void SetObserver(RowsObserver* observer) { observer_ = observer; }
    void SetSpecialColumns(const SpecialColumns& columns) { special_ = columns; }
    const SpecialColumns& special_columns() const { return special_; }
    void SetHighlightMode(int mode) { highlight_mode_ = mode; }
    int highlight_mode() const { return highlight_mode_; }

    int size() const { return static_cast<int>(rows_.size()); }
    bool empty() const { return rows_.empty(); }
    const TableRow& at(int index) const { return *rows_[static_cast<std::size_t>(index)]; }
    // Positions of the rows showing `code` (without case); empty when none.
    std::span<const int> Find(std::string_view code) const;
    bool Contains(std::string_view code) const { return !Find(code).empty(); }
    std::vector<InstrumentEntry> Entries() const;
    std::vector<std::string> Codes(int first, int count) const;

    void Clear();
    // Appends rows (the description cell is filled); one notification for the batch.
    void Append(const std::vector<InstrumentEntry>& entries);
    void Append(std::string code, std::string description) {
        Append(std::vector<InstrumentEntry>{{std::move(code), std::move(description)}});
    }
    // Rebuilds in the given order of current positions (rows not listed are dropped).
    void Reorder(const std::vector<int>& order);
    // Removes the rows at the given positions.
    void Remove(std::vector<int> positions);
    // Moves the rows at `positions` before the row now at `before` (size(): to the end).
    void Move(std::vector<int> positions, int before);
    // Sets the description (and its cell) of every row of `code`.
    void SetDescription(std::string_view code, std::string_view description);

    // GridFeed
    void SetCellText(std::string_view code, int column, std::string_view text) override;
    void SetPrice(std::string_view code, TickChannel channel, double value) override;
    void SetLastMark(std::string_view code, char mark) override;
    void SetChanges(std::string_view code, double change_pct, double control_change_pct) override;

    // One fade step over the rows first .. first+count-1; the cells whose counter moved are
    // marked changed. True when any counter was above 0.
    bool FadeRows(int first, int count);

    // Hands out every changed cell once (row position, catalogue index) and forgets them.
    void TakeDirty(const std::function<void(int row, int column)>& each);
    bool HasDirty() const { return !dirty_rows_.empty(); }

private:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept;
    };
    struct KeyEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const noexcept;
    };

    void MarkDirty(TableRow& row, int column);
    void Reindex();
    void Reset(std::vector<std::unique_ptr<TableRow>> rows);
    template <class F> void EachRow(std::string_view code, F&& f);
    int TickColumn(TickChannel channel) const;

    std::vector<std::unique_ptr<TableRow>> rows_;
    std::unordered_map<std::string, std::vector<int>, KeyHash, KeyEqual> index_;
    // The fields of one record arrive one after the other for the same code: remember the
    // last lookup (exact bytes) until the rows change.
    bool last_valid_ = false;
    std::string last_code_;
    const std::vector<int>* last_rows_ = nullptr;
    std::vector<TableRow*> dirty_rows_;
    RowsObserver* observer_ = nullptr;
    SpecialColumns special_;
    int highlight_mode_ = 1;
};

} // namespace velq
