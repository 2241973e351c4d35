/*
 * Keeps a table's rows together with, for each code, a CodeRows that links every row showing that
 * code, so one quote update reaches all of them. Reindex and Append keep index_, lookup_, each
 * row's index_ and its code pointer in step, and Reorder, Remove, Move and Clear all rebuild
 * through Reset. Cell, tick and change writes mark cells dirty, either for one row or for a whole
 * code, and TakeDirty hands each changed cell to the caller once and then forgets it. Own cells
 * written through Put, as Append and SetDescription do for code and description, win over a code's
 * shared cells.
 */
#include "tables/table_rows.h"

#include <algorithm>

namespace velq {

namespace {
// Returned by reference for columns outside a row's cells, so it needs static lifetime.
const CellValue kEmptyCell{};
// Used by Cell for a row that has no formatter.
const QuoteFormatter kPlainFormatter;
} // namespace

// Linear search of the row's small own-cell list; the first match is returned, and nullptr when
// the row has no own cell there.
CellValue* TableRow::OwnCell(int column) {
    for (auto& [at, value] : own_)
        if (at == column)
            return &value;
    return nullptr;
}

const CellValue* TableRow::OwnCell(int column) const {
    // Reuses the non-const search, which only reads.
    return const_cast<TableRow*>(this)->OwnCell(column);
}

// An own cell wins over the shared cell. A negative column or one past cells gives the shared
// empty value.
const CellValue& TableRow::Value(int column) const {
    if (const CellValue* own = OwnCell(column))
        return *own;
    if (column < 0 || static_cast<std::size_t>(column) >= cells.size())
        return kEmptyCell;
    return cells[static_cast<std::size_t>(column)];
}

// Formats into a stack buffer of kMaxDisplayText characters and copies the text out, using the
// table's formatter when the row has one.
std::string TableRow::Cell(int column) const {
    char buf[kMaxDisplayText];
    return std::string(
        (formatter_ != nullptr ? *formatter_ : kPlainFormatter).Format(Value(column).view(), buf));
}

SpecialColumns SpecialColumnsOf(const ColumnCatalogue& catalogue) {
    SpecialColumns c;
    c.code = catalogue.IndexOf("CO_CODICE");
    c.description = catalogue.IndexOf("CO_DESCRIZ");
    c.last = catalogue.IndexOf("CO_PREZZO");
    c.ask = catalogue.IndexOf("CO_VEN");
    c.bid = catalogue.IndexOf("CO_ACQ");
    c.trend = catalogue.IndexOf("CO_TENDENZA");
    c.change = catalogue.IndexOf("CO_VAR");
    c.control_change = catalogue.IndexOf("CO_VARCONTROLLO");
    return c;
}

// Only a change to either separator replaces the formatter and bumps format_generation_; a
// formatter with the same separators leaves both as they are.
void TableRows::SetFormatter(const QuoteFormatter& formatter) {
    if (formatter.DecimalSeparator() == formatter_.DecimalSeparator() &&
        formatter.ThousandsSeparator() == formatter_.ThousandsSeparator())
        return;
    formatter_ = formatter;
    ++format_generation_;
}

// The span views the code's positions vector, so it holds only until the next Append or Reindex
// changes that vector. An unknown code gives an empty span.
std::span<const int> TableRows::Find(std::string_view code) const {
    const CodeRows* rows = lookup_.Find(code);
    if (rows == nullptr)
        return {};
    return rows->positions;
}

const CodeRows* TableRows::FindCode(std::string_view code) const {
    return lookup_.Find(code);
}

CodeRows* TableRows::FindCode(std::string_view code) {
    return lookup_.Find(code);
}

// Built from each row's code and description fields in row order, not from the cell values.
std::vector<InstrumentEntry> TableRows::Entries() const {
    std::vector<InstrumentEntry> out;
    out.reserve(rows_.size());
    for (const auto& row : rows_)
        out.push_back({row->code, row->description});
    return out;
}

// Clamps the range to the rows. Codes(-2, 5) on ten rows computes end = min(10, 3) = 3 and raises
// the start to 0, so it gives rows 0 to 2.
std::vector<std::string> TableRows::Codes(int first, int count) const {
    std::vector<std::string> out;
    const int end = std::min(size(), first + std::max(count, 0));
    for (int i = std::max(first, 0); i < end; ++i)
        out.push_back(rows_[static_cast<std::size_t>(i)]->code);
    return out;
}

void TableRows::Reindex() {
    // The figures of a code that stays (a sort, a move) are kept.
    for (auto& [code, entry] : index_)
        entry.positions.clear();
    // Each row gets its position and the table's formatter and joins its code's positions in row
    // order; a code seen for the first time gets a new CodeRows.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rows_[i]->index_ = static_cast<int>(i);
        rows_[i]->formatter_ = &formatter_;
        auto it = index_.find(rows_[i]->code);
        if (it == index_.end())
            it = index_
                     .emplace(rows_[i]->code,
                              CodeRows{{}, QuoteRowState(rows_[i]->code), {}, {}, {}})
                     .first;
        it->second.positions.push_back(static_cast<int>(i));
        rows_[i]->cells.code_ = &it->second;
    }
    // Codes that no row shows any more are dropped, and lookup_ is rebuilt so that it lists only
    // the entries that remain.
    std::erase_if(index_, [](const auto& entry) { return entry.second.positions.empty(); });
    lookup_.Clear();
    for (auto& [code, entry] : index_)
        lookup_.Insert(code, &entry);
}

