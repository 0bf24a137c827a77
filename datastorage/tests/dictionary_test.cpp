/*
 * Checks how JSON and SQLite dictionaries become storage items and rows of the mirror database,
 * and what a refused entry or file leaves behind. The parser tests go through parse() or one(),
 * which write a file and read it back with CkuvParseDBJson; the others load a dictionary into the
 * fixture's storage and compare its items, its printed lines and the mirror file. The storage is
 * given the relative name kuvmem.db while the raw queries use path("kuvmem.db"), so both names
 * have to reach the same file. The last tests replace a dictionary during a read, keep commits in
 * a log, and commit from a second thread.
 */
#include "datastorage/kuvmemorydatastorage.h"
#include "datastorage/kuvparsedbjson.h"
#include "kernel/tests/kuvtestsupport.h"
#include "support/kuvstoragetestsupport.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <string>
#include <utility>

using namespace Zarvik;
using namespace kuvstoragetest;

namespace {

typedef CkuvAbstractDataStorage S;

#if !defined(_WIN32)
// While alive, sqlite's first open of the file `from` by name finds `to`
// renamed into its place just before: a path replaced between a check of it
// and an open by name.
class ReplacedAtOpen {
public:
    // At most one object may be alive at a time. A second one would find this VFS as the default
    // and store it as the real one, and open() would then call itself without end.
    ReplacedAtOpen(const std::string &from, const std::string &to)
    {
        names() = {from, to};
        real() = sqlite3_vfs_find(nullptr);
        // Starts as a copy of the default VFS, so everything but xOpen behaves as before, and the
        // file objects sqlite allocates still have the size the real xOpen needs.
        m_vfs = *real();
        m_vfs.zName = "kuv-replaced-at-open";
        m_vfs.xOpen = &open;
        // The 1 makes it the default, so opens that name no VFS come through open(). sqlite keeps
        // the pointer to m_vfs: the object must not move, hence no copying, and connections opened
        // through it must be closed before it dies.
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~ReplacedAtOpen() { sqlite3_vfs_unregister(&m_vfs); }
    ReplacedAtOpen(const ReplacedAtOpen &) = delete;
    ReplacedAtOpen &operator=(const ReplacedAtOpen &) = delete;

private:
    // First the watched file, second the one to move over it; the second is empty once the swap is
    // done. Static, because the static callback has no object to read them from.
    static std::pair<std::string, std::string> &names()
    {
        static std::pair<std::string, std::string> swap;
        return swap;
    }
    static sqlite3_vfs *&real()
    {
        static sqlite3_vfs *vfs = nullptr;
        return vfs;
    }
    // sqlite hands over the full path, links resolved.
    static bool sameFile(const char *a, const std::string &b)
    {
        // The texts are compared first; failing that, two spellings of one file, such as a path
        // through a link, match by device and inode. An inode of 0 identifies nothing, so it never
        // counts as a match.
        struct stat sa, sb;
        return a == b || (::stat(a, &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_ino != 0 &&
                          sa.st_ino == sb.st_ino && sa.st_dev == sb.st_dev);
    }
    static int open(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
    {
        // The name is null for a temporary file. The match is made before the rename, while the
        // watched name still leads to the file it is to replace.
        if (name && !names().second.empty() && sameFile(name, names().first)) {
            EXPECT_EQ(std::rename(names().second.c_str(), names().first.c_str()), 0);
            // Emptied so that the swap happens once: a later open of the same name would otherwise
            // try to rename a file that has already moved.
            names().second.clear();
        }
        // The real VFS gets its own pointer, not that of the copy, and opens by name whatever file
        // is there now.
        return real()->xOpen(real(), name, file, flags, outFlags);
    }

    sqlite3_vfs m_vfs;
};
#endif

class DictionaryTest : public TempDirTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first here and last in TearDown, so the storage does not outlive
        // what TempDirTest sets up for it.
        TempDirTest::SetUp();
        storage.reset(new CkuvMemoryDataStorage("kuvmem.db", nullptr, 0));
    }
    void TearDown() override
    {
        storage.reset();
        TempDirTest::TearDown();
    }
    std::vector<tagStorageData> parse(const std::string &text)
    {
        // Each call overwrites d.json and leaves the parser's verdict in failed. An empty list can
        // therefore mean two things: entries were refused (failed is false) or the file as a whole
        // was (failed is true).
        writeFile("d.json", text);
        CkuvParseDBJson parser;
        auto out = parser.Parse(path("d.json"));
        failed = parser.failed();
        return out;
    }
    tagStorageData one(const std::string &entry)
    {
        // A refused entry, or more than one, yields a default tagStorageData, so the mistake shows
        // up in the caller's field checks.
        auto list = parse("{\"kuv\": [" + entry + "]}");
        return list.size() == 1 ? list[0] : tagStorageData();
    }
    void loadGood()
    {
        writeFile("good.json", "{\"kuv\": [{\"ID\": 1, \"NameID\": \"a\", \"ValueT\": 3, \"Value\": 1},"
                               " {\"ID\": 2, \"NameID\": \"b\", \"ValueT\": 9, \"Value\": 2.5}]}");
        storage->readConfigFile("good.json", false);
        // An ASSERT in a helper leaves only the helper; the calling test goes on after a failure
        // here.
        ASSERT_EQ(storage->queryValue(2u).toDouble(), 2.5);
    }
    // Ordered by ID, so with the loadGood() dictionary mirror()[0][1] is the value of item 1, as
    // text.
    std::vector<RawRow> mirror() { return rawQuery(path("kuvmem.db"), "SELECT ID, Value FROM kuv ORDER BY ID"); }

    std::unique_ptr<CkuvMemoryDataStorage> storage;
    bool failed = false;
};

TEST_F(DictionaryTest, EntryFields)
{
    tagStorageData r = one(R"({"ID": 5, "NameID": "x", "ValueT": 9, "Value": 1.5})");
    EXPECT_EQ(r.ID, 5u);
    EXPECT_EQ(r.NameID, "x");
    EXPECT_EQ(r.ValueT, 9);
    EXPECT_EQ(r.Value.type(), CkuvVariant::Double);
    EXPECT_EQ(r.Value.toDouble(), 1.5);
    // Value fields the entry leaves out stay invalid instead of turning into a number, while the
    // small fields read 0.
    EXPECT_FALSE(r.DefValue.isValid());
    EXPECT_FALSE(r.Max.isValid());
    EXPECT_EQ(r.CommSource + r.DBSource + r.RW + r.Block + r.Dirty, 0);

    EXPECT_EQ(one(R"({"ID": 5, "Block": 255, "RW": 1, "CommSource": 0, "DBSource": 2})").Block, 255);
    // Within one entry the last of two equal keys counts. Between entries with equal IDs it is the
    // first, see DuplicateIdsKeepTheFirst.
    EXPECT_EQ(one(R"({"ID": 5, "NameID": "a", "NameID": "b"})").NameID, "b");

    // Without a ValueT the written form picks the type. 3000000000 is past the int maximum of
    // 2147483647 but fits 32 unsigned bits, -3000000000 needs 64 signed bits, and
    // 18446744073709551615 is the largest 64-bit unsigned number. 1e3 is whole, yet its exponent
    // makes it a Double.
    struct Case {
        const char *json;
        int type;
    } values[] = {{"7", CkuvVariant::Int},          {"3000000000", CkuvVariant::UInt},
                  {"-3000000000", CkuvVariant::LongLong}, {"18446744073709551615", CkuvVariant::ULongLong},
                  {"1e3", CkuvVariant::Double},     {"true", CkuvVariant::Bool},
                  {"\"t\"", CkuvVariant::String}};
    for (const Case &c : values)
        EXPECT_EQ(one(std::string("{\"ID\": 5, \"Max\": ") + c.json + "}").Max.type(), c.type) << c.json;
    // A number written as text is kept for a numeric item; it converts.
    EXPECT_EQ(one(R"({"ID": 5, "ValueT": 4, "Max": "12"})").Max.toInt(), 12);
    EXPECT_EQ(one(R"({"ID": 5, "ValueT": 9, "Max": "-1.5e2"})").Max.toDouble(), -150.0);
    // A text item takes any text.
    EXPECT_EQ(one(R"({"ID": 5, "ValueT": 10, "Value": "big"})").Value.toStdString(), "big");
}

// Each refused entry gets one line naming the file, the entry and the fault;
// the entries around it load.
// Keys that share a first letter, a prefix or a length with a known key are
// not taken for it; each known key fills its own field.
TEST_F(DictionaryTest, EveryKeyFillsItsOwnField)
{
    // The near misses carry 99 or "z" and the real keys 1 to 9 or "n", so a wrong value in a field
    // tells which kind of key filled it. Unknown keys, even the empty one, do not get the entry
    // refused.
    tagStorageData r = one(R"({"I": 99, "IDs": 99, "id": 99, "ID": 7, "Name": "z", "NameID": "n", "NameIDs": "z",
        "C": 99, "CommSourc": 99, "CommSource": 1, "D": 99, "DB": 99, "DBSource": 2, "Def": 99, "DefValue": 7,
        "R": 99, "RWx": 99, "RW": 3, "B": 99, "Blocks": 99, "Block": 4, "V": 99, "Valu": 99, "ValueTT": 99,
        "Valuet": 99, "ValueT": 5, "Value": 6, "M": 99, "Mi": 99, "Maximum": 99, "Max": 8, "Min": 9, "": 99,
        "ValueX": 99, "MinX": 99, "MaxX": 99, "DefValueX": 99, "DBSourceX": 99})");
    EXPECT_EQ(r.ID, 7u);
    EXPECT_EQ(r.NameID, "n");
    const int small[] = {r.CommSource, r.DBSource, r.RW, r.Block, r.ValueT};
    EXPECT_EQ(std::vector<int>(small, small + 5), (std::vector<int>{1, 2, 3, 4, 5}));
    // This order gives 6, 7, 8 and 9 as in the entry, which is why the loop can expect 6 + i.
    const CkuvVariant values[] = {r.Value, r.DefValue, r.Max, r.Min};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(values[i].toInt(), 6 + i) << i;
}

TEST_F(DictionaryTest, MalformedEntriesAreRefusedWithALine)
{
    // The reason is a fragment the line must contain; the loop checks the frame around it.
    // 4294967296 is one more than the largest 32-bit ID. For the numeric value types 4, 9 and 13 a
    // text must be a plain decimal number as a whole: a leading space, a 0x prefix or an exponent
    // without digits is refused.
    struct Case {
        const char *entry;
        const char *reason;
    } cases[] = {
        {R"({"ID": "5", "NameID": "t"})", "entry 0 (ID 0, NameID \"t\"): \"ID\" is not an unsigned 32-bit integer"},
        {R"({"ID": -1})", "\"ID\" is not an unsigned"},
        {R"({"ID": 2.0})", "\"ID\" is not an unsigned"},
        {R"({"ID": 4294967296})", "\"ID\" is not an unsigned"},
        {R"({"ID": 0})", "\"ID\" is 0"},
        {R"({"NameID": "n"})", "NameID \"n\"): it has no \"ID\""},
        {R"({})", "it has no \"ID\""},
        {R"({"ID": 5, "NameID": "big", "ValueT": 4, "Max": "big"})",
         "entry 0 (ID 5, NameID \"big\"): \"Max\" is \"big\", not a number for value type 4"},
        {R"({"ID": 5, "Min": " 1", "ValueT": 9})", "\"Min\" is \" 1\", not a number"},
        {R"({"ID": 5, "Min": "0x10", "ValueT": 9})", "\"Min\" is \"0x10\", not a number"},
        {R"({"ID": 5, "DefValue": "1e", "ValueT": 13})", "\"DefValue\" is \"1e\", not a number"},
        {R"({"ID": 5, "Block": 300})", "\"Block\" is not an integer 0-255"},
        {R"({"ID": 5, "RW": "1"})", "\"RW\" is not an integer 0-255"},
        {R"({"ID": 5, "CommSource": -1})", "\"CommSource\" is not an integer 0-255"},
        {R"({"ID": 5, "NameID": 7})", "\"NameID\" is not a string"},
        {R"({"ID": 5, "Value": null})", "\"Value\" is not a number, a boolean or a text"},
        {R"({"ID": 5, "DefValue": [1]})", "\"DefValue\" is not a number"},
        {R"({"ID": 5, "Max": {"a": 1}})", "\"Max\" is not a number"},
    };
    for (const Case &c : cases) {
        kuvtest::StdoutCapture out;
        EXPECT_TRUE(parse(std::string("{\"kuv\": [") + c.entry + "]}").empty()) << c.entry;
        // Losing its only entry does not make the file a failed one; BadFilesAreReportedAndRefused
        // has the faults that do.
        EXPECT_FALSE(failed) << c.entry;
        const std::string text = out.text();
        // Found at position 0, so nothing is printed before it. Together with the ending and the
        // count of one newline below, this pins the output to a single line.
        EXPECT_EQ(text.find("CkuvParseDBJson::Parse: " + path("d.json") + ": entry 0 ("), 0u) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << c.entry << ": " << text;
        EXPECT_NE(text.find("; the entry is refused\n"), std::string::npos) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
    // Max before ValueT: the kind is judged on the whole entry.
    kuvtest::StdoutCapture out;
    // Entries are counted from 0 by their place in the array, so the refused middle one is
    // reported as entry 1.
    auto list = parse(R"({"kuv": [{"ID": 1}, {"Max": "big", "ID": 2, "ValueT": 8}, {"ID": 3}]})");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].ID, 1u);
    EXPECT_EQ(list[1].ID, 3u);
    EXPECT_NE(out.text().find("entry 1 (ID 2, NameID \"\"): \"Max\" is \"big\""), std::string::npos) << out.text();
}

