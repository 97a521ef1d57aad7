// One prepared SQLite statement, finalized when it goes out of scope. Every call on a statement
// that failed to prepare fails.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

class SqliteStatement {
public:
    SqliteStatement(sqlite3 *db, const char *sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) statement_ = nullptr;
    }
    ~SqliteStatement() { sqlite3_finalize(statement_); }
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    bool prepared() const { return statement_ != nullptr; }
    bool bind_int(int index, int64_t value) { return ok(sqlite3_bind_int64(statement_, index, value)); }
    bool bind_text(int index, const std::string &text) {
        return ok(sqlite3_bind_text(statement_, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    }
    bool bind_blob(int index, const void *bytes, size_t size) {
        return ok(sqlite3_bind_blob64(statement_, index, bytes, size, SQLITE_STATIC));
    }
    bool bind_null(int index) { return ok(sqlite3_bind_null(statement_, index)); }
    // Runs a statement that returns no row.
    bool step_done() { return statement_ != nullptr && sqlite3_step(statement_) == SQLITE_DONE; }
    // The next row: SQLITE_ROW, SQLITE_DONE or an error code.
    int step_row() { return statement_ != nullptr ? sqlite3_step(statement_) : SQLITE_MISUSE; }
    bool reset() { return ok(sqlite3_reset(statement_)) && ok(sqlite3_clear_bindings(statement_)); }
    sqlite3_stmt *get() const { return statement_; }

private:
    bool ok(int code) const { return statement_ != nullptr && code == SQLITE_OK; }

    sqlite3_stmt *statement_ = nullptr;
};
