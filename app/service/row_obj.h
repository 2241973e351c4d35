#pragma once
// TRowObj: what one instrument row keeps between two quote messages. The values and the
// rules that change them (ticks, net change, performance, control change) are the quote
// codec's row state; TRowObj adds the row's identity and the cells it writes to.
#include "quotes/quote_row_state.h"

#include <string>

namespace velq {

class TRowObj : public QuoteRowState {
public:
    static constexpr int kFadeSteps = kTickFadeSteps;

    // `book` (the _Book session switch) is accepted and not stored.
    TRowObj(std::string code, bool book, std::string description);

    const std::string& Code() const { return code_; }
    std::string Description;

    // Where the row's cell values go (a grid row); nullptr keeps the values only. Not owned.
    void SetCells(QuoteCellWriter* cells) { cells_ = cells; }
    QuoteCellWriter* Cells() const { return cells_; }

    // One decoded record of this row's instrument: the values and the row's cells.
    void Apply(const QuoteRecord& record, const RowApplyOptions& options = {});

private:
    std::string code_;
    QuoteCellWriter* cells_ = nullptr;
};

} // namespace velq