TEST_F(DictionaryTest, IdsAreUnsigned32Bit)
{
    kuvtest::StdoutCapture out;
    // 4294967295 is the largest 32-bit ID; passed through a signed int it would turn into -1.
    auto list = parse(R"({"kuv": [{"ID": 4294967295}, {"ID": 3}]})");
    EXPECT_FALSE(failed);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].ID, 4294967295u);
    EXPECT_EQ(list[1].ID, 3u);
    EXPECT_EQ(out.text(), "");
}

TEST_F(DictionaryTest, BadFilesAreReportedAndRefused)
{
    // Text is a std::string because the last case holds a zero byte: its length of 13 covers the
    // 11 characters of a complete document, the zero and one more brace. Cut at the zero it would
    // look valid. The 40 brackets of the case before it are all closed, so only the depth limit
    // refuses that one. An entry that is no object fails the whole file, even after a good entry.
    struct Case {
        const char *name;
        std::string text;
        std::string message;
    } cases[] = {
        {"empty", "", "The document is empty"},
        {"truncated", R"({"kuv": [{"ID": 1},)", "offset"},
        {"garbage after", R"({"kuv": []} x)", "The document root must not be followed by other values"},
        {"root array", R"([{"kuv": []}])", "the root is not an object"},
        {"no kuv", R"({"kub": []})", "kuv not be found!\n" + path("d.json") + "\n"},
        {"kuv object", R"({"kuv": {"ID": 1}})", "\"kuv\" is not an array"},
        {"entry not object", R"({"kuv": [{"ID": 1}, 5]})", "entry 1 is not an object"},
        {"deep", std::string(100000, '['), "nested deeper than 32 levels"},
        {"deep in entry", "{\"kuv\": [{\"ID\": 1, \"Value\": " + std::string(40, '[') + std::string(40, ']') + "}]}",
         "nested deeper"},
        {"nul inside", std::string("{\"kuv\": []}\0{", 13), "unexpected data"},
    };
    for (const Case &c : cases) {
        kuvtest::StdoutCapture out;
        EXPECT_TRUE(parse(c.text).empty()) << c.name;
        EXPECT_TRUE(failed) << c.name;
        EXPECT_NE(out.text().find(c.message), std::string::npos) << c.name << ": " << out.text();
    }
    kuvtest::StdoutCapture out;
    CkuvParseDBJson parser;
    // The parser is used again for the pipe below, so a failed open must not spoil the next call.
    EXPECT_TRUE(parser.Parse(path("missing.json")).empty());
    EXPECT_EQ(out.text(), "CkuvParseDBJson::Parse\xef\xbc\x9a open error\n" + path("missing.json") +
                              ": No such file or directory\n");
#if defined(_WIN32)
    GTEST_SKIP() << "Windows makes no named pipes in folders (mkfifo)";
#else
    // A pipe with no writer is refused at once instead of blocking the start.
    ASSERT_EQ(::mkfifo(path("pipe.json").c_str(), 0600), 0);
    kuvtest::StdoutCapture piped;
    EXPECT_TRUE(parser.Parse(path("pipe.json")).empty());
    EXPECT_EQ(piped.text(), "CkuvParseDBJson::Parse\xef\xbc\x9a open error\n" + path("pipe.json") +
                                ": not a regular file\n");
#endif
}

