#pragma once
// The quote decoder's consumer for the watchlist grids: every decoded value goes to each open
// table (the main grid's and the detached windows'), as cell texts by catalogue column, ask
// and bid prices for the tick colours, the trade mark and the percentage changes.
#include "quotes/quote_record.h"
#include "tables/column_catalogue.h"
#include "tables/grid_feed.h"

#include <cstdint>
#include <vector>

namespace velq {

class QuoteGridSink final : public QuoteSink {
public:
    // Maps the decoder's columns onto catalogue indices (by identifier).
    void SetCatalogue(const ColumnCatalogue& catalogue);
    // Not owned. Adding twice has no effect; removal is safe from inside a feed call.
    void AddFeed(GridFeed* feed);
    void RemoveFeed(GridFeed* feed);
    std::size_t feed_count() const;

    void OnRecord(const QuoteRecord& record) override;

    std::uint64_t records() const { return records_; }

private:
    void Feed(const QuoteRecord& record, GridFeed& feed) const;

    std::vector<int> column_index_; // QuoteColumn -> catalogue index, -1 when not listed
    std::vector<GridFeed*> feeds_;
    std::uint64_t records_ = 0;
};

} // namespace velq
