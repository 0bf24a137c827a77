#include "support/kuvdbtestsupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace kuvdbtest {

TempDir::TempDir()
{
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kuvdb.XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
}

Rows rawQuery(const std::string &path, const std::string &sql)
{
    Rows rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path);
    }
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error("cannot prepare " + sql + ": " + message);
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const unsigned char *text = sqlite3_column_text(stmt, c);
            row.push_back(text ? std::string(reinterpret_cast<const char *>(text), sqlite3_column_bytes(stmt, c))
                               : std::string("NULL"));
        }
        rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

int rawExec(const std::string &path, const std::string &sql)
{
    sqlite3 *db = nullptr;
    int rc = sqlite3_open(path.c_str(), &db);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc;
}

std::string sqliteCli(const std::string &path, const std::string &sql)
{
    const std::string sqlFile = path + ".cli.sql";
    FILE *file = std::fopen(sqlFile.c_str(), "w");
    if (!file)
        throw std::runtime_error("cannot write " + sqlFile);
    std::fputs(sql.c_str(), file);
    std::fclose(file);
    const std::string output = commandOutput("sqlite3 -batch '" + path + "' < '" + sqlFile + "'");
    std::remove(sqlFile.c_str());
    return output;
}

std::string commandOutput(const std::string &command)
{
    FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    std::string output;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        output.append(chunk, n);
    pclose(pipe);
    return output;
}

SqlTrace::SqlTrace(sqlite3 *db) : m_db(db)
{
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void *self, void *, void *text) {
            const char *sql = static_cast<const char *>(text);
            // Statements run by a trigger come as comments; keep the top-level texts.
            if (sql && sql[0] != '-')
                static_cast<SqlTrace *>(self)->texts.push_back(sql);
            return 0;
        },
        this);
}

SqlTrace::~SqlTrace()
{
    sqlite3_trace_v2(m_db, 0, nullptr, nullptr);
}

} // namespace kuvdbtest
