#pragma once
// The rows of one table with their live values: cell values by catalogue index (a number with
// its format, or text bytes; the text of a number is written only when the cell is painted),
// tick state, the figures of the histogram bars, and per instrument code the row rules' figures.
// Each table view (the main grid, every detached window) has its own; the grid model shows it.
// Changed cells are collected and handed out once per frame.
//
// Live values belong to the code, not the row: a code shown in several rows has its values
// written and compared once, and every row of it reads them. Only the code and description
// cells, which a row gets from its own entry, are kept per row.
#include "quotes/code_key.h"
#include "quotes/code_lookup.h"
#include "quotes/display_value.h"
#include "quotes/quote_formatter.h"
#include "quotes/quote_row_state.h"
#include "tables/column_catalogue.h"
#include "tables/table_document.h"
#include "tables/tick_rules.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velq {

// What a cell holds: a DisplayValue that owns its text, in 16 bytes, so that the cells a record
// writes share few cache lines: a number with its format and decimals, or a text of up to 14
// bytes in the number's place (codes, times, dates, ISINs, marks), or a longer one on the heap.
class alignas(8) CellValue {
public:
    CellValue() = default;
    CellValue(const CellValue& other) { CopyFrom(other); }
    CellValue(CellValue&& other) noexcept { TakeFrom(other); }
    CellValue& operator=(const CellValue& other) {
        if (this != &other) {
            Release();
            CopyFrom(other);
        }
        return *this;
    }
    CellValue& operator=(CellValue&& other) noexcept {
        if (this != &other) {
            Release();
            TakeFrom(other);
        }
        return *this;
    }
    ~CellValue() { Release(); }

    // Text values: cp1252 bytes; empty otherwise. Valid while the cell is not written again.
    std::string_view text() const {
        if (format != DisplayFormat::Text)
            return {};
        if (meta_ == kLongText)
            return *LongText();
        return {reinterpret_cast<const char*>(bytes_), meta_};
    }
    // Valid while the cell is not written again.
    DisplayValue view() const {
        DisplayValue v;
        v.format = format;
        if (format == DisplayFormat::Text) {
            v.text = text();
        } else {
            v.number = Number();
            v.decimals = static_cast<std::int8_t>(meta_);
        }
        return v;
    }
    // Whether `value` shows the same text as this cell, for any formatter.
    bool Holds(const DisplayValue& value) const {
        if (format != value.format)
            return false;
        switch (format) {
        case DisplayFormat::Empty:
            return true;
        case DisplayFormat::Text:
            return text() == value.text;
        default:
            return Number() == value.number; // as DisplayValue::SameAs
        }
    }
    void Assign(const DisplayValue& value) {
        if (value.format == DisplayFormat::Text) {
            SetText(value.text);
            return;
        }
        Release();
        format = value.format;
        std::memcpy(bytes_, &value.number, sizeof value.number);
        meta_ = static_cast<std::uint8_t>(value.decimals);
    }

private:
    static constexpr std::size_t kShortText = 14;
    static constexpr std::uint8_t kLongText = 0xFF; // meta_ of a text on the heap

