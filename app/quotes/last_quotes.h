#pragma once
// The last values of every instrument the service sent, for the consumers that are not grids
// (alerts, charts, data links): one small record per code, updated once per decoded record and
// read by code. Prices and volumes only; display texts are the grids' business.
#include "quotes/code_key.h"
#include "quotes/code_lookup.h"
#include "quotes/quote_record.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velq {

struct LastQuote {
    double last = 0;
    double bid = 0;
    double ask = 0;
    double bid_volume = 0;
    double ask_volume = 0;
    double last_volume = 0;
    double total_volume = 0;
    double turnover = 0;
    double trades = 0;
    double open = 0;
    double high = 0;
    double low = 0;
    double prev_close = 0;
    double change_pct = 0;
    double trade_time = 0; // time of day of the last trade (fraction of a day); 0: none yet
    double trade_date = 0; // OLE day of the last trade; 0 when the service gave none
    char trend = ' ';      // the last trade's mark: '+', '=', '-' or ' '
    char phase = ' ';      // market phase character; ' ' before the first
    std::uint64_t updates = 0; // records taken for this code
};

class LastQuoteStore final : public QuoteSink {
public:
    // Null when the service never sent the code (compared without case). The pointer stays
    // valid until Clear.
    const LastQuote* Find(std::string_view code) const;
    std::size_t size() const { return quotes_.size(); }
    void Clear() {
        lookup_.Clear();
        quotes_.clear();
        current_ = nullptr;
    }

    void OnRecord(const QuoteRecord& record) override;

private:
    std::unordered_map<std::string, LastQuote, CodeKeyHash, CodeKeyEqual> quotes_;
    CodeLookup<LastQuote> lookup_; // the entries of quotes_, for the lookup of every record
    // A long record arrives in parts with the same code: the part after the first finds its
    // entry without a lookup.
    LastQuote* current_ = nullptr;
};

} // namespace velq
