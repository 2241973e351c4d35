/*
 * Builds and tracks the table's list requests to the service. Each Start checks its input, opens
 * the PendingRequest, sends the protocol lines and returns the owning pointer, or returns nullptr
 * when the input cannot be sent. Incoming lines reach each request's OnLine, which returns false
 * for a line that belongs to someone else (another tag or another table) so it can go elsewhere,
 * and true once it has taken the line. On its closing line a request calls Finish and then its
 * done callback. The auto-insert and full-refresh requests also report the deadline through done;
 * the sort and dynamic-list requests report nothing then.
 */
#include "tables/table_requests.h"

#include "tables/active_set.h"

#include "base/ascii.h"
#include "base/name_guard.h"
#include "base/numbers.h"
#include "base/request_tag.h"
#include "base/text_split.h"

namespace velq {
namespace {

// Replaces only the first "%d" with n, and returns a pattern without one unchanged: Count("(%d)",
// 12) gives "(12)".
std::string Count(const char* pattern, int n) {
    std::string text(pattern);
    const auto at = text.find("%d");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(n));
    return text;
}


// Each item goes through SplitEntry and items it rejects are dropped, so the answer can hold fewer
// entries than the list had.
std::vector<InstrumentEntry> EntriesOf(const std::vector<std::string>& list) {
    std::vector<InstrumentEntry> out;
    for (const std::string& item : list)
        if (auto entry = SplitEntry(item))
            out.push_back(std::move(*entry));
    return out;
}

} // namespace

