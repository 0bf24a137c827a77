// Export of a table to JSON and import back, read through independent connections.
#include "database/kuvsqlitedboperator.h"
#include "kernel/tests/kuvtestsupport.h"
#include "support/kuvdbtestsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <fcntl.h>
#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/wait.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

using namespace Zarvik;
using kuvdbtest::Rows;

namespace {

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

#if !defined(_WIN32)
// Output of python3 running script with the arguments (quoted by the caller).
std::string runPython(const std::string &folder, const std::string &script, const std::string &arguments)
{
    const std::string file = folder + "/check.py";
    writeFile(file, script);
    return kuvdbtest::commandOutput("python3 '" + file + "' " + arguments);
}

// An independent reader: the exported file (strict UTF-8, standard JSON)
// against the table read through Python's own sqlite module, cell for cell.
// Blob cells are compared as their bytes decoded with replacement characters.
const char *const referenceCheck = R"(
import json, sqlite3, sys
with open(sys.argv[1], 'rb') as f:
    doc = json.loads(f.read().decode('utf-8'))
con = sqlite3.connect(sys.argv[2])
con.text_factory = lambda b: b.decode('utf-8', 'replace')
cur = con.execute('SELECT * FROM t')
names = [c[0].upper() for c in cur.description]
rows = cur.fetchall()
if len(doc) != len(rows):
    sys.exit('rows: %d in the file, %d in the table' % (len(doc), len(rows)))
for i, (obj, row) in enumerate(zip(doc, rows)):
    if list(obj.keys()) != names:
        sys.exit('row %d keys %r' % (i, list(obj.keys())))
    for name, cell in zip(names, row):
        want = cell.decode('utf-8', 'replace') if isinstance(cell, bytes) else cell
        got = obj[name]
        if type(got) is not type(want) or got != want:
            sys.exit('row %d column %s: file %r, table %r' % (i, name, got, want))
print('same')
)";
#endif

// The reference check agrees with the file. Python is a Linux program: the
// Windows builds leave this reader out (their other checks stay).
void expectReferenceAgrees(const std::string &folder, const std::string &json, const std::string &path)
{
#if defined(_WIN32)
    (void)folder, (void)json, (void)path;
#else
    EXPECT_EQ(runPython(folder, referenceCheck, "'" + json + "' '" + path + "'"), "same\n");
#endif
}

class TableJson : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.file("j.db");
        json = dir.file("t.json");
        ASSERT_EQ(db.open(path), 0);
        ASSERT_TRUE(db.exec("CREATE TABLE t(Id INTEGER PRIMARY KEY, name TEXT, b REAL, d)"));
        op.selectTable("t");
    }
    // Imports the exported file into a new database of the same table.
    void importIntoCopy(CkuvSqliteDB &target, const std::string &copy)
    {
        ASSERT_EQ(kuvdbtest::rawExec(copy, "CREATE TABLE t(Id INTEGER PRIMARY KEY, name TEXT, b REAL, d)"), SQLITE_OK);
        ASSERT_EQ(target.open(copy), 0);
        CkuvSqliteDBOperator into(&target);
        into.selectTable("t");
        ASSERT_TRUE(into.importTable(json));
    }
    Rows all(const std::string &file)
    {
        return kuvdbtest::rawQuery(file, "SELECT Id, quote(name), quote(b), quote(d) FROM t ORDER BY Id");
    }

    kuvdbtest::TempDir dir;
    std::string path, json;
    CkuvSqliteDB db;
    CkuvSqliteDBOperator op{&db};
};

} // namespace

TEST_F(TableJson, ExportLayout)
{
    ASSERT_TRUE(db.exec("INSERT INTO t VALUES(7, 'a', 7.0, NULL), (8, 'b', 2.5, x'4142')"));
    ASSERT_TRUE(op.exportTable(json));
    EXPECT_EQ(readFile(json), "[{\n"
                              "\"ID\":7,\n"
                              "\"NAME\":\"a\",\n"
                              "\"B\":7.0,\n"
                              "\"D\":null\n"
                              "},\n"
                              "{\n"
                              "\"ID\":8,\n"
                              "\"NAME\":\"b\",\n"
                              "\"B\":2.5,\n"
                              "\"D\":\"AB\"}]");
    EXPECT_EQ(db.m_stmt, nullptr);
}

