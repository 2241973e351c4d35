/*
 * Builds a read-only SQLite copy of the simulated universe and answers client SELECTs against it.
 * Open reuses velqsim.sqlite only when its meta table holds the current schema and the same seed.
 * Otherwise it seeds a new file under a temporary name in one transaction and renames it into
 * place, then reopens it read-only with extensions, triggers and ATTACH turned off. Query accepts
 * one statement, lets the authorizer admit only reads of the tables in TableNames, caps work, rows
 * and bytes, and turns each cell into text with a per-column type name and width. Query needs a
 * store that Open returned.
 */
#include "sql_store.h"

#include "base/numbers.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <set>
#include <sqlite3.h>
#include <system_error>

namespace velq::sim {

namespace {

// Written into meta and compared by StoreMatches, so changing it forces every existing file to be
// rebuilt.
constexpr const char* kSchemaVersion = "1";

// Casts through unsigned char so bytes above 127 never reach toupper as negative values; used for
// case-insensitive table and column names.
std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Finalizes on every return path; sqlite3_finalize on a null statement does nothing.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

// sqlite3_exec may run several statements; its message is allocated by SQLite, so it is copied
// into error before being freed.
bool Exec(sqlite3* db, const char* sql, std::string* error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        if (error)
            *error = message ? message : "sqlite error";
        sqlite3_free(message);
        return false;
    }
    return true;
}

// Binds values in order to placeholders 1..n as text; SQLITE_TRANSIENT makes SQLite copy the
// bytes, so the temporaries in the caller's initializer list may go away.
bool Insert(sqlite3* db, const char* sql, const std::vector<std::string>& values,
            std::string* error) {
    Statement st;
    if (sqlite3_prepare_v2(db, sql, -1, &st.stmt, nullptr) != SQLITE_OK) {
        if (error)
            *error = sqlite3_errmsg(db);
        return false;
    }
    for (std::size_t i = 0; i < values.size(); ++i)
        sqlite3_bind_text(st.stmt, static_cast<int>(i + 1), values[i].data(),
                          static_cast<int>(values[i].size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st.stmt) != SQLITE_DONE) {
        if (error)
            *error = sqlite3_errmsg(db);
        return false;
    }
    return true;
}

// Each insert is chained with ok &&, so after the first failure the loops keep iterating but do no
// more work and COMMIT is skipped. The caller then closes the connection and deletes the temporary
// file.
bool Populate(sqlite3* db, const Universe& u, std::uint64_t seed, std::string* error) {
    if (!Exec(db, "BEGIN", error) || !Exec(db, std::string(SeedScript()).c_str(), error))
        return false;
    bool ok = Insert(db, "INSERT INTO meta VALUES ('schema', ?)", {kSchemaVersion}, error) &&
              Insert(db, "INSERT INTO meta VALUES ('seed', ?)", {std::to_string(seed)}, error);
    for (const Exchange& m : u.markets)
        ok = ok && Insert(db, "INSERT INTO markets VALUES (?, ?, ?)",
                          {m.prefix, m.name, m.type_code}, error);
    // OR IGNORE skips an issuer row that hits a constraint conflict instead of failing the whole
    // build.
    for (const auto& [code, name] : u.issuers)
        ok = ok && Insert(db, "INSERT OR IGNORE INTO issuers VALUES (?, ?)", {code, name}, error);
    // Group ids are 1-based and follow the order of u.groups.
    int id = 1;
    for (const NamedCode& g : u.groups)
        ok = ok && Insert(db, "INSERT INTO groups (id, kind, code, name) VALUES (?, ?, ?, ?)",
                          {std::to_string(id++), g.list, g.code, g.name}, error);
    // Instrument ids restart at 1 and follow u.instruments; baskets below refer to members by
    // code, not by id.
    id = 1;
    for (const Instrument& in : u.instruments) {
        const Exchange& m = u.markets[in.market];
        // Made-up listing date derived from the id, giving years 2010–2019 and months 01–09. For
        // example, id 1 gives "2011-02-15" and id 10 gives "2010-01-15".
        const std::string listed =
            "20" + std::to_string(10 + id % 10) + "-0" + std::to_string(1 + id % 9) + "-15";
        // The 18 placeholders match the 18 values. NULLIF turns an empty ndg or expiry into NULL,
        // and the currency is always 'EUR'.
        ok = ok &&
             Insert(
                 db,
                 "INSERT INTO instruments VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULLIF(?, ''), "
                 "'EUR', ?, ?, ?, ?, NULLIF(?, ''), ?)",
                 {std::to_string(id), in.code, in.symbol, in.name, in.isin, m.prefix, m.type_code,
                  in.group, in.segment, in.nature, in.issuer, in.ndg, std::to_string(in.lot),
                  FormatDouble(in.tick), std::to_string(in.decimals), in.has_volume ? "1" : "0",
                  in.expiry, listed},
                 error);
        ++id;
    }
    for (const Basket& b : u.baskets) {
        // Positions are 0-based within each basket and keep the member order.
        int position = 0;
        for (const std::size_t member : b.members)
            ok = ok &&
                 Insert(db, "INSERT INTO baskets VALUES (?, ?, ?)",
                        {b.name, std::to_string(position++), u.instruments[member].code}, error);
    }
    return ok && Exec(db, "COMMIT", error);
}

// Returns false on any failure to open, to prepare (for example, no meta table) or to match. Open
// treats every false result as a reason to rebuild. sqlite3_close runs even when the open failed,
// because SQLite may still have allocated a handle, and closing null does nothing.
bool StoreMatches(const std::filesystem::path& file, std::uint64_t seed) {
    sqlite3* db = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        Statement st;
        if (sqlite3_prepare_v2(db, "SELECT name, value FROM meta", -1, &st.stmt, nullptr) ==
            SQLITE_OK) {
            std::string schema, stored_seed;
            while (sqlite3_step(st.stmt) == SQLITE_ROW) {
                const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, 0));
                const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, 1));
                if (name && value && std::string_view(name) == "schema")
                    schema = value;
                if (name && value && std::string_view(name) == "seed")
                    stored_seed = value;
            }
            ok = schema == kSchemaVersion && stored_seed == std::to_string(seed);
        }
    }
    sqlite3_close(db);
    return ok;
}

