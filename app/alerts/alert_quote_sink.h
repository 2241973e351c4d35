#pragma once
// The alerts' quote consumer: the last price, bid, ask, last trade quantity and total quantity
// of every record go to ControllaAlert (Parametro 0-4). Alerts that fire are collected and
// handed on once the line has been decoded, so nothing that shows or saves runs inside the
// decoder. It also remembers the ISIN the service gives for a code (new alerts need it).
#include "alerts/alert_book.h"
#include "quotes/code_key.h"
#include "quotes/quote_record.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace velq {

class AlertQuoteSink final : public QuoteSink {
public:
    using FiredHandler = std::function<void(std::vector<AlertBook::Id> fired)>;

    AlertQuoteSink(AlertBook& book, FiredHandler fired) : book_(book), fired_(std::move(fired)) {}

    void OnRecord(const QuoteRecord& record) override;
    void OnLineEnd() override;

    // The ISIN of a code as last sent; "" when none came.
    std::string IsinOf(std::string_view code) const;

    // The Parametro a field feeds, -1 for the others.
    static int ParamOf(QuoteField field);

private:
    AlertBook& book_;
    FiredHandler fired_;
    std::vector<AlertBook::Id> pending_;
    std::unordered_map<std::string, std::string, CodeKeyHash, CodeKeyEqual> isin_;
};

} // namespace velq