TEST_F(DictionaryTest, DuplicateIdsKeepTheFirst)
{
    writeFile("dup.json", R"({"kuv": [{"ID": 1, "NameID": "a", "ValueT": 3, "Value": 1},
                                     {"ID": 1, "NameID": "b", "ValueT": 3, "Value": 2},
                                     {"ID": 2, "NameID": "a", "ValueT": 3, "Value": 3}]})");
    EXPECT_TRUE(storage->readJsonFile("dup.json"));
    // The repeated ID still counts in the held list: three entries give three, though lookups by
    // ID 1 find the first one.
    EXPECT_EQ(storage->heldList().size(), 3u);
    EXPECT_EQ(storage->queryValue(1u).toInt(), 1);
    // Two entries are named "a", with IDs 1 and 2; the name leads to the first, while nameID(2)
    // still gives "a".
    EXPECT_EQ(storage->ID("a"), 1u);
    EXPECT_EQ(storage->ID("b"), 1u); // the second name still maps to the id that won
    EXPECT_EQ(storage->nameID(2), "a");
}

// Restore false rewrites the mirror from the dictionary; restore true takes
// the last values back.
TEST_F(DictionaryTest, MirrorRebuildOrRestore)
{
    loadGood();
    EXPECT_EQ(mirror(), (std::vector<RawRow>{{"1", "1"}, {"2", "2.5"}}));
    // The dictionary says 1 and the item now says 40, so from here on the value tells which of the
    // two a load took.
    storage->updateValue(1, CkuvVariant(40), false);
    storage->syncToMemoryDB();
    // The raw query below reads the file itself, so the change has to be written by then; a failed
    // sync ends the test here.
    ASSERT_TRUE(storage->memoryDB()->sync());
    EXPECT_EQ(mirror()[0][1], "40");

    // The new storage is built before reset() deletes the old one, so for a moment both are alive
    // with the same mirror name.
    storage.reset(new CkuvMemoryDataStorage("kuvmem.db", nullptr, 0));
    storage->readConfigFile("good.json", true);
    EXPECT_EQ(storage->queryValue(1u).toLongLong(), 40);
    // The type shows where the value came from: a database row of value type 3 is read as long
    // long, while the JSON parser makes an Int of such a small number.
    EXPECT_EQ(storage->queryValue(1u).type(), CkuvVariant::LongLong);

    storage->readConfigFile("good.json", false);
    // With restore false the dictionary's 1 replaces the 40 in the item and in the mirror.
    EXPECT_EQ(storage->queryValue(1u).toInt(), 1);
    EXPECT_EQ(mirror()[0][1], "1");

    // No dictionary at all: the items come from the mirror alone.
    storage.reset(new CkuvMemoryDataStorage("kuvmem.db", nullptr, 0));
    storage->readConfigFile("none.json", true);
    EXPECT_EQ(storage->queryValue(2u).toDouble(), 2.5);
}

