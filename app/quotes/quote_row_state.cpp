/*
 * Adapts the row rules to any QuoteCellWriter: ApplyQuoteRecord runs ApplyQuoteRecordTo into a
 * stack BatchingCells, which gathers up to 64 changes per SetCells call and then flushes the rest.
 */
#include "quotes/quote_row_state.h"

#include "quotes/quote_row_apply.h"

#include <cmath>
#include <new>

namespace velq {
namespace {

// Gathers a record's cell changes and hands them to a QuoteCellWriter in one call.
class BatchingCells {
public:
    explicit BatchingCells(QuoteCellWriter& writer) : writer_(writer) {}

    void SetCell(QuoteColumn column, int column_index, const DisplayValue& value) {
        // A 65th change first sends the 64 already pending, so a long record takes several calls.
        if (count_ == kBatch)
            Flush();
        QuoteCellChange* c = new (&pending_.item[count_++]) QuoteCellChange;
        c->column = column;
        c->column_index = column_index;
        c->value = value;
    }
    void Flush() {
        if (count_ > 0)
            writer_.SetCells(std::span<const QuoteCellChange>(pending_.item, count_));
        count_ = 0;
    }

private:
    static constexpr std::size_t kBatch = 64;

    QuoteCellWriter& writer_;
    // Constructed as used: a record changes a dozen cells, not kBatch.
    union Pending {
        // The empty constructor leaves the array unbuilt; each element is constructed by placement
        // new when it is filled.
        Pending() {}
        QuoteCellChange item[kBatch];
    } pending_;
    std::size_t count_ = 0;
};

} // namespace

QuoteRowState::QuoteRowState(std::string_view code) {
    if (code.size() >= 2 && code[0] == 'F' && code[1] == 'C')
        LevelKind = 'F';
}

bool ChangeCellIsBlank(double change_pct, const QuoteRowState& row) {
    // For example, a change of 0.005 with Open and Last both 0 is blank; 0.02, or any change once
    // Last is set, is shown.
    return std::fabs(change_pct) <= 0.01 && row.Open == 0 && row.Last == 0;
}

void ApplyQuoteRecord(QuoteRowState& row, const QuoteRecord& record, QuoteCellWriter& cells) {
    BatchingCells batch(cells);
    ApplyQuoteRecordTo(row, record, batch);
    // Sends the last partial batch, which would otherwise never reach the writer.
    batch.Flush();
}

} // namespace velq