    double Number() const {
        double n;
        std::memcpy(&n, bytes_, sizeof n);
        return n;
    }
    std::string* LongText() const {
        std::string* p;
        std::memcpy(&p, bytes_, sizeof p);
        return p;
    }
    void SetText(std::string_view text) {
        if (format == DisplayFormat::Text && meta_ == kLongText && text.size() > kShortText) {
            LongText()->assign(text);
            return;
        }
        // Made before the old text goes: `text` may be a view of it.
        std::string* long_text = text.size() > kShortText ? new std::string(text) : nullptr;
        unsigned char short_text[kShortText];
        if (long_text == nullptr && !text.empty())
            std::memcpy(short_text, text.data(), text.size());
        Release();
        format = DisplayFormat::Text;
        if (long_text != nullptr) {
            std::memcpy(bytes_, &long_text, sizeof long_text);
            meta_ = kLongText;
        } else {
            std::memcpy(bytes_, short_text, text.size());
            meta_ = static_cast<std::uint8_t>(text.size());
        }
    }
    void Release() {
        if (format == DisplayFormat::Text && meta_ == kLongText)
            delete LongText();
        format = DisplayFormat::Empty;
        meta_ = 0;
    }
    void CopyFrom(const CellValue& other) {
        if (other.format == DisplayFormat::Text && other.meta_ == kLongText) {
            SetText(*other.LongText());
            return;
        }
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        meta_ = other.meta_;
        format = other.format;
    }
    void TakeFrom(CellValue& other) {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        meta_ = other.meta_;
        format = other.format;
        other.format = DisplayFormat::Empty; // the long text, if any, is ours now
        other.meta_ = 0;
    }

    // The number (8 bytes) or a pointer to the long text, or the short text itself.
    unsigned char bytes_[kShortText] = {};
    std::uint8_t meta_ = static_cast<std::uint8_t>(-1); // decimals of a number; a text's size

public:
    // Read it, never write it: Assign keeps it and the bytes above in step.
    DisplayFormat format = DisplayFormat::Empty;
};
static_assert(sizeof(CellValue) == 16);

struct CodeRows;

// The live values a row shows, by catalogue index (shorter means empty): its code's.
class RowCells {
public:
    bool empty() const;
    std::size_t size() const;
    const CellValue& operator[](std::size_t column) const;

private:
    friend class TableRows;
    const CodeRows* code_ = nullptr;
};

struct TableRow {
    std::string code;
    std::string description;
    RowCells cells; // without the row's own code and description cells (see Value)
    std::array<TickState, kTickChannels> ticks{};
    double ask = 0, bid = 0; // last prices seen, for the tick direction
    double change_pct = 0, control_change_pct = 0;

    // An Empty value outside the row.
    const CellValue& Value(int column) const;
    // The cell's text as the grid shows it (cp1252), written now.
    std::string Cell(int column) const;
    const TickState& Tick(TickChannel channel) const {
        return ticks[static_cast<std::size_t>(channel)];
    }

private:
    friend class TableRows;
    // The row's own cell of `column`, null when the row reads its code's.
    CellValue* OwnCell(int column);
    const CellValue* OwnCell(int column) const;

    int index_ = -1;
    const QuoteFormatter* formatter_ = nullptr; // its table's
    // Cells filled from the row's own entry (code, description): (catalogue index, value).
    std::vector<std::pair<int, CellValue>> own_;
};

// The rows of one code in a table, the figures its row rules keep (net change, trend, ...) and
// the live values its rows show.
struct CodeRows {
    std::vector<int> positions;
    QuoteRowState state;
    std::vector<CellValue> cells; // by catalogue index; shorter means empty
    // Columns whose value changed since the last flush (TableRows' change list has them).
    std::vector<std::uint64_t> changed;
    // Per own column (code, description), the value SetValue last gave every row of the code,
    // until a row of it gets a cell of its own again: the code cell, written with every record,
    // then costs one compare instead of a visit to each row.
    std::vector<std::pair<int, CellValue>> own_written;
};

inline bool RowCells::empty() const {
    return code_ == nullptr || code_->cells.empty();
}
inline std::size_t RowCells::size() const {
    return code_ == nullptr ? 0 : code_->cells.size();
}
inline const CellValue& RowCells::operator[](std::size_t column) const {
    return code_->cells[column];
}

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

class TableRows final {
public:
    TableRows() = default;
    TableRows(const TableRows&) = delete;
    TableRows& operator=(const TableRows&) = delete;

    void SetObserver(RowsObserver* observer) { observer_ = observer; }
    void SetSpecialColumns(const SpecialColumns& columns) { special_ = columns; }
    const SpecialColumns& SpecialColumnIndices() const { return special_; }
    void SetHighlightMode(int mode) { highlight_mode_ = mode; }
    int HighlightMode() const { return highlight_mode_; }

