#include "tables/quote_grid_sink.h"

#include <algorithm>

namespace velq {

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

void QuoteGridSink::OnRecord(const QuoteRecord& record) {
    if (record.opens)
        ++records_;
    for (std::size_t i = 0; i < feeds_.size(); ++i)
        if (feeds_[i])
            Feed(record, *feeds_[i]);
    feeds_.erase(std::remove(feeds_.begin(), feeds_.end(), nullptr), feeds_.end());
}

void QuoteGridSink::Feed(const QuoteRecord& record, GridFeed& feed) const {
    for (const QuoteUpdate& u : record.updates) {
        switch (u.field) {
        case QuoteField::Ask:
            if (!u.from_book || u.level == 0)
                feed.SetPrice(record.code, TickChannel::Ask, u.number);
            break;
        case QuoteField::Bid:
            if (!u.from_book || u.level == 0)
                feed.SetPrice(record.code, TickChannel::Bid, u.number);
            break;
        case QuoteField::Last:
            feed.SetLastMark(record.code, u.mark);
            break;
        case QuoteField::ChangePct:
            feed.SetChanges(record.code, u.number, 0);
            break;
        default:
            break;
        }
        const auto at = static_cast<std::size_t>(u.column);
        if (at >= column_index_.size() || u.text.empty())
            continue;
        const int column = column_index_[at];
        if (column >= 0)
            feed.SetCellText(record.code, column, u.text);
    }
}

} // namespace velq