// Every dictionary that loads nothing says why in one line and is kept as
// the storage's configuration failure; a load that works clears it.
TEST_F(DictionaryTest, DictionariesThatLoadNothingAreSaid)
{
    // The ID is a text, so the single entry is refused and no usable one remains. That refusal
    // prints a line of its own ahead of the expected one.
    writeFile("empty.json", R"({"kuv": [{"ID": "1"}]})");
    struct Case {
        std::string file;
        std::string line;
    } cases[] = {
        {path("empty.json"), "CkuvParseDBJson::Parse: " + path("empty.json") +
                                 ": the dictionary has no usable entry; nothing is loaded\n"},
        {path("none.db"), "CkuvMemoryDataStorage::readDBFile: " + path("none.db") + ": No such file or directory\n"},
        {"kuvmem.db", "CkuvMemoryDataStorage::readDBFile: kuvmem.db: the mirror is not a dictionary\n"},
        {path("dict.txt"), "CkuvMemoryDataStorage::readConfigFile: " + path("dict.txt") +
                               ": neither a .json nor a .db dictionary; nothing is read\n"},
    };
    for (const Case &c : cases) {
        kuvtest::StdoutCapture out;
        storage->readConfigFile(c.file, false);
        const std::string text = out.text();
        // Compares only the end of the output, since other lines may come first. The size test
        // keeps the subtraction from wrapping: with 10 characters printed and 60 expected, the
        // start would be a huge number and substr() would throw.
        EXPECT_EQ(text.substr(text.size() < c.line.size() ? 0 : text.size() - c.line.size()), c.line) << text;
        EXPECT_EQ(storage->configFailure(), c.file);
    }
    loadGood();
    EXPECT_EQ(storage->configFailure(), "");
}

