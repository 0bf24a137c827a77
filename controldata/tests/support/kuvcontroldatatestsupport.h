#pragma once
// A temporary working folder holding "database.db", raw sqlite access for
// reading the tables back, and machine values in the safe-memory storage.

#include "kernel/tests/kuvtestsupport.h"
#include "kernel/kuvapplicationplus.h"
#include "kernel/variant/kuvvariant.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace kuvcdtest {

typedef std::vector<std::string> RawRow;

class ControlDataTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string dbPath() const { return m_dir + "/database.db"; }
    // Every cell as text, "NULL" for null, read through a separate connection.
    std::vector<RawRow> raw(const std::string &sql) const;
    bool rawExec(const std::string &sql) const;
    // The table's CREATE statement as sqlite keeps it.
    std::string ddl(const std::string &table) const;
    void writeFile(const std::string &name, const std::string &text) const;

    kuvtest::ScratchDir m_scratch;
    const std::string &m_dir = m_scratch.dir();
};

// How many lines of text are exactly line.
int lineCount(const std::string &text, const std::string &line);

// Sets a machine value in the safe-memory storage, adding the item when missing.
void setMachineValue(const std::string &name, long long value);

// A second connection that keeps a lock on the control database while it lives.
class RawLock {
public:
    // "shared": an open read transaction; "reserved": BEGIN IMMEDIATE.
    RawLock(const std::string &path, bool reserved);
    ~RawLock();

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace kuvcdtest
