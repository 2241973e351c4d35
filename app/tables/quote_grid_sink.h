#pragma once
// The quote decoder's consumer for the watchlist grids: every decoded record goes to each open
// table (the main grid's and the detached windows'), as cell texts by catalogue column, ask
// and bid prices for the tick colours, the trade mark and the histogram figures. The figures a
// row computes from its own prices (trend mark, net change, performance, change against the
// control price) follow the same row rules as the session's rows, kept here per code.
#include "quotes/code_key.h"
#include "quotes/quote_record.h"
#include "quotes/quote_row_state.h"
#include "tables/column_catalogue.h"
#include "tables/grid_feed.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace velq {

class QuoteGridSink final : public QuoteSink {
public:
    QuoteGridSink();
    ~QuoteGridSink() override;

    // Maps the decoder's columns onto catalogue indices (by identifier); columns the decoder
    // addresses by definition index map one to one (the catalogue is the definitions' list).
    void SetCatalogue(const ColumnCatalogue& catalogue);
    // Not owned. Adding twice has no effect; removal is safe from inside a feed call.
    void AddFeed(GridFeed* feed);
    void RemoveFeed(GridFeed* feed);
    std::size_t feed_count() const;

    void OnRecord(const QuoteRecord& record) override;

    std::uint64_t records() const { return records_; }
    // Codes whose row figures are kept.
    std::size_t code_count() const { return states_.size(); }

private:
    class CellsOf;
    friend class CellsOf;

    QuoteRowState& StateOf(std::string_view code);
    void Feed(const QuoteRecord& record, const QuoteRowState& row, bool figures_moved,
              GridFeed& feed) const;

    std::vector<int> column_index_; // QuoteColumn -> catalogue index, -1 when not listed
    int catalogue_size_ = 0;
    std::vector<GridFeed*> feeds_;
    std::unordered_map<std::string, std::unique_ptr<QuoteRowState>, CodeKeyHash, CodeKeyEqual>
        states_;
    // The cells one record changes (catalogue index, value), gathered before they go to the
    // feeds; Text values point into the record.
    std::vector<std::pair<int, DisplayValue>> cells_;
    std::uint64_t records_ = 0;
};

} // namespace velq
