#pragma once
// Hands every record to several sinks, each inside its own guard, so one failing consumer
// neither stops the line nor starves the others.
#include "quotes/quote_record.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velq {

class QuoteSinkList final : public QuoteSink {
public:
    // Not owned. Adding twice has no effect.
    void Add(QuoteSink* sink);
    // Safe from inside a sink call: the slot is emptied now and compacted after the walk.
    void Remove(QuoteSink* sink);
    std::size_t size() const;

    void OnRecord(const QuoteRecord& record) override;
    void OnLineEnd() override;

    std::uint64_t failures() const { return failures_; }
    // Told of every failure (sink position, what it threw); for the connection log.
    void SetFailureHandler(std::function<void(std::size_t, const std::string&)> handler) {
        on_failure_ = std::move(handler);
    }

private:
    template <class Call> void Each(Call&& call);

    std::vector<QuoteSink*> sinks_;
    int walking_ = 0;
    bool holes_ = false;
    std::uint64_t failures_ = 0;
    std::function<void(std::size_t, const std::string&)> on_failure_;
};

} // namespace velq
