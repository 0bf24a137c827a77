// The process-wide connections.
#include "database/kuvdbfactory.h"
#include "support/kuvdbtestsupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Zarvik;

// Checks that the factory hands out one shared connection per database: file databases are told
// apart by the file their path names, and the memory database is a single connection. The tests
// compare returned pointers to prove sharing and read the files through a separate sqlite
// connection to prove where data landed. Connections outlive the call that asked for them, until
// shutdown ends them and a later request has to open again.
TEST(DBFactory, OneConnectionPerFile)
{
    kuvdbtest::TempDir dir;
    EXPECT_EQ(CkuvDBFactory::instance(), CkuvDBFactory::instance());

    CkuvSqliteDB *first = CkuvDBFactory::get(CkuvDBFactory::FileDatabase, dir.file("a.db"));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->m_isOpen);
    EXPECT_EQ(CkuvDBFactory::get(CkuvDBFactory::FileDatabase, dir.file("a.db")), first);
    // No directory named sub is created here, so the path has to be reduced to a.db without that
    // directory existing.
    EXPECT_EQ(CkuvDBFactory::get(CkuvDBFactory::FileDatabase, dir.path() + "/./sub/../a.db"), first);

    // Another path is another file, never the first file's connection.
    CkuvSqliteDB *second = CkuvDBFactory::instance()->get(CkuvDBFactory::FileDatabase, dir.file("b.db"));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    ASSERT_TRUE(first->exec("CREATE TABLE a(x)"));
    ASSERT_TRUE(second->exec("CREATE TABLE b(x)"));
    // Different pointers alone could still be two handles on one file; seeing just table a here
    // rules that out.
    EXPECT_EQ(kuvdbtest::rawQuery(dir.file("a.db"), "SELECT name FROM sqlite_master"),
              (kuvdbtest::Rows{{"a"}}));
    EXPECT_EQ(kuvdbtest::rawQuery(dir.file("b.db"), "SELECT name FROM sqlite_master"),
              (kuvdbtest::Rows{{"b"}}));

    // A relative path names the same file as its absolute form.
    char cwd[4096];
    // The working directory belongs to the whole process, so it is saved for the restore below.
    // The lookup in between uses EXPECT, so a mismatch does not skip that restore.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    EXPECT_EQ(CkuvDBFactory::get(CkuvDBFactory::FileDatabase, "b.db"), second);
    ASSERT_EQ(chdir(cwd), 0);
}

TEST(DBFactory, FailedOpenIsStoredNotOpen)
{
    // A failed open still yields an object, so callers must test m_isOpen, not the pointer.
    CkuvSqliteDB *db = CkuvDBFactory::get(CkuvDBFactory::FileDatabase, "/nonexistent-dir/x/y.db");
    ASSERT_NE(db, nullptr);
    EXPECT_FALSE(db->m_isOpen);
    EXPECT_EQ(db->m_result, SQLITE_CANTOPEN);
}

TEST(DBFactory, MemoryDatabaseAndUnknownTypes)
{
    CkuvSqliteDB *memory = CkuvDBFactory::get(CkuvDBFactory::MemoryDatabase, "ignored.db");
    ASSERT_NE(memory, nullptr);
    EXPECT_TRUE(memory->m_isOpen);
    EXPECT_STREQ(sqlite3_db_filename(memory->m_db, "main"), "");
    EXPECT_EQ(CkuvDBFactory::get(CkuvDBFactory::MemoryDatabase), memory);
    // The cast makes a type that the factory does not serve. Unlike a failed open, this answers
    // with a null pointer.
    EXPECT_EQ(CkuvDBFactory::get(CkuvDBFactory::DBType(2), "x.db"), nullptr);
}

TEST(DBFactory, ShutdownClosesEveryConnection)
{
    kuvdbtest::TempDir dir;
    CkuvSqliteDB *a = CkuvDBFactory::get(CkuvDBFactory::FileDatabase, dir.file("a.db"));
    ASSERT_TRUE(a->exec("CREATE TABLE t(x)"));
    ASSERT_TRUE(a->exec("INSERT INTO t VALUES(7)"));
    CkuvDBFactory::get(CkuvDBFactory::MemoryDatabase);
    // From here on the test leaves the pointer a alone: it reads the file from outside and asks
    // the factory for a connection again.
    CkuvDBFactory::shutdown();
    EXPECT_EQ(kuvdbtest::rawQuery(dir.file("a.db"), "SELECT x FROM t"), (kuvdbtest::Rows{{"7"}}));
    // A later request opens anew.
    CkuvSqliteDB *again = CkuvDBFactory::get(CkuvDBFactory::FileDatabase, dir.file("a.db"));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->m_isOpen);
    CkuvDBFactory::shutdown();
    // The repeat finds nothing left to close and has to be harmless.
    CkuvDBFactory::shutdown();
}
