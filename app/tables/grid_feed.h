#pragma once
// How quote values reach the rows of a table: per instrument code, per catalogue column. The
// quote decoder's sink calls this for every open table; every row showing the code (compared
// without case) is updated.
#include "tables/tick_rules.h"

#include <string_view>

namespace velq {

class GridFeed {
public:
    virtual ~GridFeed() = default;
    // The text of a cell; `column` is a catalogue index.
    virtual void SetCellText(std::string_view code, int column, std::string_view text) = 0;
    // A new ask or bid price (`channel` Ask or Bid): flashes the cell when it moved.
    virtual void SetPrice(std::string_view code, TickChannel channel, double value) = 0;
    // The mark of a trade ('+', '=', '-', ' ') for the last-price cell's tick colour (the trend
    // column's text comes through SetCellText like any other cell).
    virtual void SetLastMark(std::string_view code, char mark) = 0;
    // The figures the histogram bars are drawn from (percent).
    virtual void SetChanges(std::string_view code, double change_pct,
                            double control_change_pct) = 0;
};

} // namespace velq