// The observer is told before rows_ is replaced and again after the index is rebuilt.
void TableRows::Reset(std::vector<std::unique_ptr<TableRow>> rows) {
    if (observer_)
        observer_->RowsAboutToReset();
    rows_ = std::move(rows);
    // A reset repaints everything: pending cell changes are moot.
    ResetDirty();
    // Reindex comes after ResetDirty because the pending marks may point at CodeRows that Reindex
    // erases for codes no row shows now.
    Reindex();
    if (observer_)
        observer_->RowsReset();
}

void TableRows::Clear() {
    Reset({});
}

// An empty list does nothing, not even observer calls. The observer range is inclusive: appending
// 3 rows to 10 reports 10 to 12.
void TableRows::Append(const std::vector<InstrumentEntry>& entries) {
    if (entries.empty())
        return;
    const int first = size();
    if (observer_)
        observer_->RowsAboutToAppend(first, first + static_cast<int>(entries.size()) - 1);
    rows_.reserve(rows_.size() + entries.size());
    for (const InstrumentEntry& entry : entries) {
        auto row = std::make_unique<TableRow>();
        row->code = entry.code;
        row->description = entry.description;
        row->formatter_ = &formatter_;
        row->index_ = static_cast<int>(rows_.size());
        auto it = index_.find(row->code);
        // Append does not rebuild lookup_, so a new code is inserted into it right away.
        if (it == index_.end()) {
            it =
                index_.emplace(row->code, CodeRows{{}, QuoteRowState(row->code), {}, {}, {}}).first;
            lookup_.Insert(it->first, &it->second);
        } else if (!it->second.positions.empty()) {
            // The code is shown already: the new row starts with what the other one shows (its
            // values are the code's already).
            const TableRow& shown = *rows_[static_cast<std::size_t>(it->second.positions[0])];
            row->own_ = shown.own_;
            row->ticks = shown.ticks;
            row->ask = shown.ask;
            row->bid = shown.bid;
            row->change_pct = shown.change_pct;
            row->control_change_pct = shown.control_change_pct;
        }
        it->second.positions.push_back(row->index_);
        row->cells.code_ = &it->second;
        // Put also clears the code's own_written, since the new row may not show what the code's
        // other rows were given.
        Put(*row, special_.description, DisplayValue::OfText(entry.description));
        Put(*row, special_.code, DisplayValue::OfText(entry.code));
        rows_.push_back(std::move(row));
    }
    // The dirty bits grow by whole rows at the current width, and new rows start clean.
    dirty_bits_.resize(rows_.size() * dirty_words_, 0);
    if (observer_)
        observer_->RowsAppended();
}

