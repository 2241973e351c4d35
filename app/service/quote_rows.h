#pragma once
// The instrument rows the quote feed keeps up to date: every TRowObj that shows a code, found
// through a code index (compared without regard to case), so a record costs one look-up
// whatever the number of rows. Every row of a code shown twice is updated.
#include "quotes/quote_record.h"
#include "quotes/quote_row_index.h"
#include "quotes/quote_row_state.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace velq {

class TRowObj;

class QuoteRows final : public QuoteSink {
public:
    // Rows are not owned: a row's owner removes it before freeing it. Adding or removing from
    // inside a record's walk (a cell writer that edits its table) takes effect after the walk,
    // and a row removed during the walk gets no further update.
    void Add(TRowObj* row);
    bool Remove(TRowObj* row);
    void Clear();
    // The rows of a code; invalidated by Add, Remove and Clear.
    std::span<TRowObj* const> Find(std::string_view code) const { return index_.Find(code); }
    std::size_t CodeCount() const { return index_.code_count(); }

    void SetOptions(const RowApplyOptions& options) { options_ = options; }
    const RowApplyOptions& Options() const { return options_; }

    void OnRecord(const QuoteRecord& record) override;

    // Row updates that threw (the row's cells failed; the other rows went on).
    std::uint64_t Failures() const { return failures_; }

private:
    bool RemovedDuringWalk(const TRowObj* row) const;
    void ApplyDeferred();

    QuoteRowIndex<TRowObj*> index_;
    RowApplyOptions options_;
    bool walking_ = false;
    std::vector<TRowObj*> deferred_adds_;
    std::vector<TRowObj*> deferred_removals_;
    bool deferred_clear_ = false;
    std::uint64_t failures_ = 0;
};

} // namespace velq