    // The separators cell texts are written with (the quote feed's). A change rewrites every
    // text at the next paint: format_generation() moves.
    void SetFormatter(const QuoteFormatter& formatter);
    const QuoteFormatter& Formatter() const { return formatter_; }
    std::uint32_t format_generation() const { return format_generation_; }

    int size() const { return static_cast<int>(rows_.size()); }
    bool empty() const { return rows_.empty(); }
    const TableRow& at(int index) const { return *rows_[static_cast<std::size_t>(index)]; }
    // Positions of the rows showing `code` (without case); empty when none.
    std::span<const int> Find(std::string_view code) const;
    bool Contains(std::string_view code) const { return !Find(code).empty(); }
    std::vector<InstrumentEntry> Entries() const;
    std::vector<std::string> Codes(int first, int count) const;

    void Clear();
    // Appends rows (the code and description cells are filled, and a code already shown gets
    // the cells of its first row); one notification for the batch.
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

    // The rows of a code and its figures; null when the table does not show it. Valid until
    // the rows change (append, reorder, removal, reset).
    CodeRows* FindCode(std::string_view code);
    const CodeRows* FindCode(std::string_view code) const;

    // Live values for every row of a code. `column` is a catalogue index; a cell whose text
    // would not change is left alone (no repaint).
    void SetValue(CodeRows& code, int column, const DisplayValue& value) {
        if (column < 0 || column > 0xFFFF)
            return;
        if (IsOwnColumn(column)) {
            SetOwnValue(code, column, value);
            return;
        }
        // The common case: one value for every row of the code, one mark for all of them.
        if (PutShared(code, static_cast<std::size_t>(column), value))
            MarkCodeDirty(code, static_cast<std::uint16_t>(column));
    }
    // A new ask or bid price (`channel` Ask or Bid): flashes the cell when it moved.
    void SetPrice(const CodeRows& code, TickChannel channel, double value);
    // The mark of a trade ('+', '=', '-', ' ') for the last-price cell's tick colour.
    void SetLastMark(const CodeRows& code, char mark);
    // The figures the histogram bars are drawn from (percent).
    void SetChanges(const CodeRows& code, double change_pct, double control_change_pct);

    // A record's ticks in one visit to each row of its code: the price and mark events in
    // their order (as SetPrice and SetLastMark), then the histogram figures when not null.
    struct TickEvent {
        TickChannel channel = TickChannel::Last; // Last: `mark`; Ask or Bid: `price`
        double price = 0;
        char mark = ' ';
    };
    void ApplyTicks(const CodeRows& code, std::span<const TickEvent> events,
                    const double* change_pct, const double* control_change_pct);

    // The same by code (nothing when the table does not show it).
    void SetValue(std::string_view code, int column, const DisplayValue& value);
    void SetCellText(std::string_view code, int column, std::string_view text) {
        SetValue(code, column, DisplayValue::OfText(text));
    }
    void SetPrice(std::string_view code, TickChannel channel, double value);
    void SetLastMark(std::string_view code, char mark);
    void SetChanges(std::string_view code, double change_pct, double control_change_pct);

    // One fade step over the rows first .. first+count-1; the cells whose counter moved are
    // marked changed. True when any counter was above 0.
    bool FadeRows(int first, int count);