// Moves rows out in the given order, and rows left unlisted are destroyed when Reset replaces
// rows_. For example, {2, 0} on three rows keeps rows 2 and 0 and drops row 1.
void TableRows::Reorder(const std::vector<int>& order) {
    std::vector<std::unique_ptr<TableRow>> rows;
    rows.reserve(order.size());
    for (int position : order) {
        if (position < 0 || position >= size() || !rows_[static_cast<std::size_t>(position)])
            continue; // out of range or listed twice
        rows.push_back(std::move(rows_[static_cast<std::size_t>(position)]));
    }
    Reset(std::move(rows));
}

// Turns the removal into a kept order. Positions {3, 1, 3} on five rows sort to {1, 3, 3} and keep
// 0, 2 and 4; repeated or out-of-range positions remove nothing extra.
void TableRows::Remove(std::vector<int> positions) {
    std::sort(positions.begin(), positions.end());
    std::vector<int> keep;
    keep.reserve(rows_.size());
    std::size_t p = 0;
    for (int i = 0; i < size(); ++i) {
        while (p < positions.size() && positions[p] < i)
            ++p;
        if (p < positions.size() && positions[p] == i)
            continue;
        keep.push_back(i);
    }
    Reorder(keep);
}

// Moved rows keep their relative order and go in at row `before`, and a `before` outside the rows
// puts them at the end. With five rows, moving {1, 3} before 0 gives 1, 3, 0, 2, 4, and moving
// them before 4 gives 0, 2, 1, 3, 4.
void TableRows::Move(std::vector<int> positions, int before) {
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    std::vector<bool> moving(rows_.size(), false);
    for (int position : positions)
        if (position >= 0 && position < size())
            moving[static_cast<std::size_t>(position)] = true;
    std::vector<int> order;
    order.reserve(rows_.size());
    auto insert_moving = [&] {
        for (int position : positions)
            if (position >= 0 && position < size())
                order.push_back(position);
    };
    bool inserted = false;
    for (int i = 0; i < size(); ++i) {
        if (i == before) {
            insert_moving();
            inserted = true;
        }
        if (!moving[static_cast<std::size_t>(i)])
            order.push_back(i);
    }
    if (!inserted)
        insert_moving();
    Reorder(order);
}

// A negative column is ignored. Any own write clears the code's own_written, so the next
// SetOwnValue goes through every row again, and own_column_ records each column that some row
// keeps an own cell for.
void TableRows::Put(TableRow& row, int column, const DisplayValue& value) {
    if (column < 0)
        return;
    if (CodeRows* code = lookup_.Find(row.code))
        code->own_written.clear(); // its rows may differ now
    if (CellValue* own = row.OwnCell(column)) {
        own->Assign(value);
        return;
    }
    row.own_.emplace_back(column, CellValue{});
    row.own_.back().second.Assign(value);
    if (own_column_.size() <= static_cast<std::size_t>(column))
        own_column_.resize(static_cast<std::size_t>(column) + 1, false);
    own_column_[static_cast<std::size_t>(column)] = true;
}

// Updates every row of the code, setting both the description field and its own cell and marking
// that cell dirty; an unknown code changes nothing.
void TableRows::SetDescription(std::string_view code, std::string_view description) {
    const CodeRows* rows = FindCode(code);
    if (rows == nullptr)
        return;
    for (int position : rows->positions) {
        TableRow& row = *rows_[static_cast<std::size_t>(position)];
        row.description = std::string(description);
        if (special_.description >= 0) {
            Put(row, special_.description, DisplayValue::OfText(description));
            MarkDirty(position, special_.description);
        }
    }
}

// Clears the code-wide changed bits that pending code marks had set, then drops the marks and
// zeroes every dirty bit at the current width.
void TableRows::ResetDirty() {
    for (const DirtyMark& mark : dirty_marks_)
        if (mark.code != nullptr)
            std::fill(mark.code->changed.begin(), mark.code->changed.end(), 0);
    dirty_marks_.clear();
    dirty_bits_.assign(rows_.size() * dirty_words_, 0);
}

// Negative columns and columns above 0xFFFF are dropped, since cells carry the column in 16 bits.
// Otherwise the words are first widened to cover the column; column 130 needs 130/64 + 1 = 3
// words.
void TableRows::MarkDirtySlow(int position, int column) {
    if (column < 0 || column > 0xFFFF)
        return;
    WidenDirty(static_cast<std::size_t>(column) / 64 + 1);
    MarkDirty(position, column);
}

