#pragma once
// Writes every decoded field update as one line: tab-separated columns or a JSON object.
// Plain C++ over the quote codec's records.
#include "json_text.h"
#include "quotes/decode_context.h"
#include "quotes/quote_record.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace velq::tail {

class UpdatePrinter final : public QuoteSink {
public:
    // `columns` names catalogue fields (may be empty); `out` receives whole lines.
    UpdatePrinter(bool json, const DecodeContext& context,
                  std::function<void(std::string_view)> out);

    // Records to print before stopping; 0: no limit.
    void SetLimit(std::uint64_t records) { limit_ = records; }
    bool LimitReached() const { return limit_ != 0 && records_ >= limit_ && !in_record_; }
    std::uint64_t Records() const { return records_; }
    std::uint64_t Updates() const { return updates_; }

    void OnRecord(const QuoteRecord& record) override;
    void OnLineEnd() override;

    // One update as it is printed (without the line end).
    std::string Line(const QuoteRecord& record, const QuoteUpdate& update) const;

private:
    std::string TabLine(const QuoteRecord& record, const QuoteUpdate& update) const;
    std::string JsonLine(const QuoteRecord& record, const QuoteUpdate& update) const;
    std::string ColumnName(const QuoteUpdate& update) const;

    bool json_;
    const DecodeContext& context_;
    std::function<void(std::string_view)> out_;
    std::uint64_t limit_ = 0;
    std::uint64_t records_ = 0;
    std::uint64_t updates_ = 0;
    bool in_record_ = false;
    bool skipping_ = false;
    std::string pending_;
};

using cli::AppendJsonEscaped;

} // namespace velq::tail
