#pragma once
// One prepared statement of velqsim's user-data stores: values bound in order, columns read
// as text, blob or numbers, finalized when it goes out of scope. A statement that failed to
// prepare yields no row and is never done.
#include <cstdint>
#include <sqlite3.h>
#include <string>

namespace velq::sim {

struct SqliteStatement {
    SqliteStatement(sqlite3* db, const char* sql) {
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    }
    ~SqliteStatement() { sqlite3_finalize(stmt); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& Bind(const std::string& text) {
        sqlite3_bind_text(stmt, ++at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    SqliteStatement& BindBlob(const std::string& bytes) {
        sqlite3_bind_blob(stmt, ++at, bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT);
        return *this;
    }
    SqliteStatement& Bind(double v) {
        sqlite3_bind_double(stmt, ++at, v);
        return *this;
    }
    SqliteStatement& Bind(std::int64_t v) {
        sqlite3_bind_int64(stmt, ++at, v);
        return *this;
    }
    bool Row() { return stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW; }
    bool Done() { return stmt != nullptr && sqlite3_step(stmt) == SQLITE_DONE; }
    // Text and blob columns alike, byte for byte.
    std::string Text(int i) const {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, i));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)))
                 : std::string();
    }
    double Real(int i) const { return sqlite3_column_double(stmt, i); }
    std::int64_t Int(int i) const { return sqlite3_column_int64(stmt, i); }

    sqlite3_stmt* stmt = nullptr;
    int at = 0;
};

} // namespace velq::sim
