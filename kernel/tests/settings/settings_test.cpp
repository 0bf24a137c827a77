/*
 * Runs CkuvSettings against real files in a temporary folder and checks the text left on disk, the
 * values read back, the status and the lines printed. Parsed files live in the CkuvConfFile cache,
 * which outlasts the settings objects, so a test that must see the disk clears that cache first. A
 * change is held in memory until sync(), the object's destruction or the posted update event
 * writes it. The later tests add other writers: threads, forked processes or, on Windows, this
 * program started again.
 */
#include "kernel/file/kuvdevice.h"
#include "kernel/kuvapplicationplus.h"
#include "kernel/platform/kuvfileio.h"
#include "kernel/settings/kuvsettings.h"
#include "kernel/settings/kuvsettings_p.h"
#include "kernel/tools/kuvrect.h"

#include "kernel/tests/kuvprograms.h"
#include "kernel/tests/kuvtempdir.h"
#include "kernel/tests/kuvtestsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#endif

using namespace Zarvik;

namespace {

// The text passes as a C string, so it ends at the first NUL byte.
CkuvString qs(const std::string &s)
{
    return CkuvString::fromUtf8(s.c_str());
}

// Binary, so that line ends are compared byte for byte. A file that cannot be opened gives the
// same empty string as an empty one.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Rewrites the file in place, past the store and its locks. The stream closes on return, so the
// text is in the file before the caller's next step.
void writeFile(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Files, links and folders count alike. A folder that cannot be opened counts as 0.
int entriesIn(const std::string &dir)
{
    int n = 0;
    if (DIR *d = ::opendir(dir.c_str())) {
        while (dirent *e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                ++n;
        ::closedir(d);
    }
    return n;
}

class SettingsTest : public testing::Test {
protected:
    // Update events are delivered by the application's queue.
    static void SetUpTestSuite()
    {
        // Made only if none exists yet and not deleted here, so that later suites in the same
        // program can go on using it.
        if (!CkuvApplicationPlus::self)
            new CkuvApplicationPlus;
    }
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running without a folder.
        ASSERT_TRUE(tmp.isValid());
        dir = tmp.path();
        // The constructors that take a scope build their names from these two paths, so the tests
        // stay out of the real user's settings: "plant" and "panel" in the user scope become
        // user/plant/panel.ini under dir.
        CkuvSettings::setUserIniPath(qs(dir + "/user"));
        CkuvSettings::setSystemIniPath(qs(dir + "/system"));
    }
    void TearDown() override
    {
        // The event queue and the cache both outlive the fixture. Emptying them here keeps this
        // test's updates and parsed files from reaching the next test.
        CkuvApplicationPlus::sendPostedEvents(nullptr, 0);
        CkuvConfFile::clearCache();
    }
    std::string path(const char *name) const { return dir + "/" + name; }

    kuvtest::TempDir tmp; // removed with the fixture
    std::string dir;
};

std::string str(const CkuvVariant &v)
{
    return v.toString().toStdString();
}

// Keeps the list's order, so expectations written with it check the order as well.
std::string joined(const CkuvStringList &l)
{
    std::string out;
    for (int i = 0; i < l.size(); ++i)
        out += (i ? "," : "") + l.at(i).toStdString();
    return out;
}

} // namespace

TEST_F(SettingsTest, WorkedExampleThroughTheStore)
{
    {
        // The object's end at the closing brace writes the file; there is no sync() here.
        CkuvSettings s(qs(path("a.ini")), CkuvSettings::IniFormat);
        s.setValue(qs("title"), CkuvVariant(qs("Mould 1, left")));
        s.setValue(qs("count"), CkuvVariant(3));
        s.beginGroup(qs("net"));
        s.setValue(qs("ip"), CkuvVariant(qs("10.0.0.5")));
        s.setValue(qs("dhcp"), CkuvVariant(false));
        s.endGroup();
        s.setValue(qs("general/a"), CkuvVariant(qs("x")));
        CkuvStringList names;
        names.append(qs("ab"));
        names.append(qs("c d"));
        s.setValue(qs("names"), CkuvVariant(names));
        s.setValue(qs("area"), CkuvVariant(CkuvRect(10, 20, 30, 40)));
    }
    // Keys without a group come first under [General], even "names" and "area", which were set
    // after the groups. A text with a comma is quoted, while a list is joined by ", " without
    // quotes. The group the caller named "general" is written as [%General], which keeps its key
    // "a" apart from the keys that have no group.
    EXPECT_EQ(readFile(path("a.ini")), "[General]\ntitle=\"Mould 1, left\"\ncount=3\nnames=ab, c d\n"
                                       "area=@Rect(10 20 30 40)\n\n[net]\nip=10.0.0.5\ndhcp=false\n\n"
                                       "[%General]\na=x\n");
    // Without this the new object would get the parsed file that is still in memory, and the
    // reading of the text would go untested.
    CkuvConfFile::clearCache();
    CkuvSettings back(qs(path("a.ini")), CkuvSettings::IniFormat);
    EXPECT_EQ(back.status(), CkuvSettings::NoError);
    EXPECT_EQ(back.value(qs("area")).toRect(), CkuvRect(10, 20, 30, 40));
    EXPECT_EQ(str(back.value(qs("NET/IP"))), "10.0.0.5");
    // Sorted, unlike the file, where [net] stands first; the group set as "general" comes back as
    // "General".
    EXPECT_EQ(joined(back.childGroups()), "General,net");
}

TEST_F(SettingsTest, ValuesKeysAndDeferredWriting)
{
    CkuvSettings s(qs(path("v.ini")), CkuvSettings::IniFormat);
    EXPECT_EQ(str(s.value(qs("missing"), CkuvVariant(7))), "7");
    EXPECT_FALSE(s.contains(qs("missing")));
    // Leading, trailing and doubled slashes are dropped, which leaves "Mixed/Case". The next call
    // finds that key in spite of its letter case, replaces the value and keeps the first spelling,
    // so the file gets one entry, Case=2 under [Mixed].
    s.setValue(qs("//Mixed//Case/"), CkuvVariant(1));
    s.setValue(qs("mixed/case"), CkuvVariant(2));
    EXPECT_TRUE(s.contains(qs("MIXED/CASE")));
    EXPECT_EQ(str(s.value(qs("mixed/case"))), "2");
    EXPECT_EQ(joined(s.allKeys()), "Mixed/Case");
    EXPECT_FALSE(kuvtest::exists(path("v.ini"))); // written when the update event arrives
    CkuvApplicationPlus::sendPostedEvents(&s, 0);
    EXPECT_EQ(readFile(path("v.ini")), "[Mixed]\nCase=2\n");

    kuvtest::StdoutCapture out;
    s.setValue(qs("/"), CkuvVariant(3));
    EXPECT_FALSE(s.contains(qs("")));
    EXPECT_EQ(str(s.value(qs(""), CkuvVariant(4))), "4");
    // One line for each of the three calls: "/" has nothing left once its slash is dropped, so it
    // counts as empty too. Setting stores nothing, and reading gives the default.
    EXPECT_EQ(out.text(), "CkuvSettings::actualKey: empty key\nCkuvSettings::actualKey: empty key\n"
                          "CkuvSettings::actualKey: empty key\n");
}

TEST_F(SettingsTest, GroupsAndRemoval)
{
    CkuvSettings s(qs(path("g.ini")), CkuvSettings::IniFormat);
    s.setValue(qs("top"), CkuvVariant(1));
    s.beginGroup(qs("net"));
    s.setValue(qs("ip"), CkuvVariant(qs("x")));
    s.setValue(qs("sub/deep"), CkuvVariant(2));
    EXPECT_EQ(s.group().toStdString(), "net");
    EXPECT_EQ(joined(s.childKeys()), "ip");
    EXPECT_EQ(joined(s.childGroups()), "sub");
    // Names are relative to the open group. allKeys() goes down into "sub", whereas childKeys()
    // stops at "ip" and childGroups() gives only the name "sub".
    EXPECT_EQ(joined(s.allKeys()), "ip,sub/deep");
    s.remove(qs("")); // the group itself
    EXPECT_TRUE(s.allKeys().isEmpty());
    s.endGroup();
    EXPECT_TRUE(s.contains(qs("top")));
    s.sync();
    // Outside any group the empty key stands for the whole file, so "top" goes too and the next
    // sync leaves no section header behind.
    s.remove(qs(""));
    EXPECT_TRUE(s.allKeys().isEmpty());
    s.sync();
    EXPECT_EQ(readFile(path("g.ini")), "");

    kuvtest::StdoutCapture out;
    s.endGroup();
    s.setArrayIndex(0);
    s.endArray();
    s.beginWriteArray(qs("arr"));
    s.endGroup();
    s.beginGroup(qs("grp"));
    s.endArray();
    // The first three calls find nothing open. The last two find the other kind open: endGroup()
    // meets the array "arr", and endArray() meets the group "grp".
    EXPECT_EQ(out.text(), "CkuvSettings::endGroup: No matching beginGroup()\n"
                          "CkuvSettings::setArrayIndex: Missing beginArray()\n"
                          "CkuvSettings::endArray: No matching beginArray()\n"
                          "CkuvSettings::endGroup: Expected endArray() instead\n"
                          "CkuvSettings::endArray: Expected endGroup() instead\n");
    // A wrong end call still closes the level it finds, or group() would not be empty below. The
    // array closed by endGroup() gets no size entry.
    EXPECT_FALSE(s.contains(qs("arr/size")));
    EXPECT_EQ(s.group().toStdString(), "");
}

TEST_F(SettingsTest, Arrays)
{
    CkuvSettings s(qs(path("arr.ini")), CkuvSettings::IniFormat);
    s.beginWriteArray(qs("items"), 2);
    // Indexes count from 0 in the calls but from 1 in the keys: index 0 is stored as items/1 and
    // index 1 as items/2.
    s.setArrayIndex(0);
    s.setValue(qs("v"), CkuvVariant(1));
    s.setArrayIndex(1);
    s.setValue(qs("v"), CkuvVariant(2));
    s.endArray();
    EXPECT_EQ(joined(s.allKeys()), "items/1/v,items/2/v,items/size");
    EXPECT_EQ(s.beginReadArray(qs("items")), 2);
    s.setArrayIndex(1);
    EXPECT_EQ(str(s.value(qs("v"))), "2");
    s.endArray();

    // With no size given, endArray() writes the highest index used plus one. Indexes 0, 4 and 2
    // give a size of 5, though only the elements 1, 3 and 5 have keys.
    s.beginWriteArray(qs("grow"));
    for (int i : {0, 4, 2})
        s.setArrayIndex(i), s.setValue(qs("x"), CkuvVariant(i));
    s.endArray();
    EXPECT_EQ(str(s.value(qs("grow/size"))), "5");
    EXPECT_EQ(str(s.value(qs("grow/5/x"))), "4");

    // An array without a name numbers the elements of the group it is in.
    for (const char *group : {"list", ""}) {
        // Opening the group "" adds no level, so the second turn writes its array at the root: the
        // key is "1/k" there and "list/1/k" in the first turn.
        s.beginGroup(qs(group));
        s.beginWriteArray(CkuvString(), 1);
        s.setArrayIndex(0);
        s.setValue(qs("k"), CkuvVariant(1));
        EXPECT_EQ(s.group().toStdString(), *group ? std::string(group) + "/1" : "1");
        s.endArray();
        EXPECT_EQ(s.group().toStdString(), group);
        s.endGroup();
    }
    s.beginGroup(qs("list"));
    EXPECT_EQ(joined(s.allKeys()), "1/k,size");
    s.endGroup();
    EXPECT_TRUE(s.contains(qs("1/k")));
}

TEST_F(SettingsTest, FallbacksAndScopes)
{
    {
        // Without an application name the file belongs to the whole organization: user/plant.ini,
        // not a file inside user/plant.
        CkuvSettings org(CkuvSettings::IniFormat, CkuvSettings::UserScope, qs("plant"));
        org.setValue(qs("shared"), CkuvVariant(qs("org")));
        CkuvSettings sys(CkuvSettings::IniFormat, CkuvSettings::SystemScope, qs("plant"), qs("panel"));
        sys.setValue(qs("sys"), CkuvVariant(qs("system")));
    }
    EXPECT_TRUE(kuvtest::exists(path("user/plant.ini")));
    EXPECT_TRUE(kuvtest::exists(path("system/plant/panel.ini")));

    // Nothing has been written to this object's own file. Both values below are found by falling
    // back, one to the organization's file and one to the system's.
    CkuvSettings app(CkuvSettings::IniFormat, CkuvSettings::UserScope, qs("plant"), qs("panel"));
    EXPECT_EQ(app.fileName().toStdString(), path("user/plant/panel.ini"));
    EXPECT_EQ(str(app.value(qs("shared"))), "org");
    EXPECT_EQ(str(app.value(qs("sys"))), "system");
    // Listing joins the fallback files too, so keys can appear here that fileName() does not hold.
    EXPECT_EQ(joined(app.childKeys()), "shared,sys");
    app.setFallbacksEnabled(false);
    EXPECT_FALSE(app.contains(qs("shared")));
    EXPECT_TRUE(app.childKeys().isEmpty());

    // A missing organization is an error in the status, yet the object still gets a usable name
    // with a placeholder folder in it.
    CkuvSettings noOrg(CkuvSettings::IniFormat, CkuvSettings::UserScope, CkuvString(), qs("x"));
    EXPECT_EQ(noOrg.status(), CkuvSettings::AccessError);
    EXPECT_EQ(noOrg.fileName().toStdString(), path("user/Unknown Organization/x.ini"));
}

TEST_F(SettingsTest, SharedFilesAndTheCache)
{
    CkuvSettings a(qs(path("s.ini")), CkuvSettings::IniFormat);
    // The test makes no folder "sub"; this spelling must still lead to the same parsed file as the
    // plain one.
    CkuvSettings b(qs(dir + "/./sub/../s.ini"), CkuvSettings::IniFormat);
    a.setValue(qs("k"), CkuvVariant(1));
    EXPECT_EQ(str(b.value(qs("k"))), "1"); // one parsed file, seen at once
    a.sync();

    // fromName() takes a use of its own, so the count is 3 with a and b. The object c raises it to
    // 4 and gives its use back at the end of its block.
    CkuvConfFile *file = CkuvConfFile::fromName(qs(path("s.ini")), true);
    {
        CkuvSettings c(qs(path("s.ini")), CkuvSettings::IniFormat);
        EXPECT_EQ(file->useCount.load(), 4);
    }
    EXPECT_EQ(file->useCount.load(), 3);
    // Gives back the use taken by fromName() above, which no settings object would release.
    file->useCount.fetch_sub(1);
}

TEST_F(SettingsTest, ClosedFilesStayParsedInTheCache)
{
    CkuvConfFile *first;
    {
        CkuvSettings a(qs(path("c.ini")), CkuvSettings::IniFormat);
        a.setValue(qs("k"), CkuvVariant(1));
        a.sync();
        first = CkuvConfFile::fromName(qs(path("c.ini")), true);
        // Given back at once, so that the end of a leaves the file unused. Only the address is
        // kept, to be compared below.
        first->useCount.fetch_sub(1);
    }
    CkuvSettings again(qs(path("c.ini")), CkuvSettings::IniFormat);
    // The same address shows that the closed file was taken from the cache again. This call takes
    // one more use, which the next line returns.
    EXPECT_EQ(CkuvConfFile::fromName(qs(path("c.ini")), true), first);
    first->useCount.fetch_sub(1);
    EXPECT_EQ(str(again.value(qs("k"))), "1");
}

TEST_F(SettingsTest, OtherWritersAreMergedAndRereadOnSync)
{
    CkuvSettings s(qs(path("m.ini")), CkuvSettings::IniFormat);
    s.setValue(qs("mine"), CkuvVariant(1));
    s.sync();
    writeFile(path("m.ini"), "[General]\nmine=1\ntheirs=2\n");
    s.setValue(qs("later"), CkuvVariant(3));
    // Only "later" is waiting to be saved. It is laid over the file as it is now, so the other
    // program's "theirs" survives.
    s.sync();
    EXPECT_EQ(readFile(path("m.ini")), "[General]\nmine=1\ntheirs=2\nlater=3\n");
    writeFile(path("m.ini"), "[General]\nmine=9\n");
    // With no change waiting, the file's content replaces what is in memory. "later" was saved
    // before and is no longer a change, so it goes with the other program's rewrite.
    s.sync();
    EXPECT_EQ(str(s.value(qs("mine"))), "9");
    EXPECT_FALSE(s.contains(qs("later")));
}

// Another program's save of the same size within one tick of the file
// system's clock (its time put back to show that) leaves size and time as
// they were: the next write still merges it, and a read-only sync still sees
// a later one.
TEST_F(SettingsTest, SameSizeSavesWithinOneTickAreMerged)
{
    const std::string file = path("same.ini");
    // The caller has to pass a text as long as the one in the file, or the size would give the
    // save away; this puts back only the time.
    const auto saveUnseen = [&file](const std::string &text) {
        const auto when = std::filesystem::last_write_time(file);
        writeFile(file, text);
        std::filesystem::last_write_time(file, when);
    };
    CkuvSettings s(qs(file), CkuvSettings::IniFormat);
    s.setValue(qs("x"), CkuvVariant(1));
    s.sync();
    ASSERT_EQ(readFile(file), "[General]\nx=1\n");
    saveUnseen("[General]\nx=2\n");
    s.setValue(qs("y"), CkuvVariant(3));
    s.sync();
    EXPECT_EQ(readFile(file), "[General]\nx=2\ny=3\n");
    EXPECT_EQ(str(s.value(qs("x"))), "2");

    s.sync();
    // 18 bytes, like the text the store saved last, so that neither size nor modification time
    // tells the two apart.
    saveUnseen("[General]\nx=4\ny=3\n");
    s.sync();
    EXPECT_EQ(str(s.value(qs("x"))), "4");
    EXPECT_EQ(s.status(), CkuvSettings::NoError);
}

TEST_F(SettingsTest, MissingFilesFoldersAndBadText)
{
    {
        CkuvSettings s(qs(path("new/deeper/n.ini")), CkuvSettings::IniFormat);
        // A missing file is not an error: it reads as empty. Its folders are made when the
        // object's end writes the key.
        EXPECT_EQ(s.status(), CkuvSettings::NoError);
        EXPECT_TRUE(s.isWritable());
        EXPECT_FALSE(s.contains(qs("k")));
        s.setValue(qs("k"), CkuvVariant(1));
    }
    EXPECT_EQ(readFile(path("new/deeper/n.ini")), "[General]\nk=1\n");
    struct stat st;
    ASSERT_EQ(::stat(path("new/deeper/n.ini").c_str(), &st), 0);
    // Only the owner's read and write bits are checked; the other bits may differ with the user's
    // umask.
    EXPECT_EQ(st.st_mode & 0600, 0600u);

    writeFile(path("bad.ini"), "[General]\nok=1\nno equals here\n");
    CkuvSettings bad(qs(path("bad.ini")), CkuvSettings::IniFormat);
    // A line that cannot be parsed costs only itself. The entries around it are kept and the
    // status reports the error.
    EXPECT_EQ(str(bad.value(qs("ok"))), "1");
    EXPECT_EQ(bad.status(), CkuvSettings::FormatError);
}

namespace {

// Sets one key after another under the group `who`, syncing after each.
bool writeKeys(const std::string &file, const char *who, int rounds)
{
    CkuvSettings s(qs(file), CkuvSettings::IniFormat);
    for (int i = 0; i < rounds; ++i) {
        // Each writer has a group of its own and uses each key once, so an entry lost to another
        // writer shows as a count below `rounds`.
        s.setValue(qs(std::string(who) + "/k" + std::to_string(i)), CkuvVariant(i));
        s.sync();
    }
    return s.status() == CkuvSettings::NoError;
}

#if defined(_WIN32)
// Windows cannot fork: a second writer is this program again, running one
// case alone with the variable naming its file.
const char childVariable[] = "KUV_SETTINGS_SECOND_WRITER";
#endif

} // namespace

// Writers in two processes, and two threads of this one naming the file by
// two spellings, sync after every key while another thread opens and closes
// the file and makes settings objects on it: no writer's lock is dropped or
// shared, and every key of every writer is in the file at the end.
TEST_F(SettingsTest, WritersInProcessesAndThreadsKeepEveryKey)
{
    const int rounds = 200;
    const std::string file = path("two.ini");
#if defined(_WIN32)
    // The started program takes this branch. It writes to the file named by the variable, not to
    // one in its own fixture's folder, and reports through gtest's exit status.
    if (const char *other = std::getenv(childVariable)) {
        EXPECT_TRUE(writeKeys(other, "child", rounds));
        return;
    }
    // Windows names files without regard to letter case.
    const std::string otherSpelling = path("TWO.INI");
    ::setenv(childVariable, file.c_str(), 1);
    const kuvtest::ProgramId child = kuvtest::startProgram(
        {kuvtest::testProgramPath(), "--gtest_filter=SettingsTest.WritersInProcessesAndThreadsKeepEveryKey"});
    ::unsetenv(childVariable);
    ASSERT_NE(child, -1);
#else
    // A link to the folder names the same file by another path.
    ASSERT_EQ(::symlink(dir.c_str(), path("link").c_str()), 0);
    const std::string otherSpelling = path("link/two.ini");
    // The child gets a copy of stdout's buffer; text left in it could be printed twice.
    std::fflush(stdout);
    // Forked before this test starts its threads: a child has only the thread that forked, and a
    // mutex held by another thread at that moment would stay locked in it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit() skips the destructors, among them the one of the fixture's folder, which would
    // delete the files the parent is still using.
    if (child == 0)
        ::_exit(writeKeys(file, "child", rounds) ? 0 : 1);
#endif
    std::atomic<bool> done(false);
    std::thread meddler([&] {
        while (!done) {
#if !defined(_WIN32) // there an open file stops a writer's replace: the store opens it under the lock
            // Closing any descriptor of a file drops all the record locks the process has on it.
            // This pair keeps provoking that while the two writers of this process save.
            const int fd = ::open(file.c_str(), O_RDONLY);
            if (fd >= 0)
                ::close(fd);
#endif
            // Built and destroyed on each turn, so the use count of the parsed file keeps changing
            // while the writers work.
            CkuvSettings reader(qs(file), CkuvSettings::IniFormat);
        }
    });
    bool otherOk = false;
    std::thread other([&] { otherOk = writeKeys(otherSpelling, "other", rounds); });
    const bool parentOk = writeKeys(file, "parent", rounds);
    // otherOk is a plain bool, read only after this join. The meddler is stopped last, so that it
    // disturbs both writers of this process to their end.
    other.join();
    done = true;
    meddler.join();
#if defined(_WIN32)
    EXPECT_EQ(kuvtest::waitProgram(child), 0);
#else
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
#endif
    EXPECT_TRUE(parentOk);
    EXPECT_TRUE(otherOk);

    // The counts below must come from the disk, not from the parsed file this process has kept up
    // to date.
    CkuvConfFile::clearCache();
    CkuvSettings check(qs(file), CkuvSettings::IniFormat);
    for (const char *who : {"child", "parent", "other"}) {
        check.beginGroup(qs(who));
        EXPECT_EQ(check.childKeys().size(), rounds) << who;
        check.endGroup();
    }
    // No temporary file left behind; beside the file, the folder link or
    // the "<file>.lock" that Windows' writers lock.
#if defined(_WIN32)
    EXPECT_TRUE(kuvtest::exists(file + ".lock"));
#endif
    EXPECT_EQ(entriesIn(dir), 2);
}

// Writers killed while they save leave their temporaries; the next save
// removes them, and nothing else beside the file.
TEST_F(SettingsTest, TemporariesOfKilledWritersGoWithTheNextSave)
{
    const std::string file = path("killed.ini");
#if defined(_WIN32)
    if (const char *other = std::getenv(childVariable)) {
        // More rounds than the child will live to finish: the parent ends it.
        writeKeys(other, "child", 1 << 30);
        return;
    }
#endif
    // Neighbours whose names begin with the settings file's own name. Both must outlast the
    // clean-up.
    writeFile(path("killed.ini.bak"), "kept");
    writeFile(path("killed.ini.backup"), "kept");
    for (int kill = 0; kill < 20; ++kill) {
        // Taken before the child starts. The loop further down polls until the identity differs,
        // which shows that this child has replaced the file at least once.
        const std::string before = kuv_path_identity(file.c_str());
#if defined(_WIN32)
        ::setenv(childVariable, file.c_str(), 1);
        const kuvtest::ProgramId child = kuvtest::startProgram(
            {kuvtest::testProgramPath(), "--gtest_filter=SettingsTest.TemporariesOfKilledWritersGoWithTheNextSave"});
        ::unsetenv(childVariable);
        ASSERT_NE(child, -1);
#else
        std::fflush(stdout);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            writeKeys(file, "child", 1 << 30);
            ::_exit(0);
        }
#endif
        // Killed once it has saved, somewhere in a later save.
        while (kuv_path_identity(file.c_str()) == before)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
#if defined(_WIN32)
        kuvtest::endProgram(child);
        kuvtest::waitProgram(child);
#else
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
#endif
    }
    CkuvSettings s(qs(file), CkuvSettings::IniFormat);
    // A change is needed here, since it is a save that clears the temporaries away.
    s.setValue(qs("after"), CkuvVariant(1));
    s.sync();
    EXPECT_EQ(s.status(), CkuvSettings::NoError);
#if defined(_WIN32)
    EXPECT_EQ(entriesIn(dir), 4); // with "<file>.lock"
#else
    // The settings file and the two kept neighbours.
    EXPECT_EQ(entriesIn(dir), 3);
#endif
    EXPECT_EQ(readFile(path("killed.ini.backup")), "kept");
}

