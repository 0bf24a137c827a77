#pragma once
// Helpers of the database tests: temporary folders, an independent raw sqlite
// connection, the sqlite3 command-line tool and a trace of executed SQL texts.

#include "kernel/tests/kuvtempdir.h"

#include <sqlite3.h>

#include <string>
#include <vector>

namespace kuvdbtest {

// A fresh folder under TMPDIR (or /tmp), removed with everything in it.
using kuvtest::TempDir;

typedef std::vector<std::vector<std::string>> Rows;

// Rows of sql read through a connection of its own; NULL reads as "NULL".
Rows rawQuery(const std::string &path, const std::string &sql);
// Runs sql through a connection of its own; the sqlite result code.
int rawExec(const std::string &path, const std::string &sql);
// Output of the sqlite3 command-line tool run on the file (list mode).
std::string sqliteCli(const std::string &path, const std::string &sql);
// Standard output and error of a shell command.
std::string commandOutput(const std::string &command);

// Records the text of every statement a connection starts.
class SqlTrace {
public:
    explicit SqlTrace(sqlite3 *db);
    ~SqlTrace();
    std::vector<std::string> texts;

private:
    sqlite3 *m_db;
};

} // namespace kuvdbtest