TEST_F(DictionaryTest, FailedReloadKeepsItemsAndMirror)
{
    loadGood();
    writeFile("empty.json", R"({"kuv": []})");
    writeFile("bad.json", R"({"kuv": [{"ID": 9}, )");
    writeFile("upper.JSON", R"({"kuv": [{"ID": 9}]})");
    // Item 9 stands in bad.json before the fault and in upper.JSON as a valid entry, so finding it
    // would show that a refused file was used in part or in full.
    for (const char *file : {"empty.json", "bad.json", "missing.json", "upper.JSON", "kuvmem.db", "nofile.db"}) {
        kuvtest::StdoutCapture out;
        storage->readConfigFile(file, false);
        EXPECT_EQ(storage->queryValue(2u).toDouble(), 2.5) << file;
        EXPECT_FALSE(storage->queryValue(9u).isValid()) << file;
        EXPECT_EQ(storage->heldList().size(), 2u) << file;
        // Restore is false, which rewrites the mirror on success; its two rows show that it is not
        // emptied for a load that then fails.
        EXPECT_EQ(mirror().size(), 2u) << file;
    }
}

TEST_F(DictionaryTest, SqliteDictionary)
{
    // Columns declared without a type keep each value as inserted, number or text. Row 4 has an
    // unknown value type and row 0 an ID that means no item; the other four are good.
    ASSERT_TRUE(rawExec(path("dict.db"),
                        "CREATE TABLE kuv(ID, NameID, CommSource, DBSource, RW, Block, ValueT, Value, DefValue, Max, Min);"
                        "INSERT INTO kuv VALUES(1, 'i', 1, 2, 1, 3, 3, 5, 6, 100, 0);"
                        "INSERT INTO kuv VALUES(2, 't', 0, 0, 0, 0, 10, 'txt', 'def', 1, 2);"
                        "INSERT INTO kuv VALUES(3, 'u', 0, 0, 0, 0, 11, -1, 0, 0, 0);"
                        "INSERT INTO kuv VALUES(4, 'bad', 0, 0, 0, 0, 20, 1, 1, 1, 1);"
                        "INSERT INTO kuv VALUES(0, 'zero', 0, 0, 0, 0, 3, 1, 1, 1, 1);"
                        "INSERT INTO kuv VALUES(5, 'd', 0, 0, 0, 0, 8, 1.25, 0, 0, 0);"));
    {
        kuvtest::StdoutCapture out;
        storage->readConfigFile(path("dict.db"), false);
        // An exact match: the row of unknown type is reported by kuvReadStorageRow, and the row
        // with ID 0 is dropped without a line.
        EXPECT_EQ(out.text(), "CkuvMemoryDB::loadMemoryDB( id= 4 ) : Unknown Type 20\n");
    }
    tagStorageData i = storage->queryData(1u);
    EXPECT_EQ(i.CommSource, 1);
    EXPECT_EQ(i.DBSource, 2);
    EXPECT_EQ(i.Block, 3);
    EXPECT_EQ(i.Max.type(), CkuvVariant::LongLong);
    EXPECT_EQ(i.Max.toLongLong(), 100);
    tagStorageData t = storage->queryData(2u);
    EXPECT_EQ(t.Value.type(), CkuvVariant::StdString);
    EXPECT_EQ(t.DefValue.toStdString(), "def");
    // The row does hold 1 and 2 as limits, but for the text type 10 only Value and DefValue are
    // read.
    EXPECT_FALSE(t.Max.isValid());
    // Type 11 is unsigned: sqlite hands over the stored -1 as a signed 64-bit number, and the cast
    // turns it into the largest unsigned one.
    EXPECT_EQ(storage->queryValue(3u).toULongLong(), ~0ULL);
    EXPECT_EQ(storage->queryValue(5u).toDouble(), 1.25);
    EXPECT_FALSE(storage->queryValue(4u).isValid());
    // The mirror holds the loaded rows, not an empty table.
    EXPECT_EQ(rawQuery(path("kuvmem.db"), "SELECT ID FROM kuv ORDER BY ID"),
              (std::vector<RawRow>{{"1"}, {"2"}, {"3"}, {"5"}}));

    // A table without rows, or no table, loads nothing and keeps the items.
    ASSERT_TRUE(rawExec(path("none.db"), "CREATE TABLE kuv(ID);"));
    ASSERT_TRUE(rawExec(path("other.db"), "CREATE TABLE x(ID);"));
    kuvtest::StdoutCapture out;
    EXPECT_FALSE(storage->readDBFile(path("none.db")));
    EXPECT_FALSE(storage->readDBFile(path("other.db")));
    EXPECT_EQ(storage->queryValue(5u).toDouble(), 1.25);
}