// A lock that another program keeps past the wait ends a sync, reading or
// writing, with a line and AccessError: what was read stays, the changes wait
// and are saved by the first sync after the lock is free.
TEST_F(SettingsTest, ALockHeldPastTheWaitEndsTheSync)
{
    const std::string file = path("held.ini");
    writeFile(file, "[a]\nb=1\n");
    CkuvSettings writer(qs(file), CkuvSettings::IniFormat);
    ASSERT_EQ(str(writer.value(qs("a/b"))), "1");
    // The wait is shared by all stores, so it is put back after the lock is released. The 50 ms
    // keep the refusals short and appear in the expected line.
    const int wait = CkuvConfFile::lockWaitMs;
    CkuvConfFile::lockWaitMs = 50;
#if defined(_WIN32)
    // Windows' writers lock "<file>.lock"; another handle on it is another holder.
    const int holder = kuv_open((file + ".lock").c_str(), O_RDWR | O_CREAT, 0666);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(kuv_lock_whole_file(holder, true, 0), 0);
    auto release = [&] { ::close(holder); };
#else
    // A program that takes the process's record lock and keeps it.
    int ready[2], stop[2];
    // "ready" tells the parent whether the lock was taken; "stop" keeps the child, and with it the
    // lock, alive until the parent closes its end.
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(stop), 0);
    std::fflush(stdout);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::close(ready[0]);
        ::close(stop[1]);
        const int fd = ::open(file.c_str(), O_RDWR);
        // Start and length stay zero, which for a record lock means the whole file.
        struct flock fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        const char ok = fd >= 0 && ::fcntl(fd, F_SETLKW, &fl) == 0 ? '1' : '0';
        (void)!::write(ready[1], &ok, 1);
        // Nothing is ever sent: the read returns when the parent closes its end. That needs the
        // child's own copy of the end closed as well, as done above.
        char c;
        (void)!::read(stop[0], &c, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(stop[0]);
    char ok = 0;
    // Blocks until the child has tried for the lock, so the syncs below cannot run before it is
    // held.
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');
    auto release = [&] {
        ::close(stop[1]);
        ::waitpid(holder, nullptr, 0);
        ::close(ready[0]);
    };
#endif
    const std::string line =
        "CkuvSettings::sync: cannot lock " + file + ": still locked by another user after 50 ms\n";
    // The lock does not stop this plain write: on POSIX record locks are advisory, and on Windows
    // it is on the ".lock" file beside this one.
    writeFile(file, "[a]\nb=2\n"); // the holder's save
    {
        kuvtest::StdoutCapture out;
        writer.sync(); // reads
        EXPECT_EQ(out.text(), line);
    }
    // Still the value read before the lock, although the disk already says 2.
    EXPECT_EQ(str(writer.value(qs("a/b"))), "1");
    {
        kuvtest::StdoutCapture out;
        writer.setValue(qs("c"), CkuvVariant(3));
        writer.sync(); // writes
        EXPECT_EQ(out.text(), line);
    }
    EXPECT_EQ(writer.status(), CkuvSettings::AccessError);
    EXPECT_EQ(str(writer.value(qs("c"))), "3");
    EXPECT_EQ(readFile(file), "[a]\nb=2\n");

    release();
    CkuvConfFile::lockWaitMs = wait;
    writer.sync();
    // The sync joins both sides: b=2 from the holder's save and c=3, which had been waiting since
    // the refused write.
    EXPECT_EQ(readFile(file), "[a]\nb=2\n\n[General]\nc=3\n");
    EXPECT_EQ(str(writer.value(qs("a/b"))), "2");
}

