/*
 * Gives each test a scratch folder with its own database file, and reaches that file through raw
 * sqlite calls beside the classes under test. SetUp enters the folder before a test body runs and
 * TearDown leaves it again. Machine values go to a process-wide storage instead, so they outlive a
 * single test. RawLock holds a competing lock for as long as the object lives.
 */
#include "kuvcontroldatatestsupport.h"

#include "database/tests/kuvrawsqlite.h"

#include "controldata/kuvuserdata.h"
#include "datastorage/kuvdbstoragefactory.h"

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace Zarvik;

namespace kuvcdtest {

void ControlDataTest::SetUp()
{
    // A failure here ends SetUp, and gtest then skips the test body, so no test runs outside its
    // folder.
    ASSERT_TRUE(m_scratch.enter("kuvcontroldata"));
    // One application for the whole process: the process-wide storage's
    // sync thread keeps using it after a test ends.
    static CkuvApplicationPlus *app = new CkuvApplicationPlus;
    (void)app;
    // The lowest cost the hash allows keeps the tests fast.
    CkuvUserData::setPasswordHashLimits(1, 8192);
}

void ControlDataTest::TearDown()
{
    if (!m_scratch.leave())
        ADD_FAILURE() << "chdir back failed";
}

std::vector<RawRow> ControlDataTest::raw(const std::string &sql) const
{
    return kuvtest::rawQuery(dbPath(), sql);
}

bool ControlDataTest::rawExec(const std::string &sql) const
{
    return kuvtest::rawExec(dbPath(), sql) == SQLITE_OK;
}

void ControlDataTest::writeFile(const std::string &name, const std::string &text) const
{
    std::ofstream out(m_dir + "/" + name, std::ios::binary);
    out << text;
}

std::string ControlDataTest::ddl(const std::string &table) const
{
    // The type filter matters because an index can bear the wanted name; without such a table the
    // result is an empty string.
    const auto rows = raw("SELECT sql FROM sqlite_master WHERE type='table' AND name='" + table + "'");
    return rows.empty() ? std::string() : rows[0][0];
}

int lineCount(const std::string &text, const std::string &line)
{
    int count = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline still counts: "a\nab\na" holds the line "a" twice.
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(start, end - start, line) == 0 && end - start == line.size())
            ++count;
        start = end + 1;
    }
    return count;
}

void setMachineValue(const std::string &name, long long value)
{
    // Static because the storage outlives a test; the first item added gets 50001, the next 50002.
    static unsigned int nextId = 50000;
    CkuvAbstractDataStorage *storage = CkuvDBStorageFactory::instance()->get(2);
    // An ID of 0 is taken to mean that the name is not stored yet.
    if (storage->ID(name) == 0) {
        tagStorageData item;
        item.ID = ++nextId;
        item.NameID = name;
        item.ValueT = 4;
        item.Value = CkuvVariant(value);
        item.DefValue = CkuvVariant(0LL);
        storage->insertData(item);
        return;
    }
    storage->updateValue(name, CkuvVariant(value), true);
}

RawLock::RawLock(const std::string &path, bool reserved)
{
    if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path;
        return;
    }
    // BEGIN IMMEDIATE takes the reserved lock at once, while a plain BEGIN locks nothing until the
    // first read, hence the SELECT.
    const char *sql = reserved ? "BEGIN IMMEDIATE" : "BEGIN; SELECT count(*) FROM sqlite_master;";
    EXPECT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    if (!reserved) {
        // A statement left in the middle of its rows keeps the shared lock.
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(m_db, "SELECT * FROM sqlite_master", -1, &stmt, nullptr);
        sqlite3_step(stmt);
        m_stmt = stmt;
    }
}

RawLock::~RawLock()
{
    // Finalizing comes first because sqlite3_close refuses a connection that still has open
    // statements, and the lock would then stay.
    if (m_stmt)
        sqlite3_finalize(m_stmt);
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(m_db);
}

} // namespace kuvcdtest