// Runs while a statement is prepared. It allows SELECT, function calls and reads of columns whose
// table (arg1) is in the set, compared in upper case. Every other action is denied, which makes
// the prepare fail with SQLITE_AUTH.
int Authorize(void* user, int action, const char* arg1, const char* /*arg2*/, const char* /*db*/,
              const char* /*trigger*/) {
    const auto* tables = static_cast<const std::set<std::string>*>(user);
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
        return SQLITE_OK;
    case SQLITE_READ:
        return arg1 && tables->count(Upper(arg1)) != 0 ? SQLITE_OK : SQLITE_DENY;
    default:
        return SQLITE_DENY;
    }
}

// Registered to run every 1000 virtual-machine steps, so each call spends 1000 from the budget.
// With max_steps 5000, the sixth call leaves -1000 and returns 1, which interrupts the step.
int StopLongQuery(void* counter) {
    auto* remaining = static_cast<long long*>(counter);
    *remaining -= 1000;
    return *remaining < 0 ? 1 : 0;
}

enum class ColumnKind { Unknown, Integer, Real, Text, Date, DateTime, Boolean };

// Checks exact DATE and DATETIME/TIMESTAMP first, then BOOL before INT, so "BOOLEAN" becomes
// Boolean and "BIGINT" becomes Integer. A null declaration, as for an expression column, stays
// Unknown until a value is seen.
ColumnKind KindFromDecl(const char* decl) {
    if (!decl)
        return ColumnKind::Unknown;
    const std::string d = Upper(decl);
    if (d == "DATE")
        return ColumnKind::Date;
    if (d == "DATETIME" || d == "TIMESTAMP")
        return ColumnKind::DateTime;
    if (d.find("BOOL") != std::string::npos)
        return ColumnKind::Boolean;
    if (d.find("INT") != std::string::npos)
        return ColumnKind::Integer;
    if (d.find("REAL") != std::string::npos || d.find("FLOA") != std::string::npos ||
        d.find("DOUB") != std::string::npos)
        return ColumnKind::Real;
    return ColumnKind::Text;
}

// Example: "2011-02-15 09:30:00" gives "20110215" or "20110215T09:30:00000". Text shorter than 19
// characters gets the time 00:00:00. Nothing is validated.
std::string DateValue(std::string_view text, bool with_time) {
    // "yyyy-mm-dd[ hh:mm:ss]" -> "yyyymmdd" or "yyyymmddThh:mm:ss000".
    std::string digits;
    for (std::size_t i = 0; i < text.size() && i < 10; ++i)
        if (text[i] != '-')
            digits.push_back(text[i]);
    if (!with_time)
        return digits;
    std::string time = text.size() >= 19 ? std::string(text.substr(11, 8)) : "00:00:00";
    return digits + "T" + time + "000";
}

} // namespace

// The only tables Query lets a client read; Query uppercases these names for the authorizer.
const std::vector<std::string>& SqlStore::TableNames() {
    static const std::vector<std::string> kTables = {"phases",    "groups",      "markets",
                                                     "issuers",   "instruments", "baskets",
                                                     "fielduses", "fielddefs"};
    return kTables;
}