    // Hands out every changed cell once (row position, catalogue index), in the order of the
    // changes (a change of a code's value: its rows in table order), and forgets them.
    void TakeDirty(const std::function<void(int row, int column)>& each);
    bool HasDirty() const { return !dirty_marks_.empty(); }

private:
    // A changed cell of one row (ticks, a row's own cell).
    void MarkDirty(int position, int column) {
        const auto c = static_cast<std::size_t>(column);
        if (column < 0 || c / 64 >= dirty_words_) {
            MarkDirtySlow(position, column);
            return;
        }
        std::uint64_t& word =
            dirty_bits_[static_cast<std::size_t>(position) * dirty_words_ + c / 64];
        const std::uint64_t bit = std::uint64_t{1} << (c % 64);
        if ((word & bit) != 0)
            return;
        word |= bit;
        AddMark({nullptr, position, static_cast<std::uint16_t>(c)});
    }
    // A changed value of a code: every row of it, expanded when the changes are taken. Inline,
    // as every value the quote path changes comes through here.
    void MarkCodeDirty(CodeRows& code, std::uint16_t column) {
        const std::size_t w = column / 64;
        if (code.changed.size() <= w)
            code.changed.resize(w + 1, 0);
        const std::uint64_t bit = std::uint64_t{1} << (column % 64);
        if ((code.changed[w] & bit) != 0)
            return;
        code.changed[w] |= bit;
        AddMark({&code, -1, column});
    }
    struct DirtyMark {
        CodeRows* code = nullptr; // a code's value; null: the cell of `row` alone
        int row = -1;
        std::uint16_t column = 0;
    };
    void AddMark(const DirtyMark& mark) {
        dirty_marks_.push_back(mark);
        if (dirty_marks_.size() == 1 && observer_)
            observer_->CellsDirty();
    }
    void MarkDirtySlow(int position, int column);
    // One row's share of SetPrice, SetLastMark and SetChanges.
    void PriceTick(TableRow& row, int position, TickChannel channel, double value);
    void LastMark(TableRow& row, int position, char mark);
    void Changes(TableRow& row, int position, double change_pct, double control_change_pct);
    void WidenDirty(std::size_t words);
    // SetValue for a column some row keeps its own cell of.
    void SetOwnValue(CodeRows& code, int column, const DisplayValue& value);
    // Forgets every changed cell and sizes the change sets for the rows there are now.
    void ResetDirty();
    void Reindex();
    void Reset(std::vector<std::unique_ptr<TableRow>> rows);
    int TickColumn(TickChannel channel) const;
    // A row's own cell (code, description).
    void Put(TableRow& row, int column, const DisplayValue& value);
    // The code's value of `column`; true when its text changed.
    [[gnu::always_inline]] static bool PutShared(CodeRows& code, std::size_t column,
                                                 const DisplayValue& value) {
        if (code.cells.size() <= column) {
            if (value.format == DisplayFormat::Empty)
                return false; // empty already
            code.cells.resize(column + 1);
        }
        CellValue& cell = code.cells[column];
        if (cell.Holds(value))
            return false;
        cell.Assign(value);
        return true;
    }
    bool IsOwnColumn(int column) const {
        return static_cast<std::size_t>(column) < own_column_.size() &&
               own_column_[static_cast<std::size_t>(column)];
    }

    std::vector<std::unique_ptr<TableRow>> rows_;
    std::unordered_map<std::string, CodeRows, CodeKeyHash, CodeKeyEqual> index_;
    // The entries of index_ for the lookup of every record.
    CodeLookup<CodeRows> lookup_;
    // Changes since the last flush, in order: a code's changed value is one mark (its set of
    // changed columns is in CodeRows), a row's own change another; dirty_bits_ is the set of
    // (row position, column) marked by row, and while the changes are taken, of those handed out.
    std::size_t dirty_words_ = 1; // words of dirty_bits_ per row
    std::vector<std::uint64_t> dirty_bits_;
    std::vector<DirtyMark> dirty_marks_;
    // Every column some row keeps a cell of its own for (code and description: one or two).
    std::vector<bool> own_column_; // by catalogue index
    RowsObserver* observer_ = nullptr;
    SpecialColumns special_;
    int highlight_mode_ = 1;
    QuoteFormatter formatter_;
    std::uint32_t format_generation_ = 0;
};

} // namespace velq