TEST_F(TableJson, EveryTextSurvivesTheRoundTrip)
{
    const std::string texts[] = {"a, b", "{x}", "},{", "\"quoted\" \\ back", "line\nbreak\ttab\x01", "Grüße ✓",
                                 "?", "'single'"};
    ASSERT_TRUE(op.prepareInsertOrReplace(SqliteInsert, "Id", "name", "b", "d"));
    long long id = 0;
    for (const std::string &text : texts) {
        ++id;
        ASSERT_TRUE(op.executePrepared(id, text, 1.0 / 3.0, 4294967296LL * id));
    }
    ASSERT_TRUE(op.executePrepared(id + 1, std::string(), -1e300, 9007199254740993LL));
    op.finalizePrepared();
    const Rows before = all(path);

    ASSERT_TRUE(op.exportTable(json));
    const std::string copy = dir.file("copy.db");
    CkuvSqliteDB target;
    ASSERT_NO_FATAL_FAILURE(importIntoCopy(target, copy));
    EXPECT_EQ(all(copy), before);
    EXPECT_EQ(sqlite3_next_stmt(target.m_db, nullptr), nullptr);
}

TEST_F(TableJson, RandomTableSurvivesTheRoundTripCellForCell)
{
    std::mt19937_64 random(20261213);
    const std::string words[] = {"", "a, b", "},{", "\"q\" \\", "Grüße ✓", "日本語", "\x01\x1f", "𝄞 clef", "x"};
    CkuvSqliteTransaction transaction(&db);
    ASSERT_TRUE(op.prepareInsertOrReplace(SqliteInsert, "Id", "name", "b", "d"));
    for (long long id = 1; id <= 3000; ++id) {
        double b;
        do {
            const kuint64 bits = random();
            std::memcpy(&b, &bits, sizeof b);
        } while (!std::isfinite(b));
        if (id % 3 == 0) // ordinary magnitudes too, not only the extremes of random bits
            b = std::ldexp(double(random() >> 11), int(random() % 80) - 60);
        const std::string name = words[random() % 9] + words[random() % 9];
        switch (id % 4) {
        case 0: ASSERT_TRUE(op.executePrepared(id, name, b, (long long)random())); break;
        case 1: ASSERT_TRUE(op.executePrepared(id, name, b, double(random() % 1000) / 7.0)); break;
        case 2: ASSERT_TRUE(op.executePrepared(id, name, b, name + "!")); break;
        default: ASSERT_TRUE(op.executePrepared(id, name, b, nullptr)); break;
        }
    }
    op.finalizePrepared();
    ASSERT_TRUE(transaction.commit());
    // The largest double is bound: where sqlite reads number text without
    // extended precision (32-bit ARM) its text comes out as infinity.
    ASSERT_TRUE(op.prepareInsertOrReplace(SqliteInsert, "Id", "name", "b", "d"));
    ASSERT_TRUE(op.executePrepared(0LL, std::string("ends"), 4.9406564584124654e-324, 1.7976931348623157e308));
    op.finalizePrepared();
    ASSERT_TRUE(db.exec("INSERT INTO t VALUES(-1, NULL, 2.2250738585072014e-308, -9223372036854775808)"));

    ASSERT_TRUE(op.exportTable(json));
    expectReferenceAgrees(dir.path(), json, path);

    const std::string copy = dir.file("copy.db");
    CkuvSqliteDB target;
    ASSERT_NO_FATAL_FAILURE(importIntoCopy(target, copy));
    ASSERT_TRUE(target.exec("ATTACH '" + path + "' AS source"));
    const CkuvSqliteQueryResult differing = target.query(
        "SELECT count(*) FROM t a JOIN source.t b USING(Id) WHERE a.name IS NOT b.name OR a.b IS NOT b.b "
        "OR typeof(a.b) != typeof(b.b) OR a.d IS NOT b.d OR typeof(a.d) != typeof(b.d)");
    ASSERT_TRUE(differing);
    EXPECT_EQ(differing->at(0).toValue<long long>(0), 0);
    EXPECT_EQ(kuvdbtest::rawQuery(copy, "SELECT count(*) FROM t"), (Rows{{"3002"}}));
}

TEST_F(TableJson, BytesThatAreNoUtf8ExportAsReplacementCharacters)
{
    ASSERT_TRUE(db.exec("INSERT INTO t VALUES(1, CAST(x'41FF42' AS TEXT), 0, x'00C0AF43EDA080F4908080')"));
    ASSERT_TRUE(op.exportTable(json));
    expectReferenceAgrees(dir.path(), json, path);
    const std::string file = readFile(json);
    EXPECT_NE(file.find("\"NAME\":\"A\xEF\xBF\xBD" "B\""), std::string::npos) << file;
    ASSERT_TRUE(op.importTable(json));
    EXPECT_EQ(kuvdbtest::rawQuery(path, "SELECT hex(name) FROM t"), (Rows{{"41EFBFBD42"}}));
}