// A lone "=" is a market marker with no criterion after it, so it is refused like an empty subset.
// Any byte below 0x20 and DEL are refused because the subset is sent inside a single protocol
// line.
bool IsSendableSubset(std::string_view subset) {
    if (subset.empty() || subset == "=")
        return false;
    for (unsigned char c : subset)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

// --- automatic insertion -------------------------------------------------------------------

AutoInsertRequest::AutoInsertRequest(TableServicePort& port, SubsetCache& cache, bool market,
                                     std::string table, StatusSink status, Done done)
    : PendingRequest(port, market ? "CercaPerAutoInsertMercato" : "CercaPerAutoInsertPaniere",
                     kDeadline),
      cache_(cache), market_(market), table_(std::move(table)), status_(std::move(status)),
      done_(std::move(done)) {}

// Both the subset and the table name are checked before anything is sent, so a refused request
// sends no line and leaves nothing pending.
std::unique_ptr<AutoInsertRequest>
AutoInsertRequest::Start(TableServicePort& port, SubsetCache& cache, const std::string& table,
                         const std::string& subset, int sort_column,
                         const std::string& market_marker, StatusSink status, Done done) {
    if (!IsSendableSubset(subset) || !IsSafeName(table))
        return nullptr;
    // A market criterion selects the IFIND3 line and uses the caller's marker in the tag; a basket
    // selects SUBSET and uses the fixed "GAIP" marker.
    const bool market = IsMarketCriterion(subset);
    std::unique_ptr<AutoInsertRequest> request(
        new AutoInsertRequest(port, cache, market, table, std::move(status), std::move(done)));
    // The tag is stored on the request so that OnLine can match answers against it.
    request->tag_ = NewRequestTag(market ? market_marker : "GAIP", table);
    if (request->status_)
        request->status_("Ricerca titoli in corso...");
    request->Open();
    // The market line drops the leading "=" and appends the sort column and a "|": subset "=ABC"
    // with column 3 sends the tag followed by "IFIND3 ABC3|", ended by CR.
    if (market)
        port.SendLine(request->tag_ + "IFIND3 " + subset.substr(1) + std::to_string(sort_column) +
                          "|",
                      TableServicePort::LineEnd::Cr);
    else
        port.SendLine(request->tag_ + "SUBSET " + subset, TableServicePort::LineEnd::Cr);
    return request;
}

bool AutoInsertRequest::OnLine(std::string_view line) {
    // Only this request's own tag: answers to another table's request are not ours.
    if (!line.starts_with(tag_))
        return false;
    // Both parsers see the line with the tag already cut off.
    const std::string_view rest = line.substr(tag_.size());
    return market_ ? OnMarketLine(rest) : OnBasketLine(rest);
}

// Basket answers feed the shared subset cache through ApplySubsetLine. Only the End event
// completes the request, and it reads the finished basket back from the cache; a basket the cache
// cannot find gives an ok answer with no entries.
bool AutoInsertRequest::OnBasketLine(std::string_view rest) {
    const SubsetEvent event = ApplySubsetLine(cache_, rest);
    switch (event.kind) {
    case SubsetLineKind::Begin:
        if (status_)
            status_("Ricerca titoli in corso...");
        break;
    case SubsetLineKind::Items:
        if (status_)
            status_(Count("Ricerca titoli in corso (%d) ...", event.basket_size));
        break;
    case SubsetLineKind::End: {
        ListAnswer answer;
        answer.ok = true;
        answer.table = table_;
        if (const auto* entries = cache_.Find(event.basket))
            answer.entries = EntriesOf(*entries);
        Complete(std::move(answer));
        break;
    }
    case SubsetLineKind::None:
        break;
    }
    // Every tagged line is taken, including ones ApplySubsetLine does not recognise, so none of
    // them reaches another request.
    return true;
}

// Market answers pile up in found_ over any number of ILIST lines and are handed over only at
// ILIST-END.
bool AutoInsertRequest::OnMarketLine(std::string_view rest) {
    if (rest.starts_with("ILIST-BEGIN")) {
        if (status_)
            status_("Ricerca titoli in corso...");
    } else if (rest.starts_with("ILIST:")) {
        // Two fields each ended by ":", then the items.
        std::string_view items = rest.substr(6);
        // Skips two colon-ended fields. A missing colon empties the items, so a short line adds
        // nothing. For example, "ILIST:a:b:X|Y{1}|" leaves "X|Y{1}|".
        for (int i = 0; i < 2; ++i) {
            const auto colon = items.find(':');
            items = colon == std::string_view::npos ? std::string_view() : items.substr(colon + 1);
        }
        for (std::string_view item : SplitAt(items, '|')) {
            // Everything from "{" onward is cut and the rest is trimmed, so "Y{1}" gives "Y".
            // Empty pieces, such as the one after the last "|", are skipped.
            item = Trim(item.substr(0, item.find('{')));
            if (!item.empty())
                found_.emplace_back(item);
        }
        // The count shown is the total found so far over all ILIST lines, not the count for this
        // line alone.
        if (status_)
            status_(Count("Ricerca titoli in corso (%d) ...", static_cast<int>(found_.size())));
    } else if (rest.starts_with("ILIST-END")) {
        ListAnswer answer;
        answer.ok = true;
        answer.table = table_;
        answer.entries = EntriesOf(found_);
        Complete(std::move(answer));
    }
    return true;
}

// Finish runs before done, so the request is already closed when the callback runs.
void AutoInsertRequest::Complete(ListAnswer answer) {
    Finish();
    if (done_)
        done_(answer);
}

// A timed-out answer keeps ok false and carries the error text, and the same text goes to the
// status sink.
void AutoInsertRequest::OnTimeout() {
    ListAnswer answer;
    answer.table = table_;
    answer.error = "Tempo esaurito: operazione annullata.";
    if (status_)
        status_(answer.error);
    if (done_)
        done_(answer);
}

// --- sort ----------------------------------------------------------------------------------

SortRequest::SortRequest(TableServicePort& port, std::string table, int column,
                         std::vector<InstrumentEntry> rows, Done done)
    : PendingRequest(port, "SORT " + table, kDeadline), table_(std::move(table)), column_(column),
      sent_(std::move(rows)), done_(std::move(done)) {}

// The rows are kept in sent_ because the service answers with positions into this list rather than
// with codes.
std::unique_ptr<SortRequest> SortRequest::Start(TableServicePort& port, const std::string& table,
                                                int column, std::vector<InstrumentEntry> rows,
                                                Done done) {
    if (!IsSafeName(table))
        return nullptr;
    std::unique_ptr<SortRequest> request(
        new SortRequest(port, table, column, std::move(rows), std::move(done)));
    request->Open();
    // Every line of the request carries "table|column" after its keyword.
    const std::string head = table + "|" + std::to_string(column);
    port.SendLine("SORT-BEGIN " + head);
    std::string codes;
    // Codes are packed as "|code" pieces. Once the packed text passes kMaxCodeChars the line is
    // sent and a new one is begun, so a line's code part exceeds the limit by at most one code.
    for (const InstrumentEntry& row : request->sent_) {
        codes += "|" + row.code;
        if (codes.size() > kMaxCodeChars) {
            port.SendLine("SORT " + head + codes);
            codes.clear();
        }
    }
    // Sends the remainder. With no rows at all, only SORT-BEGIN and SORT-END go out.
    if (!codes.empty())
        port.SendLine("SORT " + head + codes);
    port.SendLine("SORT-END " + head);
    return request;
}

// SORT-BEGIN and SORT-END are tested before "SORT:", and each prefix is removed by its length: 10,
// 8 or 5 characters.
bool SortRequest::OnLine(std::string_view line) {
    std::string_view rest;
    enum { Begin, Items, End } kind;
    if (line.starts_with("SORT-BEGIN")) {
        kind = Begin;
        rest = line.substr(10);
    } else if (line.starts_with("SORT-END")) {
        kind = End;
        rest = line.substr(8);
    } else if (line.starts_with("SORT:")) {
        kind = Items;
        rest = line.substr(5);
    } else {
        return false;
    }
    // The first field names the table and is compared without regard to case. The second field is
    // the column, and item positions start at the third.
    const std::vector<std::string_view> fields = SplitAt(Trim(rest), '|');
    if (!EqualsNoCase(fields[0], table_))
        return false; // another table's answer (a detached window's own request)
    switch (kind) {
    case Begin:
        // A repeated SORT-BEGIN starts the collected order over.
        sorted_.clear();
        break;
    case Items:
        for (std::size_t i = 2; i < fields.size(); ++i) {
            const auto position = ParseInt(Trim(fields[i]));
            // Positions that cannot be read or that fall outside sent_ are dropped, so the answer
            // can be shorter than the request; a position given twice puts its entry in twice.
            if (position && *position >= 0 && *position < static_cast<long>(sent_.size()))
                sorted_.push_back(sent_[static_cast<std::size_t>(*position)]);
        }
        break;
    case End: {
        Answer answer;
        answer.table = table_;
        answer.column = column_;
        // A readable column from the service replaces the one that was asked for.
        if (fields.size() > 1)
            if (const auto column = ParseInt(Trim(fields[1])))
                answer.column = static_cast<int>(*column);
        answer.rows = std::move(sorted_);
        Finish();
        if (done_)
            done_(answer);
        break;
    }
    }
    return true;
}

// --- full refresh --------------------------------------------------------------------------

FullRefreshRequest::FullRefreshRequest(TableServicePort& port, Done done,
                                       std::chrono::milliseconds deadline)
    : PendingRequest(port, "FullRefresh", deadline), done_(std::move(done)) {}

// Sends no check of the codes: first "XS-*", then the snapshot lines for the codes, then an ECHO
// whose reply is the line OnLine waits for.
std::unique_ptr<FullRefreshRequest> FullRefreshRequest::Start(TableServicePort& port,
                                                              const std::vector<std::string>& codes,
                                                              Done done,
                                                              std::chrono::milliseconds deadline) {
    std::unique_ptr<FullRefreshRequest> request(
        new FullRefreshRequest(port, std::move(done), deadline));
    request->Open();
    port.SendLine("XS-*");
    for (const std::string& line : SnapshotLines(codes))
        port.SendLine(line);
    port.SendLine("ECHO FULL_REFRESH-END");
    return request;
}

// Every other line is left for other requests. The marker is compared after trimming, so
// surrounding spaces do not hide it.
bool FullRefreshRequest::OnLine(std::string_view line) {
    if (Trim(line) != "FULL_REFRESH-END")
        return false;
    Finish();
    if (done_)
        done_(true, {});
    return true;
}

void FullRefreshRequest::OnTimeout() {
    if (done_)
        done_(false, "Tempo esaurito: operazione annullata.");
}

// --- dynamic lists -------------------------------------------------------------------------

DynaListRequest::DynaListRequest(TableServicePort& port, TDynaListManager& lists, std::string name,
                                 Done done)
    : PendingRequest(port, "DYNALIST " + name, kDeadline), lists_(lists), name_(std::move(name)),
      done_(std::move(done)) {}

std::unique_ptr<DynaListRequest> DynaListRequest::Start(TableServicePort& port,
                                                        TDynaListManager& lists,
                                                        const std::string& name, Done done) {
    // The name goes straight after "DYNALIST " in the line, so it must pass IsSafeCode first.
    if (!IsSafeCode(name))
        return nullptr;
    std::unique_ptr<DynaListRequest> request(
        new DynaListRequest(port, lists, name, std::move(done)));
    request->Open();
    port.SendLine("DYNALIST " + name);
    return request;
}

bool DynaListRequest::OnLine(std::string_view line) {
    if (!line.starts_with("DYNALIST"))
        return false;
    TDynaListManager probe; // learn the list's name without touching the real lists
    std::string name;
    // A line the probe cannot parse, or one that names another list, is left for other requests;
    // only a matching line reaches the real lists.
    if (!probe.HandleLine(line, &name) || !EqualsNoCase(name, name_))
        return false;
    lists_.HandleLine(line);
    // Every line for this list is fed to the lists. The DYNALIST-END line then finishes the
    // request and reports the name.
    if (line.starts_with("DYNALIST-END")) {
        Finish();
        if (done_)
            done_(name_);
    }
    return true;
}

} // namespace velq
