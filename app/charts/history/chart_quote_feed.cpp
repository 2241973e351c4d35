#include "charts/history/chart_quote_feed.h"

namespace velq {

void ChartQuoteFeed::OnRecord(const QuoteRecord& record) {
    if (record.opens) {
        code_.assign(record.code);
        price_.reset();
        quantity_.reset();
        time_.reset();
    }
    for (const QuoteUpdate& u : record.updates) {
        switch (u.field) {
        case QuoteField::Last:
            price_ = u.number;
            break;
        case QuoteField::LastVolume:
            quantity_ = u.number;
            break;
        case QuoteField::TradeTime:
            time_ = u.number + u.number2; // the date is 0 when the field had none
            break;
        default:
            break;
        }
    }
    if (!record.closes)
        return;
    // A price without its own time field trades at the line's current time.
    if (price_ && !time_ && record.trade_time > 0)
        time_ = record.trade_time + record.trade_date;
    if (on_trade_ && (price_ || quantity_ || time_))
        on_trade_(code_, price_ ? &*price_ : nullptr, quantity_ ? &*quantity_ : nullptr,
                  time_ ? &*time_ : nullptr);
}

} // namespace velq
