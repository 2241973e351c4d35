#include "tables/table_rows.h"

#include "base/ascii.h"

#include <algorithm>

namespace velq {

namespace {
const std::string kEmpty;
} // namespace

const std::string& TableRow::Cell(int column) const {
    if (column < 0 || static_cast<std::size_t>(column) >= cells.size())
        return kEmpty;
    return cells[static_cast<std::size_t>(column)];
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

std::size_t TableRows::KeyHash::operator()(std::string_view key) const noexcept {
    std::uint64_t h = 14695981039346656037ull; // FNV-1a over the upper-cased bytes
    for (char c : key) {
        h ^= static_cast<unsigned char>(AsciiUpper(c));
        h *= 1099511628211ull;
    }
    return static_cast<std::size_t>(h);
}

bool TableRows::KeyEqual::operator()(std::string_view a, std::string_view b) const noexcept {
    return EqualsNoCase(a, b);
}

std::span<const int> TableRows::Find(std::string_view code) const {
    const auto it = index_.find(code);
    if (it == index_.end())
        return {};
    return it->second;
}

std::vector<InstrumentEntry> TableRows::Entries() const {
    std::vector<InstrumentEntry> out;
    out.reserve(rows_.size());
    for (const auto& row : rows_)
        out.push_back({row->code, row->description});
    return out;
}

std::vector<std::string> TableRows::Codes(int first, int count) const {
    std::vector<std::string> out;
    const int end = std::min(size(), first + std::max(count, 0));
    for (int i = std::max(first, 0); i < end; ++i)
        out.push_back(rows_[static_cast<std::size_t>(i)]->code);
    return out;
}

void TableRows::Reindex() {
    last_valid_ = false;
    index_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rows_[i]->index_ = static_cast<int>(i);
        index_[rows_[i]->code].push_back(static_cast<int>(i));
    }
}

void TableRows::Reset(std::vector<std::unique_ptr<TableRow>> rows) {
    if (observer_)
        observer_->RowsAboutToReset();
    // A reset repaints everything: pending cell changes are moot.
    for (auto& row : rows) {
        row->queued_ = false;
        row->dirty_.clear();
    }
    dirty_rows_.clear();
    rows_ = std::move(rows);
    Reindex();
    if (observer_)
        observer_->RowsReset();
}

void TableRows::Clear() {
    Reset({});
}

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
        auto put = [&](int column, const std::string& text) {
            if (column < 0)
                return;
            if (row->cells.size() <= static_cast<std::size_t>(column))
                row->cells.resize(static_cast<std::size_t>(column) + 1);
            row->cells[static_cast<std::size_t>(column)] = text;
        };
        put(special_.description, entry.description);
        put(special_.code, entry.code);
        row->index_ = static_cast<int>(rows_.size());
        index_[row->code].push_back(row->index_);
        last_valid_ = false; // a new code may now have rows
        rows_.push_back(std::move(row));
    }
    if (observer_)
        observer_->RowsAppended();
}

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

void TableRows::SetDescription(std::string_view code, std::string_view description) {
    EachRow(code, [&](TableRow& row) {
        row.description = std::string(description);
        if (special_.description >= 0) {
            if (row.cells.size() <= static_cast<std::size_t>(special_.description))
                row.cells.resize(static_cast<std::size_t>(special_.description) + 1);
            row.cells[static_cast<std::size_t>(special_.description)] = row.description;
            MarkDirty(row, special_.description);
        }
    });
}

template <class F> void TableRows::EachRow(std::string_view code, F&& f) {
    if (!last_valid_ || code != last_code_) {
        const auto it = index_.find(code);
        last_valid_ = true;
        last_code_.assign(code);
        last_rows_ = it == index_.end() ? nullptr : &it->second;
    }
    if (!last_rows_)
        return;
    for (int position : *last_rows_)
        f(*rows_[static_cast<std::size_t>(position)]);
}

void TableRows::MarkDirty(TableRow& row, int column) {
    if (column < 0 || column > 0xFFFF)
        return;
    const auto c = static_cast<std::uint16_t>(column);
    if (std::find(row.dirty_.begin(), row.dirty_.end(), c) == row.dirty_.end())
        row.dirty_.push_back(c);
    if (!row.queued_) {
        row.queued_ = true;
        const bool first = dirty_rows_.empty();
        dirty_rows_.push_back(&row);
        if (first && observer_)
            observer_->CellsDirty();
    }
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

void TableRows::SetCellText(std::string_view code, int column, std::string_view text) {
    if (column < 0 || column > 0xFFFF)
        return;
    EachRow(code, [&](TableRow& row) {
        if (row.cells.size() <= static_cast<std::size_t>(column))
            row.cells.resize(static_cast<std::size_t>(column) + 1);
        std::string& cell = row.cells[static_cast<std::size_t>(column)];
        if (cell == text)
            return;
        cell.assign(text);
        MarkDirty(row, column);
    });
}

void TableRows::SetPrice(std::string_view code, TickChannel channel, double value) {
    if (channel == TickChannel::Last)
        return; // the last price ticks by the trade's mark
    EachRow(code, [&](TableRow& row) {
        TickState& tick = row.ticks[static_cast<std::size_t>(channel)];
        double& stored = channel == TickChannel::Ask ? row.ask : row.bid;
        const TickState before = tick;
        ApplyPriceTick(tick, stored, value, highlight_mode_);
        if (!(tick == before))
            MarkDirty(row, TickColumn(channel));
    });
}

void TableRows::SetLastMark(std::string_view code, char mark) {
    EachRow(code, [&](TableRow& row) {
        TickState& tick = row.ticks[static_cast<std::size_t>(TickChannel::Last)];
        const TickState before = tick;
        ApplyLastMark(tick, mark, highlight_mode_);
        if (!(tick == before))
            MarkDirty(row, special_.last);
    });
}

void TableRows::SetChanges(std::string_view code, double change_pct, double control_change_pct) {
    EachRow(code, [&](TableRow& row) {
        if (row.change_pct != change_pct) {
            row.change_pct = change_pct;
            MarkDirty(row, special_.change);
            MarkDirty(row, special_.control_change); // its bar colour follows the change
        }
        if (row.control_change_pct != control_change_pct) {
            row.control_change_pct = control_change_pct;
            MarkDirty(row, special_.control_change);
        }
    });
}

bool TableRows::FadeRows(int first, int count) {
    bool any = false;
    const int end = std::min(size(), first + std::max(count, 0));
    for (int i = std::max(first, 0); i < end; ++i) {
        TableRow& row = *rows_[static_cast<std::size_t>(i)];
        for (int c = 0; c < kTickChannels; ++c) {
            if (FadeStep(row.ticks[static_cast<std::size_t>(c)])) {
                any = true;
                MarkDirty(row, TickColumn(static_cast<TickChannel>(c)));
            }
        }
    }
    return any;
}

void TableRows::TakeDirty(const std::function<void(int row, int column)>& each) {
    std::vector<TableRow*> rows;
    rows.swap(dirty_rows_);
    for (TableRow* row : rows) {
        row->queued_ = false;
        std::vector<std::uint16_t> columns;
        columns.swap(row->dirty_);
        for (std::uint16_t column : columns)
            each(row->index_, column);
    }
}

} // namespace velq