TEST_F(TableJson, ExportRefusals)
{
    EXPECT_FALSE(op.exportTable(json)); // empty table: no file
    EXPECT_FALSE(kuvtest::exists(json));
    op.selectTable("missing");
    EXPECT_FALSE(op.exportTable(json));
    EXPECT_FALSE(kuvtest::exists(json));
    op.selectTable("t");
    ASSERT_TRUE(db.exec("INSERT INTO t VALUES(1, 'x', 9e999, NULL)")); // an infinity
    kuvtest::StdoutCapture out;
    EXPECT_FALSE(op.exportTable(json));
    EXPECT_FALSE(kuvtest::exists(json));
    EXPECT_NE(out.text().find("CkuvSqliteDBOperator::exportTable: column B of row 1"), std::string::npos);
    EXPECT_EQ(db.m_stmt, nullptr);
}

TEST_F(TableJson, ShortWriteIsAFailure)
{
    ASSERT_TRUE(db.exec("INSERT INTO t VALUES(1, 'x', 1, NULL)"));
    EXPECT_FALSE(op.exportTable(dir.file("no/such/dir.json")));
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no device that refuses writes (/dev/full)";
#endif
    kuvtest::StdoutCapture out;
    EXPECT_FALSE(op.exportTable("/dev/full"));
    EXPECT_NE(out.text().find("CkuvSqliteDBOperator::exportTable: short write to /dev/full"), std::string::npos);
}

// Windows reaches names outside its code page only through its wide calls.
TEST_F(TableJson, FileNamedOutsideTheCodePage)
{
    const std::string named = dir.file("\xe5\x9e\x8b-\xce\xa9.json");
    ASSERT_TRUE(db.exec("INSERT INTO t VALUES(1, 'x', 2.5, NULL)"));
    ASSERT_TRUE(op.exportTable(named));
    ASSERT_TRUE(db.exec("DELETE FROM t"));
    ASSERT_TRUE(op.importTable(named));
    EXPECT_EQ(kuvdbtest::rawQuery(path, "SELECT Id, name, b FROM t"), (Rows{{"1", "x", "2.5"}}));
}

TEST_F(TableJson, ImportBindsByPosition)
{
    ASSERT_TRUE(db.exec("INSERT INTO t VALUES(1, 'old', 0, 0)"));
    writeFile(json, "[{\"A\":1,\"B\":\"new\",\"C\":2.5,\"D\":1e3},"
                    "{\"B\":5,\"A\":\"y\",\"C\":3,\"D\":\"x\"},"
                    "{\"A\":2147483648,\"B\":null}]");
    ASSERT_TRUE(op.importTable(json));
    // Members go by position, not by name; row 3 lacks C and D, which read
    // NULL, not the values bound for row 2.
    EXPECT_EQ(kuvdbtest::rawQuery(path, "SELECT typeof(Id), Id, quote(name), quote(b), quote(d) FROM t ORDER BY Id"),
              (Rows{{"integer", "1", "'new'", "2.5", "1000.0"},
                    {"integer", "5", "'y'", "3.0", "'x'"},
                    {"integer", "2147483648", "NULL", "NULL", "NULL"}}));
}