// A column past the words each row has: widen them all (once per new width).
void TableRows::WidenDirty(std::size_t words) {
    // Each row's existing words are copied into the wider layout, and the added words start at
    // zero.
    std::vector<std::uint64_t> wider(rows_.size() * words, 0);
    for (std::size_t r = 0; r < rows_.size(); ++r)
        std::copy_n(dirty_bits_.begin() + static_cast<std::ptrdiff_t>(r * dirty_words_),
                    dirty_words_, wider.begin() + static_cast<std::ptrdiff_t>(r * words));
    dirty_bits_.swap(wider);
    dirty_words_ = words;
}

int TableRows::TickColumn(TickChannel channel) const {
    switch (channel) {
    case TickChannel::Last:
        return special_.last;
    case TickChannel::Ask:
        return special_.ask;
    case TickChannel::Bid:
        return special_.bid;
    }
    return -1;
}

// A code or description column: rows that keep their own cell are written one by one.
void TableRows::SetOwnValue(CodeRows& code, int column, const DisplayValue& value) {
    CellValue* written = nullptr;
    for (auto& [c, v] : code.own_written)
        if (c == column)
            written = &v;
    // The shared cell is written once for the whole code, by the first row that has no own cell,
    // and its change result is reused for the rest.
    if (written != nullptr && written->Holds(value))
        return; // every row of the code shows it already
    if (written == nullptr)
        written = &code.own_written.emplace_back(column, CellValue{}).second;
    written->Assign(value);
    const auto at = static_cast<std::size_t>(column);
    bool shared_written = false;
    bool shared_changed = false;
    for (int position : code.positions) {
        TableRow& row = *rows_[static_cast<std::size_t>(position)];
        bool changed = false;
        if (CellValue* own = row.OwnCell(column)) {
            changed = !own->Holds(value);
            if (changed)
                own->Assign(value);
        } else {
            if (!shared_written) {
                shared_written = true;
                shared_changed = PutShared(code, at, value);
            }
            changed = shared_changed;
        }
        if (changed)
            MarkDirty(position, column);
    }
}

// Any channel other than Ask keeps its last price in row.bid, and callers pass only Ask or Bid.
// The cell is marked only when the tick state itself changes.
void TableRows::PriceTick(TableRow& row, int position, TickChannel channel, double value) {
    TickState& tick = row.ticks[static_cast<std::size_t>(channel)];
    double& stored = channel == TickChannel::Ask ? row.ask : row.bid;
    const TickState before = tick;
    ApplyPriceTick(tick, stored, value, highlight_mode_);
    if (!(tick == before))
        MarkDirty(position, TickColumn(channel));
}

void TableRows::LastMark(TableRow& row, int position, char mark) {
    TickState& tick = row.ticks[static_cast<std::size_t>(TickChannel::Last)];
    const TickState before = tick;
    ApplyLastMark(tick, mark, highlight_mode_);
    if (!(tick == before))
        MarkDirty(position, special_.last);
}

// The comparisons are exact, so any different figure marks its cell.
void TableRows::Changes(TableRow& row, int position, double change_pct, double control_change_pct) {
    if (row.change_pct != change_pct) {
        row.change_pct = change_pct;
        MarkDirty(position, special_.change);
        MarkDirty(position, special_.control_change); // its bar colour follows the change
    }
    if (row.control_change_pct != control_change_pct) {
        row.control_change_pct = control_change_pct;
        MarkDirty(position, special_.control_change);
    }
}

void TableRows::SetPrice(const CodeRows& code, TickChannel channel, double value) {
    if (channel == TickChannel::Last)
        return; // the last price ticks by the trade's mark
    for (int position : code.positions)
        PriceTick(*rows_[static_cast<std::size_t>(position)], position, channel, value);
}

void TableRows::SetLastMark(const CodeRows& code, char mark) {
    for (int position : code.positions)
        LastMark(*rows_[static_cast<std::size_t>(position)], position, mark);
}

void TableRows::SetChanges(const CodeRows& code, double change_pct, double control_change_pct) {
    for (int position : code.positions)
        Changes(*rows_[static_cast<std::size_t>(position)], position, change_pct,
                control_change_pct);
}

