/*
 * Keeps the code index of TRowObj rows and hands each decoded record to every row of its code.
 * OnRecord walks a span that points into the index itself, so while walking_ is set, Add, Remove
 * and Clear leave the index alone and note their change in deferred_adds_, deferred_removals_ and
 * deferred_clear_. ApplyDeferred replays those notes once the walk is over. Each row's update is
 * guarded on its own, and a row that throws only adds to failures_.
 */
#include "service/quote_rows.h"

#include "service/row_obj.h"

#include <algorithm>

namespace velq {

void QuoteRows::Add(TRowObj* row) {
    if (row == nullptr)
        return;
    // A row is in once, however often it is added.
    const auto rows = index_.Find(row->Code());
    // Membership is judged on the index as it stands; pending adds and removals of a walk are
    // checked separately below.
    const bool in_index = std::find(rows.begin(), rows.end(), row) != rows.end();
    if (walking_) {
        const auto removal = std::find(deferred_removals_.begin(), deferred_removals_.end(), row);
        // A pending removal and this add cancel out, so the row keeps its place in the index;
        // after a pending Clear the removal is kept and the row is queued as an add instead.
        if (removal != deferred_removals_.end() && !deferred_clear_) {
            deferred_removals_.erase(removal); // removed and added back within the walk
            return;
        }
        const bool pending =
            std::find(deferred_adds_.begin(), deferred_adds_.end(), row) != deferred_adds_.end();
        // Queued at most once, and only when the end of the walk would otherwise leave it out:
        // after a pending Clear, when not yet indexed, or with its removal still pending.
        if (!pending && (deferred_clear_ || !in_index || removal != deferred_removals_.end()))
            deferred_adds_.push_back(row);
        return;
    }
    if (in_index)
        return;
    index_.Add(row->Code(), row);
}

bool QuoteRows::Remove(TRowObj* row) {
    if (row == nullptr)
        return false;
    if (walking_) {
        // A row added and removed within the same walk never joins.
        const auto added = std::find(deferred_adds_.begin(), deferred_adds_.end(), row);
        if (added != deferred_adds_.end()) {
            deferred_adds_.erase(added);
            return true;
        }
        const auto rows = index_.Find(row->Code());
        // Neither indexed nor queued: nothing to remove, the same answer as outside a walk.
        if (std::find(rows.begin(), rows.end(), row) == rows.end())
            return false;
        if (std::find(deferred_removals_.begin(), deferred_removals_.end(), row) ==
            deferred_removals_.end())
            deferred_removals_.push_back(row);
        return true;
    }
    return index_.Remove(row->Code(), row);
}

void QuoteRows::Clear() {
    if (walking_) {
        deferred_adds_.clear();
        deferred_clear_ = true;
        return;
    }
    index_.Clear();
}

bool QuoteRows::RemovedDuringWalk(const TRowObj* row) const {
    // A pending Clear skips every row still left in the walk, not just the ones named in
    // deferred_removals_.
    return deferred_clear_ || (!deferred_removals_.empty() &&
                               std::find(deferred_removals_.begin(), deferred_removals_.end(),
                                         row) != deferred_removals_.end());
}

void QuoteRows::ApplyDeferred() {
    // Clear first, then removals, then adds: a row cleared and then added back within one walk
    // ends up indexed once.
    if (deferred_clear_) {
        index_.Clear();
        deferred_clear_ = false;
    }
    for (TRowObj* row : deferred_removals_)
        index_.Remove(row->Code(), row);
    deferred_removals_.clear();
    for (TRowObj* row : deferred_adds_)
        index_.Add(row->Code(), row);
    deferred_adds_.clear();
}

void QuoteRows::OnRecord(const QuoteRecord& record) {
    // The span reads the index's storage directly, which is why every edit made during the walk
    // has to wait.
    const std::span<TRowObj* const> rows = index_.Find(record.code);
    if (rows.empty())
        return;
    walking_ = true;
    for (TRowObj* row : rows) {
        if (RemovedDuringWalk(row))
            continue;
        try {
            // Apply can reach cell writers that call Add, Remove or Clear here; walking_ turns
            // those calls into deferred notes.
            row->Apply(record, options_);
        } catch (...) {
            // The row's own cells failed: the other rows of the code still get the record.
            ++failures_;
        }
    }
    walking_ = false;
    // Checked after walking_ is cleared, so ApplyDeferred edits the index directly.
    if (deferred_clear_ || !deferred_removals_.empty() || !deferred_adds_.empty())
        ApplyDeferred();
}

} // namespace velq
