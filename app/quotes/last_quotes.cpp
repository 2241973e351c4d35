/*
 * Keeps one LastQuote per instrument code: OnRecord fills it from decoded quote records, and Find
 * reads it back. An opening part, or any part that arrives with no current entry, finds its entry
 * through lookup_ and creates it in quotes_ the first time the code is seen. Later parts of the
 * same record reuse current_ until a closing part clears it. Only best-level book updates and the
 * fields listed in the switch are copied.
 */
#include "quotes/last_quotes.h"

namespace velq {

const LastQuote* LastQuoteStore::Find(std::string_view code) const {
    return lookup_.Find(code);
}

void LastQuoteStore::OnRecord(const QuoteRecord& record) {
    // The entry is looked up only here, so updates counts records, not the parts a long record is
    // split into.
    if (record.opens || current_ == nullptr) {
        current_ = lookup_.Find(record.code);
        if (current_ == nullptr) {
            // lookup_ keeps a pointer to the map's value, and unordered_map never moves its
            // elements on rehash, so that pointer stays valid until Clear.
            const auto it = quotes_.emplace(std::string(record.code), LastQuote{}).first;
            lookup_.Insert(it->first, &it->second);
            current_ = &it->second;
        }
        ++current_->updates;
    }
    LastQuote& q = *current_;
    for (const QuoteUpdate& u : record.updates) {
        // Book levels beyond the best are depth, not the instrument's price.
        if (u.from_book && u.level != 0)
            continue;
        switch (u.field) {
        case QuoteField::Last:
            q.last = u.number;
            q.trend = u.mark;
            q.trade_time = u.number2;
            // A zero date means the service gave none, so the date already stored is kept.
            if (u.number3 != 0)
                q.trade_date = u.number3;
            break;
        case QuoteField::TradeTime:
            q.trade_time = u.number;
            if (u.number2 != 0)
                q.trade_date = u.number2;
            break;
        case QuoteField::Bid:
            q.bid = u.number;
            break;
        case QuoteField::Ask:
            q.ask = u.number;
            break;
        case QuoteField::BidVolume:
            q.bid_volume = u.number;
            break;
        case QuoteField::AskVolume:
            q.ask_volume = u.number;
            break;
        case QuoteField::LastVolume:
            q.last_volume = u.number;
            break;
        case QuoteField::TotalVolume:
            q.total_volume = u.number;
            break;
        case QuoteField::Turnover:
            q.turnover = u.number;
            break;
        case QuoteField::Trades:
            q.trades = u.number;
            break;
        case QuoteField::Open:
            q.open = u.number;
            break;
        case QuoteField::High:
            q.high = u.number;
            break;
        case QuoteField::Low:
            q.low = u.number;
            break;
        case QuoteField::PrevClose:
            q.prev_close = u.number;
            break;
        case QuoteField::ChangePct:
            q.change_pct = u.number;
            break;
        case QuoteField::Phase:
            q.phase = u.mark;
            break;
        default:
            break;
        }
    }
    // Once the record closes, the next record looks its code up again.
    if (record.closes)
        current_ = nullptr;
}

} // namespace velq