// For each row every event is applied in record order and then the changes. A null change_pct
// skips the changes, and only then is control_change_pct left unread.
void TableRows::ApplyTicks(const CodeRows& code, std::span<const TickEvent> events,
                           const double* change_pct, const double* control_change_pct) {
    for (int position : code.positions) {
        TableRow& row = *rows_[static_cast<std::size_t>(position)];
        for (const TickEvent& e : events) {
            if (e.channel == TickChannel::Last)
                LastMark(row, position, e.mark);
            else
                PriceTick(row, position, e.channel, e.price);
        }
        if (change_pct != nullptr)
            Changes(row, position, *change_pct, *control_change_pct);
    }
}

// These overloads look the code up and do nothing when the table does not show it.
void TableRows::SetValue(std::string_view code, int column, const DisplayValue& value) {
    if (CodeRows* rows = FindCode(code))
        SetValue(*rows, column, value);
}

void TableRows::SetPrice(std::string_view code, TickChannel channel, double value) {
    if (const CodeRows* rows = FindCode(code))
        SetPrice(*rows, channel, value);
}

void TableRows::SetLastMark(std::string_view code, char mark) {
    if (const CodeRows* rows = FindCode(code))
        SetLastMark(*rows, mark);
}

void TableRows::SetChanges(std::string_view code, double change_pct, double control_change_pct) {
    if (const CodeRows* rows = FindCode(code))
        SetChanges(*rows, change_pct, control_change_pct);
}

// Steps the fade of every tick channel on rows first to first+count-1, clamped as in Codes, and
// marks the channel's column for each step taken. Returns whether any cell changed.
bool TableRows::FadeRows(int first, int count) {
    bool any = false;
    const int end = std::min(size(), first + std::max(count, 0));
    for (int i = std::max(first, 0); i < end; ++i) {
        TableRow& row = *rows_[static_cast<std::size_t>(i)];
        for (int c = 0; c < kTickChannels; ++c) {
            if (FadeStep(row.ticks[static_cast<std::size_t>(c)])) {
                any = true;
                MarkDirty(i, TickColumn(static_cast<TickChannel>(c)));
            }
        }
    }
    return any;
}

void TableRows::TakeDirty(const std::function<void(int row, int column)>& each) {
    if (dirty_marks_.empty())
        return;
    // The marks are swapped out and the vector is swapped back later, so its allocation survives
    // from frame to frame.
    std::vector<DirtyMark> marks;
    marks.swap(dirty_marks_);
    // The cells in order, each once: a row's own mark set its bit when it was made, and a
    // code's mark sets the bits of its rows here, skipping those marked (or handed out) already.
    std::vector<std::pair<int, std::uint16_t>> cells;
    cells.reserve(marks.size());
    for (const DirtyMark& mark : marks) {
        if (mark.code == nullptr) {
            cells.emplace_back(mark.row, mark.column);
            continue;
        }
        // The code's changed bit for this column is cleared as its mark is turned into cells.
        mark.code->changed[mark.column / 64] &= ~(std::uint64_t{1} << (mark.column % 64));
        const std::size_t w = mark.column / 64;
        // A code mark can name a column past the current width, so the words are widened before
        // indexing into dirty_bits_.
        if (w >= dirty_words_)
            WidenDirty(w + 1);
        const std::uint64_t bit = std::uint64_t{1} << (mark.column % 64);
        for (int position : mark.code->positions) {
            std::uint64_t& word =
                dirty_bits_[static_cast<std::size_t>(position) * dirty_words_ + w];
            // Rows that already hold the bit, from their own mark or an earlier code mark in this
            // call, are skipped, so each cell is listed once.
            if ((word & bit) == 0) {
                word |= bit;
                cells.emplace_back(position, mark.column);
            }
        }
    }
    // Forgotten before anyone is told: a change made while the cells are handed out comes
    // with the next call.
    for (const auto& [row, column] : cells)
        dirty_bits_[static_cast<std::size_t>(row) * dirty_words_ + column / 64] = 0;
    dirty_marks_.swap(marks);
    dirty_marks_.clear(); // keeps its room for the next frame
    // Cells go out in the order their marks were made.
    for (const auto& [row, column] : cells)
        each(row, column);
}

} // namespace velq