// The dictionary is looked at through the gate and read by sqlite: a file
// put in its place in between is refused, and a pipe named as the
// dictionary is refused without being opened.
TEST_F(DictionaryTest, SqliteDictionaryReplacedWhileReadIsRefused)
{
    const char *const table = "CREATE TABLE kuv(ID, NameID, CommSource, DBSource, RW, Block, ValueT, Value, DefValue, "
                              "Max, Min);";
    ASSERT_TRUE(
        rawExec(path("dict.db"), std::string(table) + "INSERT INTO kuv VALUES(1, 'i', 0, 0, 0, 0, 3, 5, 0, 9, 0);"));
    // The same item with 99 instead of 5, so the value held afterwards tells which file was
    // loaded.
    ASSERT_TRUE(
        rawExec(path("other.db"), std::string(table) + "INSERT INTO kuv VALUES(1, 'i', 0, 0, 0, 0, 3, 99, 0, 99, 0);"));
    EXPECT_TRUE(storage->readDBFile(path("dict.db")));
    EXPECT_EQ(storage->queryValue(1u).toLongLong(), 5);
    // The swap renames over the dictionary, which rename() does not do on
    // Windows.
#if !defined(_WIN32)
    {
        // Alive for this block only, so the reads below open their files in the ordinary way.
        const ReplacedAtOpen swap(path("dict.db"), path("other.db"));
        kuvtest::StdoutCapture out;
        EXPECT_FALSE(storage->readDBFile(path("dict.db")));
        EXPECT_EQ(out.text(), "CkuvMemoryDataStorage::readDBFile: " + path("dict.db") +
                                  ": replaced while it was read; nothing is loaded\n");
    }
#endif
    EXPECT_EQ(storage->queryValue(1u).toLongLong(), 5);
    // A dictionary written in write-ahead-log mode reads as well.
    ASSERT_TRUE(rawExec(path("wal.db"), std::string("PRAGMA journal_mode=WAL;") + table +
                                            "INSERT INTO kuv VALUES(2, 'w', 0, 0, 0, 0, 3, 7, 0, 9, 0);"));
    EXPECT_TRUE(storage->readDBFile(path("wal.db")));
    EXPECT_EQ(storage->queryValue(2u).toLongLong(), 7);
#if defined(_WIN32)
    GTEST_SKIP() << "Windows makes no named pipes in folders (mkfifo)";
#else
    // Opening a pipe for reading waits for a writer, and there is none: a storage that opened it
    // that way would hang here instead of failing.
    ASSERT_EQ(::mkfifo(path("pipe.db").c_str(), 0600), 0);
    kuvtest::StdoutCapture out;
    EXPECT_FALSE(storage->readDBFile(path("pipe.db")));
    EXPECT_EQ(out.text(), "CkuvMemoryDataStorage::readDBFile: " + path("pipe.db") + ": not a regular file\n");
    // Still the value loaded from wal.db, so the refused pipe left the items alone.
    EXPECT_EQ(storage->queryValue(2u).toLongLong(), 7);
#endif
}

