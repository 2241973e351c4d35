#pragma once
// The session's quote handler: every "a..." line goes through the quote decoder with a context
// built from the session (display separators, _HideIdBorsa, phase names, lookups, column
// definitions), and the decoded records go to every registered consumer: the last values by
// code first (for consumers that only read them), then each table view's sink, charts, depth
// and the other subsystems, each registering its own.
#include "quotes/decode_context.h"
#include "quotes/last_quotes.h"
#include "quotes/quote_decoder.h"
#include "quotes/quote_sink_list.h"
#include "service/quote_line_handler.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace velq {

class ConnectionLog;
class DataTable;
class ServiceSession;

struct QuoteFeedStats {
    std::uint64_t lines = 0;
    std::uint64_t records = 0;
    std::uint64_t fields = 0;
    std::uint64_t skipped = 0;       // malformed fields dropped on their own
    std::uint64_t sink_failures = 0; // consumer calls that threw
};

class QuoteFeed final : public QuoteLineHandler {
public:
    // `session` (may be null) gives the session switches of each line; `log` (may be null)
    // hears about malformed fields and failing consumers.
    explicit QuoteFeed(const ServiceSession* session = nullptr, ConnectionLog* log = nullptr);
    QuoteFeed(const QuoteFeed&) = delete;
    QuoteFeed& operator=(const QuoteFeed&) = delete;

    void HandleQuoteLine(std::string_view line) override;

    // Consumers of decoded records, each guarded on its own; the last values are already in.
    QuoteSinkList& Sinks() { return sinks_; }
    // The last values of every code the service sent.
    const LastQuoteStore& Last() const { return last_; }

    // The separators of display texts (the user's system ones, passed by the UI); wire numbers
    // never depend on them. `thousands` '\0': no grouping.
    void SetSeparators(char decimal, char thousands);
    const QuoteFormatter& Formatter() const { return ctx_.formatter; }

    // Start-up lookups. Each takes the answer table of its query and returns the number of
    // entries taken; a table without the expected columns changes nothing.
    // Column definitions in load order: columns fld_ident and kind ("ST", "NU", "CU", "CO").
    std::size_t SetColumnDefinitions(const DataTable& fielddefs);
    // Market phase names: columns code and name.
    std::size_t SetPhaseNames(const DataTable& phases);
    // Market types, groups, segments and natures: columns kind ("TipoMercato", "GruppoMerc",
    // "Segmento", "Natura"), code and name.
    std::size_t SetGroups(const DataTable& groups);
    // The issuers' dynamic list (code=name), for the issuer column.
    void SetIssuerName(std::string_view code, std::string_view name);

    // The context as the next line will see it (tests, tools).
    const DecodeContext& Context() const { return ctx_; }
    DecodeContext& MutableContext() { return ctx_; }

    const QuoteFeedStats& Stats() const { return stats_; }
    // The last decoded line's own figures (problems with their byte offsets).
    const DecodeStats& LastLine() const { return last_line_; }

private:
    void ReportProblem(std::string_view line);

    const ServiceSession* session_;
    ConnectionLog* log_;
    DecodeContext ctx_;
    QuoteSinkList sinks_;
    LastQuoteStore last_;
    QuoteFeedStats stats_;
    DecodeStats last_line_;
    // Malformed lines are reported at most once a second, with how many were not.
    std::chrono::steady_clock::time_point last_report_{};
    std::uint64_t unreported_ = 0;
};

} // namespace velq