TEST_F(SettingsTest, AFullDiskKeepsTheOldFileAndTheChanges)
{
#if defined(_WIN32)
    GTEST_SKIP() << "mounts a small POSIX tmpfs to fill";
#else
    const std::string mnt = path("small");
    ::mkdir(mnt.c_str(), 0755);
    // Mounting needs rights that many test runs lack, hence a skip and not a failure.
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    const std::string file = mnt + "/full.ini";
    {
        CkuvSettings s(qs(file), CkuvSettings::IniFormat);
        s.setValue(qs("keep"), CkuvVariant(qs("old")));
    }
    const std::string before = readFile(file);
    // Fill the rest of the file system.
    {
        std::ofstream filler(mnt + "/filler", std::ios::binary);
        std::string block(4096, 'x');
        // 64 blocks of 4096 bytes are 262144 bytes, four times the 64k mounted, so the stream
        // fails before the loop ends and the space is used up.
        for (int i = 0; i < 64 && filler.good(); ++i)
            filler.write(block.data(), std::streamsize(block.size()));
    }
    {
        CkuvSettings s(qs(file), CkuvSettings::IniFormat);
        s.setValue(qs("big"), CkuvVariant(qs(std::string(20000, 'y'))));
        kuvtest::StdoutCapture out;
        s.sync();
        EXPECT_NE(out.text().find("CkuvSettings::sync: cannot"), std::string::npos) << out.text();
        EXPECT_EQ(s.status(), CkuvSettings::AccessError);
        EXPECT_EQ(readFile(file), before);
        // The settings file and the filler: the failed save has left no temporary behind.
        EXPECT_EQ(entriesIn(mnt), 2);

        ::unlink((mnt + "/filler").c_str());
        s.sync(); // the changes were kept for the next attempt
        EXPECT_NE(readFile(file).find("big=yyyy"), std::string::npos);
        EXPECT_NE(readFile(file).find("keep=old"), std::string::npos);
    }
    // Drops what was parsed from the small file system before it is unmounted; the unmount must in
    // turn come before the fixture removes the folder it is mounted on.
    CkuvConfFile::clearCache();
    ::umount(mnt.c_str());
#endif
}