// Also runs when Open fails after allocating the store, closing whatever handle SQLite returned.
SqlStore::~SqlStore() {
    sqlite3_close(db_);
}

std::unique_ptr<SqlStore> SqlStore::Open(const std::filesystem::path& folder,
                                         const Universe& universe, std::uint64_t seed,
                                         std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path file = folder / "velqsim.sqlite";
    // Rebuild when the file is missing or its meta rows do not match this schema and seed.
    if (!std::filesystem::exists(file, ec) || !StoreMatches(file, seed)) {
        // Build beside it and rename, so a crash never leaves a half-seeded store behind.
        const std::filesystem::path temp = folder / "velqsim.sqlite.new";
        // Clears a temporary file left by an earlier failed build.
        std::filesystem::remove(temp, ec);
        sqlite3* db = nullptr;
        bool ok = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                  nullptr) == SQLITE_OK;
        if (!ok && error)
            *error = db ? sqlite3_errmsg(db) : "cannot create the database";
        // Journaling and syncing are turned off to speed up the one-shot seeding; a failed build
        // is handled by deleting the temporary file instead.
        ok = ok && Exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", error) &&
             Populate(db, universe, seed, error);
        sqlite3_close(db);
        if (!ok) {
            std::filesystem::remove(temp, ec);
            return nullptr;
        }
        // Replaces any stale store in one step, so readers see either the old file or the complete
        // new one.
        std::filesystem::rename(temp, file, ec);
        if (ec) {
            if (error)
                *error = "cannot rename the database: " + ec.message();
            return nullptr;
        }
    }
    std::unique_ptr<SqlStore> store(new SqlStore());
    store->file_ = file;
    // NOMUTEX drops SQLite's locking for this connection, so it must be used by one thread at a
    // time.
    if (sqlite3_open_v2(file.c_str(), &store->db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        if (error)
            *error = store->db_ ? sqlite3_errmsg(store->db_) : "cannot open the database";
        return nullptr;
    }
    // Turns off extension loading and triggers, turns on defensive mode, forbids ATTACH, and caps
    // values at 1 MiB and SQL text at 64 KiB, matching the length check in Query.
    sqlite3_db_config(store->db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(store->db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(store->db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_limit(store->db_, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(store->db_, SQLITE_LIMIT_LENGTH, 1 << 20);
    sqlite3_limit(store->db_, SQLITE_LIMIT_SQL_LENGTH, 64 * 1024);
    return store;
}

SqlStore::Result SqlStore::Query(std::string_view sql, const SqlLimits& limits) const {
    Result result;
    // Built once, on the first Query call.
    static const std::set<std::string> kAllowed = [] {
        std::set<std::string> s;
        for (const std::string& t : TableNames())
            s.insert(Upper(t));
        return s;
    }();
    // Matches the SQL length limit set in Open and keeps the int cast passed to prepare in range.
    if (sql.size() > 64 * 1024) {
        result.error = "query too long";
        return result;
    }
    // SQLite authorizes while preparing, so the callback is installed only around the prepare. The
    // const_cast is needed because the callback takes a plain void*.
    sqlite3_set_authorizer(db_, Authorize, const_cast<std::set<std::string>*>(&kAllowed));
    Statement st;
    const char* tail = nullptr;
    const int rc =
        sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &st.stmt, &tail);
    sqlite3_set_authorizer(db_, nullptr, nullptr);
    // SQLITE_AUTH means the authorizer refused something. SQLITE_OK without a statement means the
    // text held only whitespace or comments.
    if (rc != SQLITE_OK || !st.stmt) {
        result.error = rc == SQLITE_AUTH
                           ? "only SELECT on the lookup tables is allowed"
                           : (st.stmt ? sqlite3_errmsg(db_)
                                      : (rc == SQLITE_OK ? "empty query" : sqlite3_errmsg(db_)));
        return result;
    }
    // tail points just past the first statement; anything after it other than whitespace or
    // semicolons is a second statement.
    for (const char* p = tail; p && p < sql.data() + sql.size(); ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != ';') {
            result.error = "only one statement is allowed";
            return result;
        }
    }
    // A second gate after the authorizer: refuses writes and EXPLAIN.
    if (!sqlite3_stmt_readonly(st.stmt) || sqlite3_stmt_isexplain(st.stmt) != 0) {
        result.error = "only SELECT on the lookup tables is allowed";
        return result;
    }
    const int columns = sqlite3_column_count(st.stmt);
    std::vector<ColumnKind> kinds(static_cast<std::size_t>(columns));
    std::set<std::string> names;
    for (int c = 0; c < columns; ++c) {
        kinds[static_cast<std::size_t>(c)] = KindFromDecl(sqlite3_column_decltype(st.stmt, c));
        PacketField field;
        const char* raw = sqlite3_column_name(st.stmt, c);
        std::string name = XmlNameFrom(raw ? raw : "");
        std::string unique = name;
        // Duplicate names, compared in upper case, get suffixes. For example, "code" and "CODE"
        // become "code" and "CODE_2".
        for (int n = 2; names.count(Upper(unique)) != 0; ++n)
            unique = name + "_" + std::to_string(n);
        names.insert(Upper(unique));
        field.name = unique;
        result.table.fields.push_back(field);
    }
    // Per-query budget. The handler points at this local, so it is cleared on every exit below.
    long long steps = limits.max_steps;
    sqlite3_progress_handler(db_, 1000, StopLongQuery, &steps);
    std::vector<bool> wide(static_cast<std::size_t>(columns), false);
    std::size_t bytes = 0;
    int rc_step;
    while ((rc_step = sqlite3_step(st.stmt)) == SQLITE_ROW) {
        // Checked before storing the next row, so exactly max_rows rows pass; one more row
        // discards the whole table.
        if (result.table.rows.size() >= limits.max_rows) {
            sqlite3_progress_handler(db_, 0, nullptr, nullptr);
            result.error = "too many rows (limit " + std::to_string(limits.max_rows) + ")";
            result.table = {};
            return result;
        }
        std::vector<std::optional<std::string>> row(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            const auto ci = static_cast<std::size_t>(c);
            const int type = sqlite3_column_type(st.stmt, c);
            // NULL cells stay empty and change neither the width nor the byte count.
            if (type == SQLITE_NULL)
                continue;
            // An undeclared column takes its kind from its first non-null value.
            if (kinds[ci] == ColumnKind::Unknown)
                kinds[ci] = type == SQLITE_INTEGER
                                ? ColumnKind::Integer
                                : (type == SQLITE_FLOAT ? ColumnKind::Real : ColumnKind::Text);
            std::string value;
            switch (kinds[ci]) {
            case ColumnKind::Integer: {
                const sqlite3_int64 v = sqlite3_column_int64(st.stmt, c);
                // A float in an INT column switches the column to Real from here on; earlier rows
                // keep their integer text.
                if (type == SQLITE_FLOAT) {
                    value = FormatDouble(sqlite3_column_double(st.stmt, c));
                    kinds[ci] = ColumnKind::Real;
                } else {
                    value = std::to_string(v);
                    // One value outside the 32-bit range makes the whole column i8.
                    if (v > INT_MAX || v < INT_MIN)
                        wide[ci] = true;
                }
                break;
            }
            case ColumnKind::Real:
                value = FormatDouble(sqlite3_column_double(st.stmt, c));
                break;
            case ColumnKind::Boolean:
                value = sqlite3_column_int64(st.stmt, c) != 0 ? "TRUE" : "FALSE";
                break;
            default: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, c));
                const int length = sqlite3_column_bytes(st.stmt, c);
                std::string_view view(text ? text : "", static_cast<std::size_t>(length));
                if (kinds[ci] == ColumnKind::Date)
                    value = DateValue(view, false);
                else if (kinds[ci] == ColumnKind::DateTime)
                    value = DateValue(view, true);
                else
                    value.assign(view);
                break;
            }
            }
            // Counts value bytes across all rows and is checked after each row.
            bytes += value.size();
            PacketField& field = result.table.fields[ci];
            field.width = std::max(field.width, static_cast<int>(value.size()));
            row[ci] = std::move(value);
        }
        if (bytes > limits.max_bytes) {
            sqlite3_progress_handler(db_, 0, nullptr, nullptr);
            result.error = "result too large";
            result.table = {};
            return result;
        }
        result.table.rows.push_back(std::move(row));
    }
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    // Any end other than DONE drops the rows. SQLITE_INTERRUPT comes from StopLongQuery running
    // out of budget.
    if (rc_step != SQLITE_DONE) {
        result.error =
            rc_step == SQLITE_INTERRUPT ? "query stopped: too much work" : sqlite3_errmsg(db_);
        result.table = {};
        return result;
    }
    // Columns still Unknown (all NULL) or Text are reported as "string".
    for (std::size_t c = 0; c < kinds.size(); ++c) {
        const char* type = "string";
        switch (kinds[c]) {
        case ColumnKind::Integer:
            type = wide[c] ? "i8" : "i4";
            break;
        case ColumnKind::Real:
            type = "r8";
            break;
        case ColumnKind::Boolean:
            type = "boolean";
            break;
        case ColumnKind::Date:
            type = "date";
            break;
        case ColumnKind::DateTime:
            type = "dateTime";
            break;
        default:
            break;
        }
        result.table.fields[c].fieldtype = type;
    }
    result.ok = true;
    return result;
}

} // namespace velq::sim