TEST_F(TableJson, ImportFailuresWriteNothing)
{
    ASSERT_TRUE(db.exec("INSERT INTO t VALUES(1, 'keep', 0, 0)"));
    const Rows before = all(path);
    struct Case {
        const char *json;
        const char *message;
    };
    // A table file nested 100,000 deep is refused like any other bad file.
    const std::string deep(100000, '[');
    const Case cases[] = {
        {deep.c_str(), "nested deeper than 32 levels"},
        {"[{\"A\":2,\"B\":\"x\"},{\"A\":3,\"B\":true}]", "can not find this type."},
        {"[{\"A\":2},{\"A\":3,\"B\":1,\"C\":1,\"D\":1,\"E\":1}]", nullptr}, // too many members
        {"[{\"A\":2},{\"A\":\"not an id\"}]", nullptr},                      // datatype mismatch
        {"[{\"A\":2},[1,2]]", "an element is no object"},
        {"{\"A\":2}", "the document is no array"},
        {"[{\"A\":2}", nullptr}, // parse error
        {"[{\"A\":\"a, b\n\"}]", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        writeFile(json, c.json);
        kuvtest::StdoutCapture out;
        EXPECT_FALSE(op.importTable(json));
        if (c.message) {
            EXPECT_NE(out.text().find(c.message), std::string::npos) << out.text();
        }
        EXPECT_EQ(all(path), before);
        EXPECT_TRUE(sqlite3_get_autocommit(db.m_db));
        EXPECT_EQ(db.m_stmt, nullptr);
    }
    EXPECT_FALSE(op.importTable(dir.file("absent.json")));
    writeFile(json, "[]");
    EXPECT_TRUE(op.importTable(json));
    op.selectTable("missing");
    EXPECT_FALSE(op.importTable(json));
}

// A file that does not parse says the reader's error code on a line of its
// own; the file and the reason follow.
TEST_F(TableJson, ImportParseErrorSaysTheCode)
{
    struct Case {
        std::string json;
        const char *code;
    };
    const Case cases[] = {
        {"[{\"A\":1,}]", "4"},                // a member without a name
        {"", "1"},                             // empty
        {"[{\"A\":2}", "7"},                   // the array is not closed
        {"[] []", "2"},                        // a second root
        {std::string("[]\0 []", 6), "2"},      // text after a NUL
        {std::string(40, '['), "16"},          // nested too deep: the reader stops
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        writeFile(json, c.json);
        kuvtest::StdoutCapture out;
        EXPECT_FALSE(op.importTable(json));
        const std::string text = out.text();
        EXPECT_EQ(text.substr(0, text.find('\n') + 1), std::string(c.code) + "\n") << text;
        EXPECT_EQ(text.find("CkuvSqliteDBOperator::importTable: " + json + ": "), text.find('\n') + 1) << text;
    }
}

#if !defined(_WIN32)
// The file is parsed in the buffer it was read into: with room for little
// more than one copy of a large file, the import still reaches its rows.
TEST_F(TableJson, ImportHoldsTheFileOnce)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer reserves address space of its own";
#else
    if (kuvtest::kuvTestSanitized || kuvtest::kuvTestEmulated)
        GTEST_SKIP() << "a sanitizer or an emulator reserves address space of its own";
    const size_t big = 64u << 20;
    {
        std::ofstream out(json, std::ios::binary);
        out << "[{\"A\":\"" << std::string(big, 'x') << "\",\"B\":1,\"C\":1,\"D\":1,\"E\":1}]";
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The address space in use now, plus the file and half of it again.
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + big + big / 2;
        if (pages <= 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(3);
        // Five members for four columns: the fifth bind fails, after the
        // file has been parsed and its big text bound.
        const bool imported = op.importTable(json);
        ::_exit(!imported && db.m_stepResult == SQLITE_RANGE ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
#endif
}
#endif

// Only a regular file within the size is read: a pipe named as the table's
// file is refused at once (a writer that comes later finds no reader), an
// oversized file before any of it is read.
TEST_F(TableJson, ImportReadsOnlyARegularFileWithinTheSize)
{
#if defined(_WIN32)
    GTEST_SKIP() << "Windows makes no named pipes in folders and no sparse files here";
#else
    ASSERT_TRUE(db.exec("INSERT INTO t VALUES(1, 'keep', 0, 0)"));
    const Rows before = all(path);
    const std::string pipe = dir.file("pipe.json");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop.load()) {
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                const std::string rows = "[{\"A\":7}]";
                EXPECT_EQ(::write(fd, rows.data(), rows.size()), ssize_t(rows.size()));
                ::close(fd);
                return;
            }
            std::this_thread::yield();
        }
    });
    {
        kuvtest::StdoutCapture out;
        EXPECT_FALSE(op.importTable(pipe));
        stop = true;
        writer.join();
        EXPECT_EQ(out.text(), "CkuvSqliteDBOperator::importTable: cannot read " + pipe + ": not a regular file\n");
    }
    const std::string big = dir.file("big.json");
    writeFile(big, "[{\"A\":8}]");
    std::filesystem::resize_file(big, std::uintmax_t(CkuvSqliteDBOperator::MaxImportBytes) + 1);
    {
        kuvtest::StdoutCapture out;
        EXPECT_FALSE(op.importTable(big));
        EXPECT_EQ(out.text(), "CkuvSqliteDBOperator::importTable: cannot read " + big + ": larger than " +
                                  std::to_string(CkuvSqliteDBOperator::MaxImportBytes) + " bytes\n");
    }
    EXPECT_EQ(all(path), before);
    EXPECT_EQ(db.m_stmt, nullptr);
#endif
}

TEST_F(TableJson, ImportIntoALockedFileWritesNothing)
{
    writeFile(json, "[{\"A\":5}]");
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(op.importTable(json));
    EXPECT_EQ(db.m_result, SQLITE_BUSY);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(all(path).empty());
}
