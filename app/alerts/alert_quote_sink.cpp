/*
 * Feeds the record's price fields to the alert book and collects fired ids in pending_ until
 * OnLineEnd hands them to the handler, and keeps the latest ISIN per code.
 */
#include "alerts/alert_quote_sink.h"

namespace velq {

int AlertQuoteSink::ParamOf(QuoteField field) {
    switch (field) {
    case QuoteField::Last:
        return kParamLast;
    case QuoteField::Bid:
        return kParamBid;
    case QuoteField::Ask:
        return kParamAsk;
    case QuoteField::LastVolume:
        return kParamLastVolume;
    case QuoteField::TotalVolume:
        return kParamTotalVolume;
    default:
        return -1;
    }
}

void AlertQuoteSink::OnRecord(const QuoteRecord& record) {
    for (const QuoteUpdate& u : record.updates) {
        if (u.field == QuoteField::Isin) {
            // The raw text is preferred; an empty ISIN leaves the one stored earlier in place.
            const std::string_view isin = u.raw.empty() ? u.text.view() : u.raw;
            if (!isin.empty())
                isin_[std::string(record.code)] = std::string(isin);
            continue;
        }
        // Book levels beyond the best are depth, not the instrument's price.
        if (u.from_book && u.level != 0)
            continue;
        const int param = ParamOf(u.field);
        // Nothing is checked while the book is empty; pending_ is passed in to gather what fires.
        if (param >= 0 && !book_.empty())
            book_.ControllaAlert(param, record.code, u.number, pending_);
    }
}

void AlertQuoteSink::OnLineEnd() {
    if (pending_.empty())
        return;
    // Swapping empties pending_ before the handler runs, so each id is handed over once; with no
    // handler the ids are dropped.
    std::vector<AlertBook::Id> fired;
    fired.swap(pending_);
    if (fired_)
        fired_(std::move(fired));
}

std::string AlertQuoteSink::IsinOf(std::string_view code) const {
    const auto it = isin_.find(code);
    return it == isin_.end() ? std::string() : it->second;
}

} // namespace velq
