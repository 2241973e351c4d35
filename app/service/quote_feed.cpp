/*
 * QuoteFeed decodes each quote line through DecodeQuoteLine into its sinks, which start with
 * last_. The context ctx_ it uses is filled by the setters from lookup tables: column definitions,
 * phase names, market groups, issuers and separators. Each line adds its record, field and skip
 * counts to stats_. A line with skipped fields is logged at most once a second, together with a
 * count of the lines held back meanwhile. Exceptions from a consumer are logged with its position
 * through the sink list's failure handler.
 */
#include "service/quote_feed.h"

#include "base/cp1252.h"
#include "diagnostics/connection_log.h"
#include "service/data_packet.h"
#include "service/service_session.h"
#include "base/ascii.h"

#include <string>

namespace velq {

QuoteFeed::QuoteFeed(const ServiceSession* session, ConnectionLog* log)
    : session_(session), log_(log) {
    sinks_.Add(&last_);
    sinks_.SetFailureHandler([this](std::size_t position, const std::string& what) {
        if (log_ != nullptr)
            log_->LogEvent("EXCPTN", "quote consumer " + std::to_string(position) + ": " + what);
    });
}

void QuoteFeed::HandleQuoteLine(std::string_view line) {
    // The switch is read again for each line, so a change in the session takes effect on the next
    // line.
    if (session_ != nullptr)
        ctx_.hide_id_borsa = session_->Switches().hide_id_borsa;
    last_line_ = DecodeQuoteLine(line, sinks_, ctx_);
    ++stats_.lines;
    stats_.records += last_line_.records;
    stats_.fields += last_line_.fields;
    stats_.skipped += last_line_.skipped;
    // Assigned rather than added: the list's running failure count plus those of this line.
    stats_.sink_failures = sinks_.failures() + last_line_.sink_failures;
    if (last_line_.skipped != 0)
        ReportProblem(line);
}

void QuoteFeed::ReportProblem(std::string_view line) {
    if (log_ == nullptr)
        return;
    const auto now = std::chrono::steady_clock::now();
    // Example: problems at 0.0 s, 0.3 s and 0.8 s log only the first and raise unreported_ to 2. A
    // problem at 1.2 s is logged with "2 more lines since the last report".
    if (now - last_report_ < std::chrono::seconds(1)) {
        ++unreported_;
        return;
    }
    last_report_ = now;
    std::string text = "quote line: ";
    // Without a problem text from the decoder, a generic one is used.
    text += last_line_.last_problem != nullptr ? last_line_.last_problem : "malformed field";
    text += " at byte " + std::to_string(last_line_.last_problem_at) + " of " +
            std::to_string(line.size());
    if (last_line_.skipped > 1)
        text += " (" + std::to_string(last_line_.skipped) + " fields skipped)";
    if (unreported_ != 0)
        text += "; " + std::to_string(unreported_) + " more lines since the last report";
    unreported_ = 0;
    log_->LogEvent("WARNING", text);
}

void QuoteFeed::SetSeparators(char decimal, char thousands) {
    ctx_.formatter = QuoteFormatter(decimal, thousands);
}

std::size_t QuoteFeed::SetColumnDefinitions(const DataTable& fielddefs) {
    const int ident = fielddefs.FieldIndex("fld_ident");
    const int kind = fielddefs.FieldIndex("kind");
    // Without fld_ident the table is refused and the current columns stay as they are.
    if (ident < 0)
        return 0;
    ctx_.columns.clear();
    ctx_.columns.reserve(fielddefs.RowCount());
    for (std::size_t r = 0; r < fielddefs.RowCount(); ++r) {
        // A row without an identifier keeps its place: x fields address columns by position.
        const std::string id(Trim(fielddefs.Text(r, static_cast<std::size_t>(ident))));
        const auto k =
            kind >= 0 ? QuoteColumnKindFromName(fielddefs.Text(r, static_cast<std::size_t>(kind)))
                      : std::nullopt;
        // With no kind column, or a kind name not recognised, the column is Text.
        ctx_.columns.emplace_back(id, k.value_or(QuoteColumnKind::Text));
    }
    return ctx_.columns.size();
}

// Lookup answers are UTF-8 data packets; the texts of quote cells are cp1252 bytes like every
// other service text in the core.
std::size_t QuoteFeed::SetPhaseNames(const DataTable& phases) {
    const int code = phases.FieldIndex("code");
    const int name = phases.FieldIndex("name");
    // Phase names are replaced only when both columns exist.
    if (code < 0 || name < 0)
        return 0;
    ctx_.phases.ClearService();
    std::size_t taken = 0;
    for (std::size_t r = 0; r < phases.RowCount(); ++r) {
        const std::string c = phases.Text(r, static_cast<std::size_t>(code));
        if (c.empty())
            continue;
        // Rows with an empty code are skipped, and only the first byte of a code is used, so codes
        // "AB" and "AX" both set the entry for 'A'.
        ctx_.phases.SetServiceName(c.front(),
                                   Utf8ToCp1252(phases.Text(r, static_cast<std::size_t>(name))));
        ++taken;
    }
    return taken;
}

std::size_t QuoteFeed::SetGroups(const DataTable& groups) {
    const int kind = groups.FieldIndex("kind");
    const int code = groups.FieldIndex("code");
    const int name = groups.FieldIndex("name");
    if (kind < 0 || code < 0 || name < 0)
        return 0;
    // All four lists are cleared first, so a kind that is absent from the new table is left empty.
    for (CodeNameList* list : {&ctx_.tipo_mercato, &ctx_.gruppo_merc, &ctx_.segmento, &ctx_.natura})
        list->Clear();
    std::size_t taken = 0;
    for (std::size_t r = 0; r < groups.RowCount(); ++r) {
        const std::string k(Trim(groups.Text(r, static_cast<std::size_t>(kind))));
        CodeNameList* list = EqualsNoCase(k, "TipoMercato")  ? &ctx_.tipo_mercato
                             : EqualsNoCase(k, "GruppoMerc") ? &ctx_.gruppo_merc
                             : EqualsNoCase(k, "Segmento")   ? &ctx_.segmento
                             : EqualsNoCase(k, "Natura")     ? &ctx_.natura
                                                             : nullptr;
        // Rows of any other kind are skipped and not counted in the returned number.
        if (list == nullptr)
            continue;
        // Codes are trimmed and names are not; both are converted from UTF-8 to cp1252.
        list->Set(Utf8ToCp1252(Trim(groups.Text(r, static_cast<std::size_t>(code)))),
                  Utf8ToCp1252(groups.Text(r, static_cast<std::size_t>(name))));
        ++taken;
    }
    return taken;
}

void QuoteFeed::SetIssuerName(std::string_view code, std::string_view name) {
    // Unlike the table setters, the issuer is stored as given, without trimming or conversion.
    ctx_.emittenti.Set(code, name);
}

} // namespace velq
