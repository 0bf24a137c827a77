/*
 * Lets tests inspect a database file from outside the connection under test. Raw queries go
 * through kuvtest, and sqliteCli returns list-mode text, built from rawQuery on Windows and from
 * commandOutput elsewhere. SqlTrace instead hooks a connection the caller already has open.
 */
#include "support/kuvdbtestsupport.h"

#include "database/tests/kuvrawsqlite.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace kuvdbtest {

Rows rawQuery(const std::string &path, const std::string &sql)
{
    return kuvtest::rawQuery(path, sql);
}

int rawExec(const std::string &path, const std::string &sql)
{
    return kuvtest::rawExec(path, sql);
}

#if defined(_WIN32)
// The command-line tool is a Linux program: a connection of its own prints
// what the tool prints in its list mode (cells joined by '|', a line per row)
// and answers ".schema <table>".
std::string sqliteCli(const std::string &path, const std::string &sql)
{
    const std::string schema = ".schema ";
    const bool isSchema = sql.compare(0, schema.size(), schema) == 0;
    // ".schema t" leaves "t" after the eight-character prefix; sqlite_master stores the statement
    // without its semicolon, so one is appended.
    const Rows rows = isSchema ? rawQuery(path, "SELECT sql || ';' FROM sqlite_master WHERE name = '" +
                                                    sql.substr(schema.size()) + "'")
                               : rawQuery(path, sql);
    std::string output;
    for (const std::vector<std::string> &row : rows) {
        for (size_t i = 0; i < row.size(); ++i)
            output += (i ? "|" : "") + row[i];
        output += '\n';
    }
    return output;
}
#else
std::string sqliteCli(const std::string &path, const std::string &sql)
{
    // Passing the SQL through a file keeps its quotes away from the shell; path itself must hold
    // no single quote.
    const std::string sqlFile = path + ".cli.sql";
    FILE *file = std::fopen(sqlFile.c_str(), "w");
    if (!file)
        throw std::runtime_error("cannot write " + sqlFile);
    std::fputs(sql.c_str(), file);
    // Closing flushes the buffered text before the shell reads the file.
    std::fclose(file);
    const std::string output = commandOutput("sqlite3 -batch '" + path + "' < '" + sqlFile + "'");
    std::remove(sqlFile.c_str());
    return output;
}
#endif

std::string commandOutput(const std::string &command)
{
    // With stderr merged, a command the shell cannot find still yields text, not an exception.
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
    // A connection holds one trace callback, so a second SqlTrace on it replaces the first.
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
    // The connection must still be open here, so destroy the trace before closing it.
    sqlite3_trace_v2(m_db, 0, nullptr, nullptr);
}

} // namespace kuvdbtest
