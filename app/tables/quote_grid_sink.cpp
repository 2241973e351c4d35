/*
 * Fans each decoded quote record out to the registered feeds: OnRecord runs the shared row rules
 * on a per-code QuoteRowState, CellsOf collects the changed cells by catalogue index into cells_,
 * and Feed replays them with price, trade-mark and histogram updates on every feed. SetCatalogue
 * must run first for named columns to land.
 */
#include "tables/quote_grid_sink.h"

#include "quotes/quote_row_apply.h"

#include <algorithm>

namespace velq {

namespace {
// Used when a record carries no formatter of its own.
const QuoteFormatter kPlainFormatter;
} // namespace

// The row rules' cell store: catalogue indices and values, gathered for the feeds.
class QuoteGridSink::CellsOf {
public:
    explicit CellsOf(QuoteGridSink& sink) : sink_(sink) {}

    void SetCell(QuoteColumn column, int column_index, const DisplayValue& value) {
        // The trend cell is written for every trade instead (below): a row added to a table
        // after the mark last changed still gets it.
        if (column == QuoteColumn::CO_TENDENZA)
            return;
        // A named column goes where SetCatalogue placed it, possibly nowhere; an unnamed one uses
        // its definition index directly when it lies inside the catalogue.
        int at = -1;
        if (column != QuoteColumn::None)
            at = sink_.column_index_[static_cast<std::size_t>(column)];
        else if (column_index >= 0 && column_index < sink_.catalogue_size_)
            at = column_index;
        if (at >= 0)
            sink_.cells_.emplace_back(at, value);
    }

private:
    QuoteGridSink& sink_;
};

QuoteGridSink::QuoteGridSink() : column_index_(static_cast<std::size_t>(QuoteColumn::Count), -1) {}

QuoteGridSink::~QuoteGridSink() = default;

void QuoteGridSink::SetCatalogue(const ColumnCatalogue& catalogue) {
    column_index_.assign(static_cast<std::size_t>(QuoteColumn::Count), -1);
    for (int i = 0; i < catalogue.size(); ++i) {
        const QuoteColumn column = QuoteColumnFromName(catalogue.At(i)->Identificatore);
        if (column == QuoteColumn::None)
            continue;
        int& slot = column_index_[static_cast<std::size_t>(column)];
        if (slot < 0) // the first of two equal identifiers wins, as the lookups do
            slot = i;
    }
    catalogue_size_ = catalogue.size();
}

void QuoteGridSink::AddFeed(GridFeed* feed) {
    if (feed && std::find(feeds_.begin(), feeds_.end(), feed) == feeds_.end())
        feeds_.push_back(feed);
}

void QuoteGridSink::RemoveFeed(GridFeed* feed) {
    // Emptied in place: a walk in progress keeps its positions.
    std::replace(feeds_.begin(), feeds_.end(), feed, static_cast<GridFeed*>(nullptr));
}

std::size_t QuoteGridSink::feed_count() const {
    return static_cast<std::size_t>(
        std::count_if(feeds_.begin(), feeds_.end(), [](GridFeed* f) { return f != nullptr; }));
}

QuoteRowState& QuoteGridSink::StateOf(std::string_view code) {
    const auto it = states_.find(code);
    if (it != states_.end())
        return *it->second;
    // Rows are created on first sight of a code and never erased, so code_count only grows.
    return *states_.emplace(std::string(code), std::make_unique<QuoteRowState>(code)).first->second;
}

void QuoteGridSink::OnRecord(const QuoteRecord& record) {
    if (record.opens)
        ++records_;
    // With no feed the row rules are skipped, so the row state misses this record's figures.
    if (feed_count() == 0)
        return;
    QuoteRowState& row = StateOf(record.code);
    // Figures are captured before the rules run so Feed can tell whether the histogram must be
    // redrawn.
    const double change_before = row.ChangePct;
    const double control_before = row.ControlChangePct;
    cells_.clear();
    CellsOf cells(*this);
    // The grids keep their own tick state (TableRows): the row rules only compute figures.
    RowApplyOptions options;
    options.tick_colouring = false;
    ApplyQuoteRecordTo(row, record, cells, options);
    // The index loop rereads the size: a feed removed during its own call becomes null and is
    // skipped, and one added meanwhile is fed this record too.
    for (std::size_t i = 0; i < feeds_.size(); ++i)
        if (feeds_[i])
            Feed(record, row,
                 change_before != row.ChangePct || control_before != row.ControlChangePct,
                 *feeds_[i]);
    // Null slots left by RemoveFeed are compacted only after the walk.
    feeds_.erase(std::remove(feeds_.begin(), feeds_.end(), nullptr), feeds_.end());
}

void QuoteGridSink::Feed(const QuoteRecord& record, const QuoteRowState& row, bool figures_moved,
                         GridFeed& feed) const {
    const int trend = column_index_[static_cast<std::size_t>(QuoteColumn::CO_TENDENZA)];
    bool changes = figures_moved;
    for (const QuoteUpdate& u : record.updates) {
        switch (u.field) {
        case QuoteField::Ask:
            // Book updates count only at level 0; deeper levels never flash the cell.
            if (!u.from_book || u.level == 0)
                feed.SetPrice(record.code, TickChannel::Ask, u.number);
            break;
        case QuoteField::Bid:
            if (!u.from_book || u.level == 0)
                feed.SetPrice(record.code, TickChannel::Bid, u.number);
            break;
        case QuoteField::Last:
            feed.SetLastMark(record.code, u.mark);
            // The trend cell is written from the trade mark on every trade, since CellsOf drops
            // it.
            if (trend >= 0)
                feed.SetCellText(record.code, trend, detail::TrendValue(u.mark).text);
            changes = true;
            break;
        case QuoteField::ChangePct:
        case QuoteField::ControlPrice:
            changes = true;
            break;
        default:
            break;
        }
    }
    const QuoteFormatter& formatter =
        record.formatter != nullptr ? *record.formatter : kPlainFormatter;
    for (const auto& [column, value] : cells_) {
        char text[kMaxDisplayText];
        feed.SetCellText(record.code, column, formatter.Format(value, text));
    }
    // SetChanges is sent when the figures moved or the record carried a last, change or
    // control-price update, even if the figures stayed equal.
    if (changes)
        feed.SetChanges(record.code, row.ChangePct, row.ControlChangePct);
}

} // namespace velq