namespace {

// A registered format: one "key value" line per entry.
bool readLines(CkuvDevice &device, CkuvSettings::SettingsMap &map)
{
    const CkuvList<CkuvByteArray> lines = device.readAll().split('\n');
    for (int i = 0; i < lines.count(); ++i) {
        const int space = lines.at(i).indexOf(' ');
        // "B 2" has its space at 1, giving the key "B" and the value "2". The empty piece after
        // the last newline has no space and is skipped, as is a line that starts with one.
        if (space > 0)
            map.insert(CkuvString::fromLatin1(lines.at(i).constData(), space),
                       CkuvVariant(CkuvString::fromLatin1(lines.at(i).constData() + space + 1)));
    }
    return true;
}

bool writeLines(CkuvDevice &device, const CkuvSettings::SettingsMap &map)
{
    // Entries go out in the map's order. The first failed write ends the loop and is reported to
    // the caller.
    for (CkuvSettings::SettingsMap::const_iterator i = map.constBegin(); i != map.constEnd(); ++i)
        if (device.write((i.key() + CkuvChar(' ') + i.value().toString() + CkuvChar('\n')).toLatin1()) < 0)
            return false;
    return true;
}

} // namespace

TEST_F(SettingsTest, RegisteredFormatsReadAndWriteThroughADevice)
{
    const CkuvSettings::Format kv = CkuvSettings::registerFormat(qs("kv"), readLines, writeLines);
    ASSERT_GE(int(kv), int(CkuvSettings::CustomFormat1));
    {
        CkuvSettings s(CkuvSettings::Format(kv), CkuvSettings::UserScope, qs("plant"), qs("panel"));
        EXPECT_EQ(s.fileName().toStdString(), path("user/plant/panel.kv"));
        s.setValue(qs("B"), CkuvVariant(2));
        s.setValue(qs("a"), CkuvVariant(1));
    }
    // The capital comes first, by character code: this format's keys are not folded to one letter
    // case.
    EXPECT_EQ(readFile(path("user/plant/panel.kv")), "B 2\na 1\n");
    CkuvConfFile::clearCache();
    CkuvSettings back(CkuvSettings::Format(kv), CkuvSettings::UserScope, qs("plant"), qs("panel"));
    EXPECT_EQ(str(back.value(qs("B"))), "2");
    EXPECT_FALSE(back.contains(qs("b"))); // registered case-sensitive by default
}

