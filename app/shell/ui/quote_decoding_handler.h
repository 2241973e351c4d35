#pragma once
// Quote lines of the session, decoded once and handed to every consumer in the sink list.
#include "quotes/decode_context.h"
#include "quotes/quote_decoder.h"
#include "quotes/quote_sink_list.h"
#include "service/data_packet.h"
#include "service/main_line_handler.h"

namespace velq {

class QuoteDecodingHandler final : public QuoteLineHandler {
public:
    QuoteDecodingHandler() { context_.formatter = QuoteFormatter(',', '.'); }

    void HandleQuoteLine(std::string_view line) override {
        last_ = DecodeQuoteLine(line, sinks_, context_);
    }
    // The column definitions of the start-up lookup (fld_ident, kind), in load order.
    void SetColumns(const DataTable& definitions);

    QuoteSinkList& sinks() { return sinks_; }
    DecodeContext& context() { return context_; }
    const DecodeStats& last_stats() const { return last_; }

private:
    DecodeContext context_;
    QuoteSinkList sinks_;
    DecodeStats last_;
};

} // namespace velq
