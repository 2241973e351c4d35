/*
 * Loads the start-up reference lists one SQL request at a time. Each answer's callback calls Next,
 * which starts the following lookup. Run turns the loaded flags into per-run tried flags, so a
 * later Run only repeats lookups that did not load. Next walks phases, groups, typical uses and
 * column definitions in that order and ends the run through done_. Only a column-definition
 * failure stops the chain early; the other lookups log their error and go on.
 */
#include "service/startup_lookups.h"

#include "diagnostics/connection_log.h"
#include "service/dispatcher.h"
#include "service/quote_feed.h"

namespace velq {

StartupLookups::StartupLookups(TDispatcher& dispatcher, SqlQuery::Sender sender, QuoteFeed& feed,
                               ConnectionLog* log)
    : dispatcher_(dispatcher), sender_(std::move(sender)), feed_(feed), log_(log) {}

StartupLookups::~StartupLookups() = default;

void StartupLookups::Log(const std::string& text) {
    if (log_ != nullptr)
        log_->LogEvent("ERR", text);
}

void StartupLookups::Run(Done done) {
    done_ = std::move(done);
    // A lookup already loaded counts as tried and is skipped; typical uses also count as tried
    // when they are not wanted.
    phases_tried_ = phases_loaded_;
    groups_tried_ = groups_loaded_;
    uses_tried_ = uses_loaded_ || !want_uses_;
    // Requests of an earlier run (a session that ended) are dropped with their subscriptions.
    if (!phases_loaded_)
        phases_query_.reset();
    if (!groups_loaded_)
        groups_query_.reset();
    if (!uses_loaded_)
        uses_query_.reset();
    if (!columns_loaded_)
        columns_query_.reset();
    Next();
}

void StartupLookups::Ask(std::unique_ptr<SqlQuery>& query, const char* text,
                         std::function<void(SqlResult&)> answer) {
    query = std::make_unique<SqlQuery>(dispatcher_, sender_);
    query->Start("ANA", text, kTimeoutSeconds, std::move(answer));
}

void StartupLookups::Next() {
    if (!phases_tried_) {
        phases_tried_ = true;
        Ask(phases_query_, kPhasesQuery, [this](SqlResult& r) {
            // An empty table counts as loaded. A non-empty table from which SetPhaseNames takes no
            // rows stays unloaded, so the next Run asks for it again.
            if (r.ok)
                phases_loaded_ = feed_.SetPhaseNames(r.table) > 0 || r.table.RowCount() == 0;
            else
                Log("market phases: " + r.error);
            Next();
        });
        return;
    }
    if (!groups_tried_) {
        groups_tried_ = true;
        Ask(groups_query_, kGroupsQuery, [this](SqlResult& r) {
            if (r.ok)
                groups_loaded_ = feed_.SetGroups(r.table) > 0 || r.table.RowCount() == 0;
            else
                Log("market groups: " + r.error);
            Next();
        });
        return;
    }
    if (!uses_tried_) {
        uses_tried_ = true;
        Ask(uses_query_, kTypicalUsesQuery, [this](SqlResult& r) {
            // Without them new tables start with the columns of every use.
            if (r.ok) {
                typical_uses_ = std::move(r.table);
                uses_loaded_ = true;
            } else {
                Log("typical uses: " + r.error);
            }
            Next();
        });
        return;
    }
    if (!columns_loaded_) {
        Ask(columns_query_, kColumnsQuery, [this](SqlResult& r) {
            if (!r.ok) {
                Log("column definitions: " + r.error);
                // A failed column lookup ends the run with false and does not call Next.
                // columns_loaded_ stays false, so the next Run asks again.
                if (auto done = std::move(done_))
                    done(false, r.error);
                return;
            }
            column_definitions_ = std::move(r.table);
            feed_.SetColumnDefinitions(column_definitions_);
            columns_loaded_ = true;
            Next();
        });
        return;
    }
    // done_ is moved into a local before the call, so a Run made from inside the callback can
    // store a new one without destroying the function that is running.
    if (auto done = std::move(done_))
        done(true, {});
}

} // namespace velq