// A pipe or device named as a settings file is never opened, so nothing
// blocks; a file past the size limit is not read. One line each, and the
// settings read as empty.
TEST_F(SettingsTest, PipesDevicesAndHugeFilesAreRefused)
{
#if !defined(_WIN32) // Windows has no named pipes or devices in its folders
    // Opening a pipe to read blocks until somebody opens it to write, and nobody does here: a
    // store that opened it would hang the test.
    ASSERT_EQ(::mkfifo(path("pipe.ini").c_str(), 0600), 0);
#endif
    writeFile(path("huge.ini"), "[a]\nb=1\n");
    // Grown to 16777217 bytes, one past the limit. The start is still good text with b=1, so
    // getting the default 7 below shows that none of it was used.
    ASSERT_EQ(kuvtest::truncateFile(path("huge.ini").c_str(), 16 * 1024 * 1024 + 1), 0);
    const struct {
        std::string file, reason;
    } cases[] = {
#if !defined(_WIN32)
        {path("pipe.ini"), "not a regular file"},
        {"/dev/zero", "not a regular file"},
#endif
        {path("huge.ini"), "larger than 16777216 bytes"},
    };
    for (const auto &c : cases) {
        // Capturing starts before the object is made, so that a line printed by the constructor
        // counts too.
        kuvtest::StdoutCapture out;
        CkuvSettings s(qs(c.file), CkuvSettings::IniFormat);
        EXPECT_EQ(str(s.value(qs("a/b"), CkuvVariant(7))), "7") << c.file;
        EXPECT_EQ(s.status(), CkuvSettings::AccessError) << c.file;
        EXPECT_EQ(out.text(), "CkuvSettings::sync: cannot read " + c.file + ": " + c.reason + "\n");
    }
}
