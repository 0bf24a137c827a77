#pragma once
// An independent sqlite connection for tests: what a file really holds, read
// or changed beside the connection under test.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace kuvtest {

typedef std::vector<std::string> RawRow;

// Rows of sql, every cell as text and NULL as "NULL"; a failure is a test failure.
inline std::vector<RawRow> rawQuery(const std::string &path, const std::string &sql)
{
    std::vector<RawRow> rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << path;
        return rows;
    }
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            RawRow row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const unsigned char *text = sqlite3_column_text(stmt, c);
                row.push_back(text ? std::string(reinterpret_cast<const char *>(text), sqlite3_column_bytes(stmt, c))
                                   : std::string("NULL"));
            }
            rows.push_back(row);
        }
    } else {
        ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// Runs sql on a connection of its own; the sqlite result code.
inline int rawExec(const std::string &path, const std::string &sql)
{
    sqlite3 *db = nullptr;
    int rc = sqlite3_open(path.c_str(), &db);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 10000);
        rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    return rc;
}

} // namespace kuvtest