// A dictionary in write-ahead-log mode whose writer is still connected: its
// last commits are in the log, not yet in the file.
TEST_F(DictionaryTest, SqliteDictionaryIsReadWithItsLog)
{
    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open(path("live.db").c_str(), &writer), SQLITE_OK);
    // The TRUNCATE checkpoint moves the table with Value 5 into the file and empties the log. With
    // automatic checkpoints off, the later update to 6 and row 2 stay in the log, so a reader that
    // skipped it would get 5 and no second item.
    ASSERT_EQ(sqlite3_exec(writer,
                           "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                           "CREATE TABLE kuv(ID, NameID, CommSource, DBSource, RW, Block, ValueT, Value, DefValue, "
                           "Max, Min); INSERT INTO kuv VALUES(1, 'a', 0, 0, 0, 0, 3, 5, 0, 9, 0);"
                           "PRAGMA wal_checkpoint(TRUNCATE);"
                           "UPDATE kuv SET Value=6 WHERE ID=1; INSERT INTO kuv VALUES(2, 'b', 0, 0, 0, 0, 3, 8, 0, 9, 0);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(writer);
    EXPECT_TRUE(storage->readDBFile(path("live.db")));
    EXPECT_EQ(storage->queryValue(1u).toLongLong(), 6);
    EXPECT_EQ(storage->queryValue(2u).toLongLong(), 8);
    EXPECT_EQ(storage->nameID(2), "b");
    // Closed after the checks, because closing the last connection moves the log into the file and
    // would remove the case under test.
    sqlite3_close(writer);
}

// Another program commits to the dictionary while it is read: every read
// gives the rows of one commit.
TEST_F(DictionaryTest, SqliteDictionaryReadDuringCommitsIsOneCommit)
{
    // The recursive query numbers the rows 1 to 20000, all with Value 0. A table this long gives a
    // commit time to land in the middle of a read.
    const int rows = 20000;
    ASSERT_TRUE(rawExec(path("busy.db"), "CREATE TABLE kuv(ID, NameID, CommSource, DBSource, RW, Block, ValueT, Value, "
                                         "DefValue, Max, Min);"
                                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                             std::to_string(rows) +
                                             ") INSERT INTO kuv SELECT i, 'n' || i, 0, 0, 0, 0, 3, 0, 0, 0, 0 FROM n;"));
    std::atomic<bool> stop{false};
    std::atomic<int> commits{0}, readsDone{0};
    std::thread other([&] {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(path("busy.db").c_str(), &db), SQLITE_OK);
        // Waits up to 60 seconds for a lock the reader holds instead of failing at once.
        sqlite3_busy_timeout(db, 60000);
        // One UPDATE gives every row the same number in one commit, so two different values in one
        // read mean two commits were mixed. The pause lets 4 commits through before the first read
        // ends (4 > 3 * 1), then 7 before the second.
        for (int generation = 1; !stop.load(); ++generation) {
            const std::string sql = "UPDATE kuv SET Value=" + std::to_string(generation);
            if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK)
                ++commits;
            // Room for the reader between commits; a few commits per read at
            // most, so that a slow machine does not starve the reader of the
            // lock past its busy wait.
            do
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            while (!stop.load() && commits.load() > 3 * (readsDone.load() + 1));
        }
        sqlite3_close(db);
    });
    int mixed = 0;
    const int reads = kuvtest::scaledRuns(100);
    for (int read = 0; read < reads; ++read) {
        if (!storage->readDBFile(path("busy.db"))) {
            // No ASSERT here: it would return from the test and destroy a thread not yet joined,
            // which ends the program.
            ADD_FAILURE() << "read " << read;
            break; // the writer is stopped and joined below
        }
        // Row 1 sets the value the other 19999 must have; one that differs is enough to count the
        // read as mixed.
        const long long first = storage->queryValue(1u).toLongLong();
        for (unsigned int id = 2; id <= unsigned(rows); ++id)
            if (storage->queryValue(id).toLongLong() != first) {
                ++mixed;
                break;
            }
        // Also raises the writer's limit by three commits, so without it the writer would stop
        // changing the table.
        ++readsDone;
    }
    // Set before the join, or the writer would loop on and the join never return.
    stop = true;
    other.join();
    EXPECT_EQ(mixed, 0);
    // Without a single commit the check for mixed reads would pass while proving nothing.
    EXPECT_GT(commits.load(), 0);
}

// Windows reaches names outside its code page only through its wide calls.
TEST_F(DictionaryTest, FilesNamedOutsideTheCodePage)
{
    const std::string dictionary = path("\xe5\x9e\x8b-\xce\xa9.db");
    const std::string mirror = path("\xe9\x8f\xa1-\xce\xa9.db");
    ASSERT_TRUE(rawExec(dictionary, "CREATE TABLE kuv(ID, NameID, CommSource, DBSource, RW, Block, ValueT, Value, "
                                    "DefValue, Max, Min); INSERT INTO kuv VALUES(1, 'i', 0, 0, 0, 0, 3, 5, 0, 9, 0);"));
    // Takes the place of the storage made by SetUp, so that the mirror has such a name too.
    storage.reset(new CkuvMemoryDataStorage(mirror, nullptr, 0));
    storage->readConfigFile(dictionary, false);
    EXPECT_EQ(storage->queryValue(1u).toLongLong(), 5);
    // Looks the mirror up under the exact name, so one created under a garbled name would not
    // pass.
    EXPECT_EQ(rawQuery(mirror, "SELECT ID, Value FROM kuv"), (std::vector<RawRow>{{"1", "5"}}));
}

} // namespace
