/*
 * Runs one SQL lookup as a request object. Start subscribes to "QuerySql" lines, arms the deadline
 * and sends one request line. OnLine keeps only lines tagged with this request: SQL-BEGIN resets
 * the buffer and sets the progress maximum, each SQL: line appends a Base64 chunk, and SQL-END or
 * SQL-ERROR ends the request. Finish is the only exit: once the subscription is cleared it does
 * nothing, so `done` runs at most once.
 */
#include "service/sql_query.h"

#include "base/base64.h"
#include "base/numbers.h"
#include "base/request_tag.h"
#include "service/dispatcher.h"
#include "base/ascii.h"

namespace velq {

std::string BuildSqlRequestLine(std::string_view id, std::string_view database,
                                std::string_view query) {
    // With id "T1", database "X" and query "a", the result is "T1SQL X|YQ==|0".
    return std::string(id) + "SQL " + std::string(database) + "|" + Base64Encode(query) + "|0";
}

SqlQuery::SqlQuery(TDispatcher& dispatcher, Sender sender, QObject* parent)
    : QObject(parent), dispatcher_(dispatcher), sender_(std::move(sender)) {
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        SqlResult r;
        r.error = "timeout";
        Finish(std::move(r));
    });
}

// Unsubscribes so the dispatcher no longer calls into a destroyed object.
SqlQuery::~SqlQuery() {
    if (subscription_ != 0)
        dispatcher_.Unsubscribe(subscription_);
}

void SqlQuery::Start(const std::string& database, const std::string& query, int timeout_seconds,
                     Done done, Progress progress, int chunk_silence_ms) {
    done_ = std::move(done);
    progress_ = std::move(progress);
    chunk_silence_ms_ = chunk_silence_ms;
    id_ = NewRequestTag("SQLM");
    accumulated_.clear();
    subscription_ =
        dispatcher_.Subscribe("QuerySql", [this](int, std::string_view line, bool& handled, int) {
            OnLine(line, handled);
        });
    // This first deadline only covers the wait for the answer; each answer line re-arms the timer
    // with chunk_silence_ms_.
    deadline_.start(timeout_seconds * 1000);
    sender_(BuildSqlRequestLine(id_, database, query));
}

void SqlQuery::OnLine(std::string_view line, bool& handled) {
    // Lines that arrive after Finish, or that belong to other requests, are left unhandled.
    if (subscription_ == 0 || !StartsWith(line, id_))
        return;
    handled = true;
    const std::string_view rest = line.substr(id_.size());
    if (StartsWithNoCase(rest, "SQL-BEGIN")) {
        deadline_.start(chunk_silence_ms_);
        accumulated_.clear();
        // substr(9) skips "SQL-BEGIN"; a missing count or one outside 1..999,999,999 sets the
        // maximum to 100.
        const auto count = ParseInt(Trim(rest.substr(9)));
        maximum_ = count && *count > 0 && *count < 1'000'000'000 ? static_cast<int>(*count) : 100;
        if (progress_)
            progress_(0, maximum_);
    } else if (StartsWithNoCase(rest, "SQL:")) {
        deadline_.start(chunk_silence_ms_);
        // A chunk line reads "SQL:<n>|<base64>", so "SQL:3|QUJD" reports position 3 and appends
        // "QUJD"; a line without '|' only re-arms the timer.
        const std::size_t bar = rest.find('|');
        if (bar == std::string_view::npos)
            return;
        const std::string_view chunk = rest.substr(bar + 1);
        // The size limit is checked before appending, so the buffer never grows past
        // kMaxAnswerBytes.
        if (accumulated_.size() + chunk.size() > kMaxAnswerBytes) {
            SqlResult r;
            r.error = "answer too large";
            Finish(std::move(r));
            return;
        }
        accumulated_.append(chunk);
        if (progress_) {
            const auto n = ParseInt(rest.substr(4, bar - 4));
            if (n)
                progress_(static_cast<int>(std::min<std::int64_t>(*n, maximum_)), maximum_);
        }
    } else if (StartsWithNoCase(rest, "SQL-END")) {
        SqlResult r;
        // All chunks are decoded in one pass at the end; a decode failure or a packet-reading
        // failure becomes the error text.
        const auto xml = Base64Decode(accumulated_);
        if (!xml) {
            r.error = "data packet: bad Base64";
        } else {
            std::string why;
            r.ok = ReadDataPacket(*xml, r.table, why);
            if (!r.ok)
                r.error = "data packet: " + why;
        }
        if (r.ok && progress_)
            progress_(maximum_, maximum_);
        Finish(std::move(r));
    } else if (StartsWithNoCase(rest, "SQL-ERROR")) {
        // The error text keeps the "SQL-ERROR" word and everything after the tag.
        SqlResult r;
        r.error = std::string(rest);
        Finish(std::move(r));
    }
}

void SqlQuery::Finish(SqlResult result) {
    if (subscription_ == 0)
        return;
    deadline_.stop();
    dispatcher_.Unsubscribe(subscription_);
    subscription_ = 0;
    accumulated_.clear();
    accumulated_.shrink_to_fit();
    // done_ is moved out, and the subscription cleared, before the call, so a callback that starts
    // a new request does not trigger the old one again.
    if (auto done = std::move(done_))
        done(result);
}

} // namespace velq
