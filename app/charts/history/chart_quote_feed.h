#pragma once
// The live path of charts from the quote decoder: picks the last price, last trade volume
// and trade time out of each record and hands them on once the record is complete.
#include "quotes/quote_record.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velq {

class ChartQuoteFeed : public QuoteSink {
public:
    // (code, price, quantity, time): null for a value the record did not carry; time is an
    // OLE date, or a fraction of a day when the record gave no date.
    using TradeFn = std::function<void(std::string_view code, const double* price,
                                       const double* quantity, const double* time)>;
    explicit ChartQuoteFeed(TradeFn on_trade) : on_trade_(std::move(on_trade)) {}

    void OnRecord(const QuoteRecord& record) override;

private:
    TradeFn on_trade_;
    std::string code_;
    std::optional<double> price_, quantity_, time_;
};

} // namespace velq
