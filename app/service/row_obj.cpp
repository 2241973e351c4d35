#include "service/row_obj.h"

namespace velq {

namespace {
// The cells of a row that shows nothing (a row kept for its values alone).
class NoCells final : public QuoteCellWriter {
public:
    void SetCells(std::span<const QuoteCellChange>) override {}
};
} // namespace

TRowObj::TRowObj(std::string code, bool /*book*/, std::string description)
    : QuoteRowState(code), Description(std::move(description)), code_(std::move(code)) {}

void TRowObj::Apply(const QuoteRecord& record, const RowApplyOptions& options) {
    static NoCells no_cells;
    ApplyQuoteRecord(*this, record, cells_ != nullptr ? *cells_ : no_cells, options);
}

} // namespace velq
