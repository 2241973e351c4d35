#pragma once
// The reference lists fetched once per process after the start-up marker (database ANA, 15 s
// each), in this order: market phase names, market groups (types, groups, segments, natures),
// the typical uses of table columns (when asked for; the program offers them to new tables) and
// the column definitions of the tables. One query at a time; the caller continues in the
// callback. Every SQL text of the start-up lives here.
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

    // The typical uses are asked for before the column definitions (a program that offers new
    // tables wants them; a command-line tool does not). Off by default.
    void SetLoadTypicalUses(bool load) { want_uses_ = load; }

    bool Loaded() const { return columns_loaded_; }
    const DataTable& ColumnDefinitions() const { return column_definitions_; }
    // Empty when not asked for or when the lookup failed (logged; not fatal).
    const DataTable& TypicalUses() const { return typical_uses_; }

    static constexpr int kTimeoutSeconds = 15;
    static constexpr const char* kPhasesQuery = "select code,name from phases order by code;";
    static constexpr const char* kGroupsQuery =
        "select kind,code,name from groups order by kind,code;";
    static constexpr const char* kTypicalUsesQuery =
        "select typical_use,description_ita from fielduses order by id;";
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
    bool want_uses_ = false;
    bool phases_loaded_ = false, groups_loaded_ = false, uses_loaded_ = false,
         columns_loaded_ = false;
    // Tried once per run: a failed phase, group or use lookup does not block the columns.
    bool phases_tried_ = false, groups_tried_ = false, uses_tried_ = false;
    // One request object per lookup, kept until the next run: an answer's callback never
    // destroys the request it runs in.
    std::unique_ptr<SqlQuery> phases_query_, groups_query_, uses_query_, columns_query_;
    DataTable typical_uses_;
    DataTable column_definitions_;
};

} // namespace velq
