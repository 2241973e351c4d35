#pragma once
// The reference lists quote decoding needs, fetched once per process after the start-up
// marker (database ANA, 15 s each): market phase names, market groups (types, groups,
// segments, natures) and the column definitions of the tables. One query at a time; the
// caller continues in the callback.
#include "service/data_packet.h"
#include "service/sql_query.h"

#include <functional>
#include <memory>
#include <string>

namespace velq {

class ConnectionLog;
class QuoteFeed;
class TDispatcher;

class StartupLookups {
public:
    // `ok` false only when the column definitions could not be loaded (the tables cannot be
    // shown without them); phases and groups that fail are logged and the built-in phase
    // names and the raw codes stand in. `error` is the failing query's error text.
    using Done = std::function<void(bool ok, const std::string& error)>;

    StartupLookups(TDispatcher& dispatcher, SqlQuery::Sender sender, QuoteFeed& feed,
                   ConnectionLog* log = nullptr);
    ~StartupLookups();
    StartupLookups(const StartupLookups&) = delete;
    StartupLookups& operator=(const StartupLookups&) = delete;

    // Runs what is not loaded yet; calls `done` at once when everything is. A run still going
    // is replaced (its callback is not called).
    void Run(Done done);

    bool Loaded() const { return columns_loaded_; }
    const DataTable& ColumnDefinitions() const { return column_definitions_; }

    static constexpr int kTimeoutSeconds = 15;
    static constexpr const char* kPhasesQuery = "select code,name from phases order by code;";
    static constexpr const char* kGroupsQuery =
        "select kind,code,name from groups order by kind,code;";
    static constexpr const char* kColumnsQuery =
        "select fld_ident,ita_desc,ita_desc_long,align,width,kind,typical_use from fielddefs "
        "order by id;";

private:
    void Next();
    void Ask(std::unique_ptr<SqlQuery>& query, const char* text,
             std::function<void(SqlResult&)> answer);
    void Log(const std::string& text);

    TDispatcher& dispatcher_;
    SqlQuery::Sender sender_;
    QuoteFeed& feed_;
    ConnectionLog* log_;
    Done done_;
    bool phases_loaded_ = false, groups_loaded_ = false, columns_loaded_ = false;
    // Tried once per run: a failed phase or group lookup does not block the columns.
    bool phases_tried_ = false, groups_tried_ = false;
    // One request object per lookup, kept until the next run: an answer's callback never
    // destroys the request it runs in.
    std::unique_ptr<SqlQuery> phases_query_, groups_query_, columns_query_;
    DataTable column_definitions_;
};

} // namespace velq
