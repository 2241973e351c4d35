/*
 * Passes each record and line end to the registered sinks through Each. Each counts nested walks
 * in walking_, so a Remove during a walk only nulls the slot, and the vector is compacted once the
 * outermost walk ends. An exception from a sink is counted and reported with the sink's position,
 * which includes nulled slots, and the walk goes on to the next sink.
 */
#include "quotes/quote_sink_list.h"

#include <algorithm>
#include <exception>

namespace velq {

void QuoteSinkList::Add(QuoteSink* sink) {
    if (sink == nullptr || std::find(sinks_.begin(), sinks_.end(), sink) != sinks_.end())
        return;
    sinks_.push_back(sink);
}

void QuoteSinkList::Remove(QuoteSink* sink) {
    const auto it = std::find(sinks_.begin(), sinks_.end(), sink);
    if (it == sinks_.end())
        return;
    if (walking_ > 0) {
        *it = nullptr;
        holes_ = true;
    } else {
        sinks_.erase(it);
    }
}

std::size_t QuoteSinkList::size() const {
    return static_cast<std::size_t>(
        std::count_if(sinks_.begin(), sinks_.end(), [](QuoteSink* s) { return s != nullptr; }));
}

template <class Call> void QuoteSinkList::Each(Call&& call) {
    ++walking_;
    // Sinks added during the walk wait for the next record.
    const std::size_t count = sinks_.size();
    // The loop indexes rather than iterates because a sink's Add may reallocate sinks_ during the
    // walk.
    for (std::size_t i = 0; i < count; ++i) {
        QuoteSink* sink = sinks_[i];
        if (sink == nullptr)
            continue;
        try {
            call(*sink);
        } catch (const std::exception& e) {
            ++failures_;
            if (on_failure_)
                on_failure_(i, e.what());
        } catch (...) {
            ++failures_;
            if (on_failure_)
                on_failure_(i, "unknown exception");
        }
    }
    // Only the outermost walk compacts: erasing during an inner one would shift entries under the
    // outer loop's index.
    if (--walking_ == 0 && holes_) {
        sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), nullptr), sinks_.end());
        holes_ = false;
    }
}

void QuoteSinkList::OnRecord(const QuoteRecord& record) {
    Each([&](QuoteSink& s) { s.OnRecord(record); });
}

void QuoteSinkList::OnLineEnd() {
    Each([](QuoteSink& s) { s.OnLineEnd(); });
}

} // namespace velq
