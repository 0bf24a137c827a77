// Path cleaning, file information and directories in temporary folders.

#include "kernel/file/kuvdir.h"
#include "kernel/file/kuvfile.h"
#include "kernel/file/kuvfileinfo.h"
#include "kernel/platform/kuvfileio.h"
#include "kuvtempdir.h"
#include "kuvtestsupport.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <dirent.h>
#include <dlfcn.h>
#endif

using namespace Zarvik;

#if !defined(_WIN32)
// The next closes of a folder that fail after closing it: the listing's
// close goes through the system's closedir, and this program stands in
// front of the C library for it.
static int failingFolderCloses = 0;

// The default visibility and C linkage let the dynamic linker bind other modules' closedir calls
// to this definition ahead of the C library's. The folder is really closed first and only a close
// that worked uses up an armed failure, so a reported failure leaves no descriptor open.
extern "C" __attribute__((visibility("default"))) int closedir(DIR *dir)
{
    using Close = int (*)(DIR *);
    // RTLD_NEXT looks past this definition to the next one in load order; calling closedir by name
    // here would recurse without end. The static keeps the address, so the look-up runs once.
    static const Close next = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "closedir"));
    const int r = next(dir);
    if (r == 0 && failingFolderCloses > 0) {
        --failingFolderCloses;
        errno = EIO;
        return -1;
    }
    return r;
}
#endif

namespace {

CkuvString S(const std::string &s) { return CkuvString::fromUtf8(s.c_str()); }
std::string str(const CkuvString &s) { return s.toStdString(); }

// Turns the list into a standard vector, so one comparison checks the names, their number and
// their order, and a failed check prints them.
std::vector<std::string> names(const CkuvStringList &list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.count(); ++i)
        out.push_back(str(list.at(i)));
    return out;
}

// The unnamed stream is destroyed at the end of the statement, so the bytes are on disk before the
// caller looks. Binary mode keeps the size equal to the content's length on Windows too, and an
// existing file is replaced.
void writeFile(const std::string &path, const std::string &content) { std::ofstream(path, std::ios::binary) << content; }

// Sets the access and the modification time to the same whole second. It must come after the last
// write to the file, which would move the modification time again.
void setModified(const std::string &path, time_t when)
{
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Runs a block with the working directory set to a folder.
class InDirectory {
public:
    // The old folder is read in the initializer, before the body changes it. The working directory
    // belongs to the whole process, so relative names everywhere follow the change while the
    // object lives.
    explicit InDirectory(const std::string &path) : old(CkuvDir::currentPath()) { CkuvDir::setCurrent(S(path)); }
    // Runs on early returns too, so a fatal check in the middle of a test does not leave later
    // tests in the wrong folder.
    ~InDirectory() { CkuvDir::setCurrent(old); }

private:
    CkuvString old;
};

class DirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can use the
        // folder without checking it again.
        ASSERT_TRUE(tmp.isValid());
        root = S(tmp.path());
    }
    kuvtest::TempDir tmp;
    CkuvString root;
};

} // namespace

TEST(CleanPath, Table)
{
    // A ".." takes away the name before it only where a root or another name stands in front of
    // that name: "aa/bb/../cc" gives "aa/cc", while "a/../b" stays as it is. What cannot be
    // resolved is kept, even at the root: in "/a/../../b" the first ".." removes "a" and the
    // second remains, giving "/../b". A lone "." stays, but "./" becomes empty.
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"", ""}, {"/", "/"}, {"//a//b/", "/a/b"}, {"a/./b", "a/b"}, {"/a/b/../c", "/a/c"},
        {"/a/b/../../..", "/.."}, {"/a/../../b", "/../b"}, {"/..", "/.."}, {"a/../b", "a/../b"},
        {"aa/bb/../cc", "aa/cc"}, {"aa/bb/../../cc", "aa/../cc"}, {"./a", "a"}, {"./", ""}, {".//", ""},
        {".", "."}, {"../a", "../a"}, {"/a/.", "/a"}, {"/.", "/"}, {"/a/..", "/"}, {"a/b/..", "a"},
        {"c:/", "c:/"}, {"c:/a/", "c:/a"}, {"/a/.b/../c", "/a/c"}, {"/a/..b", "/a/..b"},
        {"/tmp//x/./y/../z", "/tmp/x/z"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(str(CkuvDir::cleanPath(S(c.in))), c.out) << "input: " << c.in;
}

TEST(CleanPath, CleanPathComesBackAsTheSameString)
{
    const CkuvString clean = S("/already/clean");
    const CkuvString result = CkuvDir::cleanPath(clean);
    // Compares addresses, not characters: a path that needs no cleaning must come back sharing the
    // caller's data instead of in a new buffer.
    EXPECT_EQ(result.constData(), clean.constData());
}

TEST(FileInfo, WithoutName)
{
    CkuvFileInfo fi;
    EXPECT_TRUE(fi.fileName().isEmpty());
    EXPECT_FALSE(fi.exists());
    // With no name, root and relative are both true, so callers must not treat the two answers as
    // opposites.
    EXPECT_TRUE(fi.isRoot());
    EXPECT_TRUE(fi.isRelative());
    EXPECT_EQ(fi.size(), 0);
    EXPECT_EQ(fi.ownerId(), 0u);
    EXPECT_FALSE(fi.lastModified().isValid());
}

TEST(FileInfo, NameParts)
{
    // The base name ends at the first dot and the complete base name at the last; the suffixes are
    // what follows those dots in reverse. So "archive.tar.gz" has the suffix "gz" and the complete
    // suffix "tar.gz". In ".profile" the first dot is also the last, which leaves both base names
    // empty and makes the rest a suffix.
    const struct {
        const char *name, *base, *completeBase, *suffix, *completeSuffix;
    } cases[] = {
        {"/x/archive.tar.gz", "archive", "archive.tar", "gz", "tar.gz"},
        {"noext", "noext", "", "", ""},
        {".profile", "", "", "profile", "profile"},
    };
    for (const auto &c : cases) {
        CkuvFileInfo fi(S(c.name));
        EXPECT_EQ(str(fi.baseName()), c.base) << c.name;
        EXPECT_EQ(str(fi.completeBaseName()), c.completeBase) << c.name;
        EXPECT_EQ(str(fi.suffix()), c.suffix) << c.name;
        EXPECT_EQ(str(fi.completeSuffix()), c.completeSuffix) << c.name;
    }
    // A bare name has no folder part, and "." stands in for it so that the result can still be
    // used as a path.
    EXPECT_EQ(str(CkuvFileInfo(S("lib.so")).path()), ".");
    EXPECT_EQ(str(CkuvFileInfo(S("/usr/lib/lib.so")).fileName()), "lib.so");
}

TEST_F(DirTest, FileInfoAnswersFromTheFileSystem)
{
    const std::string file = tmp.file("info.txt");
    writeFile(file, "12345");
    CkuvFileInfo fi(S(file));
    EXPECT_TRUE(fi.exists());
    EXPECT_TRUE(fi.isFile());
    EXPECT_FALSE(fi.isDir());
    EXPECT_EQ(fi.size(), 5);
    EXPECT_TRUE(fi.lastModified().isValid());
    // The expected value starts from the folder's own canonical path, because the temporary folder
    // may itself be reached through a symbolic link.
    EXPECT_EQ(str(fi.canonicalFilePath()), str(CkuvFileInfo(S(tmp.path())).canonicalFilePath()) + "/info.txt");
    // The result tells whether the path was changed, not whether it is absolute: this one was
    // absolute already, so the answer is false.
    EXPECT_FALSE(fi.makeAbsolute());

    CkuvFileInfo missing(S(tmp.file("gone")));
    EXPECT_FALSE(missing.exists());
    // A canonical path needs an existing file to resolve, while the absolute path is worked out
    // from the name and is there for a missing file too.
    EXPECT_TRUE(missing.canonicalFilePath().isEmpty());
    EXPECT_EQ(str(missing.absoluteFilePath()), tmp.file("gone"));

    // The cache describes the file as first seen, until refresh.
    writeFile(tmp.file("gone"), "");
    EXPECT_FALSE(missing.exists());
    missing.refresh();
    EXPECT_TRUE(missing.exists());
}

// Separators after a folder's name still name the folder (the temporary
// folder is given with one), a root keeps the one it needs, and a file named
// with one is nothing: Linux answers ENOTDIR, and Windows must too.
TEST_F(DirTest, TrailingSeparatorsNameTheFolderOrNothing)
{
    const std::string folder = tmp.folder("sub");
    ASSERT_FALSE(folder.empty());
    const std::string file = tmp.file("plain.txt");
    writeFile(file, "12345");
    const std::string temp = str(CkuvDir::tempPath());
    ASSERT_FALSE(temp.empty());
    std::string tempBare = temp;
    // The size check keeps a temporary path that is just "/" from being stripped to nothing.
    while (tempBare.size() > 1 && tempBare.back() == '/')
        tempBare.pop_back();

    enum What { Nothing, Folder, File };
    struct Case {
        std::string path;
        What what;
        std::string same; // the path without the separators after it
        int error;        // errno of stat where nothing is named
    };
    // The two errors differ by what stands before the separator: the plain file exists but is no
    // folder, which gives ENOTDIR, while "none" does not exist at all, which gives ENOENT.
    std::vector<Case> cases = {
        {temp, Folder, tempBare, 0},
        {tempBare, Folder, tempBare, 0},
        {folder + "/", Folder, folder, 0},
        {folder + "//", Folder, folder, 0},
        {"/", Folder, "/", 0},
        {file, File, file, 0},
        {file + "/", Nothing, "", ENOTDIR},
        {file + "//", Nothing, "", ENOTDIR},
        {tmp.file("none") + "/", Nothing, "", ENOENT},
    };
#if defined(_WIN32)
    // On Windows both separators count, alone or mixed, and a whole run of them is dropped.
    cases.push_back({folder + "\\", Folder, folder, 0});
    cases.push_back({folder + "\\/\\", Folder, folder, 0});
    cases.push_back({file + "\\", Nothing, "", ENOTDIR});
    // Only a path that starts with a drive has a drive root to test; a temporary folder on a
    // network share has none. The size is checked first so that the index stays in range.
    if (temp.size() > 2 && temp[1] == ':') {
        // The drive's root needs its separator ("C:" is the drive's working
        // folder).
        const std::string drive = temp.substr(0, 2);
        cases.push_back({drive + "/", Folder, drive + "/", 0});
        cases.push_back({drive + "\\", Folder, drive + "/", 0});
        cases.push_back({drive + "\\\\", Folder, drive + "/", 0});
    }
#endif
    // Each path goes through the file information, the directory class and the platform calls, and
    // all of them must agree. A change to how one of them treats trailing separators has to be
    // made in the others as well.
    for (const Case &c : cases) {
        const CkuvFileInfo fi(S(c.path));
        EXPECT_EQ(fi.exists(), c.what != Nothing) << c.path;
        EXPECT_EQ(fi.isDir(), c.what == Folder) << c.path;
        EXPECT_EQ(fi.isFile(), c.what == File) << c.path;
        EXPECT_EQ(CkuvDir(S(c.path)).exists(), c.what == Folder) << c.path;
        EXPECT_EQ(kuv_access(c.path.c_str(), F_OK) == 0, c.what != Nothing) << c.path;
        // The call has three answers: 1 for a regular file, 0 for something else that exists, here
        // a folder, and -1 where the path names nothing.
        EXPECT_EQ(kuv_is_regular_file(c.path.c_str()), c.what == File ? 1 : c.what == Folder ? 0 : -1) << c.path;
        EXPECT_EQ(kuv_path_identity(c.path.c_str()).empty(), c.what == Nothing) << c.path;
        struct stat st;
        // Cleared so that the value compared below comes from this kuv_stat and not from one of
        // the look-ups before it.
        errno = 0;
        EXPECT_EQ(kuv_stat(c.path.c_str(), &st) == 0, c.what != Nothing) << c.path;
        if (c.what == Nothing) {
            EXPECT_EQ(errno, c.error) << c.path;
            EXPECT_TRUE(fi.canonicalFilePath().isEmpty()) << c.path;
        } else {
            // Both sides are resolved, so the separators at the end must not show in the canonical
            // path, and a root must still come out as a root.
            EXPECT_EQ(str(fi.canonicalFilePath()), str(CkuvFileInfo(S(c.same)).canonicalFilePath())) << c.path;
        }
    }
}

TEST_F(DirTest, FileInfoTellsModesAndOwner)
{
#if defined(_WIN32)
    GTEST_SKIP() << "checks POSIX file modes and owners, which Windows files lack";
#else
    const std::string file = tmp.file("info.txt");
    writeFile(file, "12345");
    ::chmod(file.c_str(), 0750);
    CkuvFileInfo fi(S(file));
    EXPECT_TRUE(fi.isExecutable());
    // Mode 0750 comes back as hex digits: the owner's 7 appears twice, once for the owner and once
    // for the current user, followed by the group's 5 and a 0 for others.
    EXPECT_EQ(int(fi.permissions()), 0x7700 | 0x0050);
    EXPECT_EQ(fi.ownerId(), unsigned(::getuid()));
    EXPECT_EQ(str(fi.owner()), "root");
#endif
}

TEST_F(DirTest, FileInfoEqualityAndCopies)
{
    writeFile(tmp.file("one"), "same");
    writeFile(tmp.file("two"), "same");
    // The relative name "one" is found only while the working directory is the temporary folder,
    // so this object has to outlive the checks below.
    InDirectory here(tmp.path());
    CkuvFileInfo relative(S("one"));
    CkuvFileInfo absolute(S(tmp.file("one")));
    CkuvFileInfo other(S(tmp.file("two")));
    EXPECT_TRUE(relative == absolute);
    // The two files have the same bytes and still differ: equality asks whether both name the same
    // file, not whether the contents match.
    EXPECT_FALSE(absolute == other);

    CkuvFileInfo copy(relative);
    // Changing the copy must leave the original's name alone, even if the two shared their data
    // until now.
    copy.setFile(S("two"));
    EXPECT_EQ(str(relative.fileName()), "one");
    EXPECT_EQ(str(copy.fileName()), "two");
    // True this time, because the relative "two" was really rewritten against the working
    // directory.
    EXPECT_TRUE(copy.makeAbsolute());
    EXPECT_EQ(str(copy.filePath()), tmp.file("two"));
}

TEST_F(DirTest, DefaultListing)
{
    writeFile(tmp.file("b.txt"), "b");
    writeFile(tmp.file("A.txt"), "a");
    writeFile(tmp.file(".hidden"), "h");
    ::mkdir(tmp.file("sub").c_str(), 0755);
    CkuvDir dir(root);
    EXPECT_EQ(dir.nameFilters().count(), 1);
    EXPECT_EQ(int(dir.filter()), 0x000F);
    EXPECT_EQ(int(dir.sorting()), 0x10);
    // By default the dot entries, files and folders are all listed, while ".hidden" is left out.
    // That makes five entries, and the index below counts through the same order: 0 is ".", 1 is
    // ".." and 2 is "A.txt".
    EXPECT_EQ(names(dir.entryList()), (std::vector<std::string>{".", "..", "A.txt", "b.txt", "sub"}));
    EXPECT_EQ(dir.count(), 5);
    EXPECT_EQ(str(dir[2]), "A.txt");

    CkuvDir here;
    EXPECT_EQ(str(here.path()), ".");
}

// A folder whose close fails still gives its names, and the failure is told.
TEST_F(DirTest, FailedCloseOfAListedFolderIsReported)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the close is made to fail in front of the POSIX C library";
#else
    writeFile(tmp.file("a.txt"), "a");
    kuvtest::StdoutCapture out;
    failingFolderCloses = 1;
    const CkuvStringList list = CkuvDir(root).entryList();
    // The counter is read and set back to 0 before any fatal check. An armed failure left behind
    // by an early return would hit the next folder closed in some other test.
    const int left = failingFolderCloses;
    failingFolderCloses = 0;
    // A counter still at 1 would mean that the listing never reached the closedir above, and the
    // checks below would then prove nothing about failed closes.
    ASSERT_EQ(left, 0) << "the listing closed no folder";
    EXPECT_EQ(names(list), (std::vector<std::string>{".", "..", "a.txt"}));
    EXPECT_EQ(out.text(), "CkuvDir::readDirEntries: Cannot close the directory: " + tmp.path() + "\n");
    // A close that works says nothing.
    kuvtest::StdoutCapture quiet;
    EXPECT_EQ(CkuvDir(root).count(), 3);
    EXPECT_EQ(quiet.text(), "");
#endif
}

TEST_F(DirTest, FiltersAndNameFilters)
{
    writeFile(tmp.file("a.txt"), "a");
    writeFile(tmp.file("b.log"), "b");
    writeFile(tmp.file("C.TXT"), "c");
    ::mkdir(tmp.file("d.dir").c_str(), 0755);
#if defined(_WIN32)
    // Windows gives symbolic links only to privileged users: listed without one.
    const std::vector<std::string> link;
#else
    ::symlink(tmp.file("a.txt").c_str(), tmp.file("link.txt").c_str());
    const std::vector<std::string> link{"link.txt"};
#endif
    // Appending at the end is enough because "link.txt" sorts after every other name expected in
    // these lists. A new file whose name sorts later would break this.
    auto andLink = [&](std::vector<std::string> list) {
        list.insert(list.end(), link.begin(), link.end());
        return list;
    };
    CkuvDir dir(root);
    const CkuvDir::Filters files(CkuvDir::ListFiles);
    // Name filters ignore letter case unless CaseSensitiveNames is given, so "C.TXT" passes
    // "*.txt". The default order ignores case as well, since by character code "C" would come
    // before "a".
    EXPECT_EQ(names(dir.entryList(CkuvDir::nameFiltersFromString(S("*.txt")), files)),
              andLink({"a.txt", "C.TXT"}));
    EXPECT_EQ(names(dir.entryList(CkuvDir::nameFiltersFromString(S("*.txt")),
                                  CkuvDir::ListFiles | CkuvDir::CaseSensitiveNames)),
              andLink({"a.txt"}));
    // An empty list of name filters matches nothing, so "d.dir" is missing even though folders are
    // asked for.
    EXPECT_EQ(names(dir.entryList(CkuvStringList(), CkuvDir::ListDirs | CkuvDir::SkipDotDirs)),
              std::vector<std::string>{});
    // DirsPassNameFilters lets folders through without a matching filter, so the same empty list
    // now gives "d.dir". SkipDotDot drops only "..", and "." stays.
    EXPECT_EQ(names(dir.entryList(CkuvStringList(), CkuvDir::DirsPassNameFilters | CkuvDir::SkipDotDot)),
              (std::vector<std::string>{".", "d.dir"}));
    // A link passes the type test unless SkipSymLinks is set.
    EXPECT_EQ(names(dir.entryList(CkuvStringList() << S("*"), CkuvDir::ListDirs | CkuvDir::SkipDotDirs)),
              andLink({"d.dir"}));
    EXPECT_EQ(names(dir.entryList(CkuvStringList() << S("*"),
                                  CkuvDir::ListDirs | CkuvDir::SkipDotDirs | CkuvDir::SkipSymLinks)),
              (std::vector<std::string>{"d.dir"}));
    // Plain files and folders are not system entries, and the link, which passed the type test
    // before, is now skipped. Nothing remains.
    EXPECT_EQ(names(dir.entryList(CkuvStringList() << S("*"), CkuvDir::ListSystem | CkuvDir::SkipSymLinks)),
              std::vector<std::string>{});

    CkuvDir missing(S(tmp.file("nowhere")));
    EXPECT_EQ(missing.count(), 0);
}

TEST_F(DirTest, CacheFollowsSettingsNotTheDisk)
{
    writeFile(tmp.file("x"), "x");
    CkuvDir dir(root);
    dir.setFilter(CkuvDir::Filters(CkuvDir::ListFiles));
    EXPECT_EQ(dir.count(), 1);
    writeFile(tmp.file("y"), "y");
    // The new file does not show yet because count answers from the listing made by the first
    // call.
    EXPECT_EQ(dir.count(), 1);
    // Listing calls with the directory's own filter list afresh.
    EXPECT_EQ(dir.entryList().count(), 2);
    dir.refresh();
    EXPECT_EQ(dir.count(), 2);
    // Changing a setting drops the cached listing, so no refresh is needed: of the two files only
    // "x" passes.
    dir.setNameFilters(CkuvStringList() << S("x"));
    EXPECT_EQ(dir.count(), 1);
}

TEST_F(DirTest, CopiesChangeIndependently)
{
    writeFile(tmp.file("f"), "f");
    CkuvDir a(root);
    // Counting first fills the cache before the copy is made, so the later checks also cover a
    // copy taken from a directory that has already been listed.
    EXPECT_EQ(a.count(), 3);
    CkuvDir b(a);
    EXPECT_TRUE(a == b);
    b.setFilter(CkuvDir::Filters(CkuvDir::ListFiles));
    // Only "f" is left in the copy, while the original goes on counting ".", ".." and "f".
    EXPECT_EQ(b.count(), 1);
    EXPECT_EQ(a.count(), 3);
    EXPECT_EQ(int(a.filter()), 0x000F);
    CkuvDir c;
    // Assignment has to separate the two objects on the next change just as the copy constructor
    // does.
    c = a;
    c.setPath(S("/"));
    EXPECT_EQ(a.path(), root);
    EXPECT_FALSE(a == c);
}

TEST_F(DirTest, Sorting)
{
    writeFile(tmp.file("small"), "s");
    writeFile(tmp.file("large"), std::string(1024, 'l'));
    writeFile(tmp.file("Mid"), "mmm");
    ::mkdir(tmp.file("zdir").c_str(), 0755);
    ::mkdir(tmp.file("adir").c_str(), 0755);
    // The times are set after all the files are written and are chosen so that size, time and name
    // give different orders: sizes 1, 1024 and 3 against times that rise from "small" through
    // "large" to "Mid".
    setModified(tmp.file("small"), 1000000);
    setModified(tmp.file("large"), 2000000);
    setModified(tmp.file("Mid"), 3000000);
    CkuvDir dir(root);
    const CkuvDir::Filters files(CkuvDir::ListFiles);
    // Sizes sort from largest to smallest and times, in the next check, from newest to oldest.
    // Names sort by character code, which puts "Mid" before "large".
    EXPECT_EQ(names(dir.entryList(files, CkuvDir::SortFlags(CkuvDir::BySize))),
              (std::vector<std::string>{"large", "Mid", "small"}));
    EXPECT_EQ(names(dir.entryList(files, CkuvDir::SortFlags(CkuvDir::ByTime))),
              (std::vector<std::string>{"Mid", "large", "small"}));
    EXPECT_EQ(names(dir.entryList(files, CkuvDir::SortFlags(CkuvDir::ByName))),
              (std::vector<std::string>{"Mid", "large", "small"}));
    // ReverseOrder turns the names round inside each group but does not move the groups: folders
    // still come before files. Ignoring case puts "Mid" between "small" and "large".
    EXPECT_EQ(names(dir.entryList(CkuvDir::ListFiles | CkuvDir::ListDirs | CkuvDir::SkipDotDirs,
                                  CkuvDir::ByName | CkuvDir::ReverseOrder | CkuvDir::DirsBeforeFiles |
                                      CkuvDir::IgnoreLetterCase)),
              (std::vector<std::string>{"zdir", "adir", "small", "Mid", "large"}));
    EXPECT_EQ(names(dir.entryList(CkuvDir::ListFiles | CkuvDir::ListDirs | CkuvDir::SkipDotDirs,
                                  CkuvDir::SortFlags(CkuvDir::DirsAfterFiles))),
              (std::vector<std::string>{"Mid", "large", "small", "adir", "zdir"}));
}

TEST_F(DirTest, SizesBeyondFourGigabytesSort)
{
    const std::string huge = tmp.file("huge");
    {
        // The stream only creates an empty file; it is closed at the end of this block, before the
        // file is stretched.
        std::ofstream out(huge);
    }
    if (kuvtest::truncateFile(huge.c_str(), 5LL << 30) != 0)
        GTEST_SKIP() << "no sparse files here";
    writeFile(tmp.file("kilo"), std::string(1024, 'k'));
    CkuvDir dir(root);
    EXPECT_EQ(names(dir.entryList(CkuvDir::Filters(CkuvDir::ListFiles), CkuvDir::SortFlags(CkuvDir::BySize))),
              (std::vector<std::string>{"huge", "kilo"}));
    // Cut to 32 bits, 5 GiB would read as 1073741824 and still sort first, so the exact size is
    // checked too.
    EXPECT_EQ(CkuvFileInfo(S(huge)).size(), 5LL << 30);
}

TEST(Dir, PathArithmetic)
{
    CkuvDir dir(S("/a/b"));
    // The result climbs one ".." for each folder not shared and then goes down: from "/a/b" to
    // "/a/c/d" only "/a" is shared, which gives "../c/d". A name that is already relative is only
    // cleaned, and the folder itself gives an empty string.
    const struct {
        const char *file, *relative;
    } cases[] = {{"/a/c/d", "../c/d"}, {"/a", "../"}, {"/a/b", ""}, {"x/./y", "x/y"}, {"/a/b/c/", "c"}};
    for (const auto &c : cases)
        EXPECT_EQ(str(dir.relativeFilePath(S(c.file))), c.relative) << c.file;
    EXPECT_EQ(str(dir.filePath(S("f"))), "/a/b/f");
    // An absolute name replaces the directory's path instead of being joined to it.
    EXPECT_EQ(str(dir.filePath(S("/abs"))), "/abs");
    EXPECT_EQ(str(dir.absoluteFilePath(S("f"))), "/a/b/f");
    EXPECT_EQ(str(dir.absolutePath()), "/a/b");
    // The name is what follows the last separator, so a path ending in one has an empty name. The
    // path itself keeps that separator as given, yet equality below looks past it.
    EXPECT_EQ(str(CkuvDir(S("/a/b/")).dirName()), "");
    EXPECT_EQ(str(CkuvDir(S("/a/b/")).path()), "/a/b/");
    EXPECT_EQ(str(dir.dirName()), "b");
    EXPECT_TRUE(CkuvDir(S("/tmp")) == CkuvDir(S("/tmp/")));
    EXPECT_FALSE(CkuvDir(S("/tmp")) == CkuvDir(S("/usr")));
}

// The roots a look-up keeps whole with their separator, which a directory
// keeps too: "/" alone on Linux ("//" and "/tmp/" lose one); on Windows also
// the drive's and the share's roots, with either separator.
TEST(Dir, RootsWithTheirSeparator)
{
    std::vector<std::pair<std::string, bool>> cases = {
        {"/", true}, {"//", false}, {"/tmp/", false}, {"", false}, {"a/", false}, {"a", false},
    };
#if defined(_WIN32)
    // A share's root is the server and the share with exactly one separator after them: no
    // separator, two of them or a further name all make it something else. A bare "C:" is not a
    // root either.
    const std::vector<std::pair<std::string, bool>> windows = {
        {"\\", true},
        {"C:/", true},
        {"c:\\", true},
        {"//server/share/", true},
        {"\\\\server\\share\\", true},
        {"//server\\share/", true},
        {"//?/UNC/server/share/", true},
        {"//?/C:/", true},
        {"C:", false},
        {"C://", false},
        {"C:/x/", false},
        {"//server/", false},
        {"//server/share", false},
        {"//server/share//", false},
        {"//server/share/x/", false},
    };
    cases.insert(cases.end(), windows.begin(), windows.end());
#endif
    for (const auto &c : cases)
        EXPECT_EQ(kuv_is_root_path(S(c.first)), c.second) << c.first;
}

TEST(Dir, NameFiltersAndMatching)
{
    // A semicolon in the text makes it the separator, and the spaces around each part are trimmed;
    // without one the text is split at spaces. A semicolon at the end gives one more, empty
    // filter.
    EXPECT_EQ(names(CkuvDir::nameFiltersFromString(S("*.txt; *.log"))), (std::vector<std::string>{"*.txt", "*.log"}));
    EXPECT_EQ(names(CkuvDir::nameFiltersFromString(S("*.a *.b"))), (std::vector<std::string>{"*.a", "*.b"}));
    EXPECT_EQ(names(CkuvDir::nameFiltersFromString(S("*.a;"))), (std::vector<std::string>{"*.a", ""}));
    EXPECT_TRUE(CkuvDir::match(S("*.TXT"), S("a.txt")));
    EXPECT_FALSE(CkuvDir::match(S("*.log"), S("a.txt")));
    EXPECT_FALSE(CkuvDir::match(CkuvStringList(), S("a.txt")));
}

TEST_F(DirTest, ChangingDirectory)
{
    ::mkdir(tmp.file("sub").c_str(), 0755);
    CkuvDir rootDir(S("/"));
    // There is nothing above the root, so the change is refused and the directory stays where it
    // was.
    EXPECT_FALSE(rootDir.cd(S("..")));
    EXPECT_TRUE(rootDir.isRoot());

    InDirectory here(tmp.path());
    CkuvDir dot;
    ASSERT_TRUE(dot.cd(S("sub")));
    // Starting from ".", the new path is the bare name and not "./sub".
    EXPECT_EQ(str(dot.path()), "sub");
    CkuvDir up;
    ASSERT_TRUE(up.cd(S("..")));
    EXPECT_FALSE(up.isRelative()); // "/..." or, on Windows, "C:/..."
    CkuvDir same(root);
    EXPECT_FALSE(same.cd(S("missing")));
    // A refused change must leave the old path untouched, so the object can be used again at once.
    EXPECT_EQ(same.path(), root);
    ASSERT_TRUE(same.cd(S("sub")));
    EXPECT_EQ(str(same.path()), tmp.file("sub"));
    ASSERT_TRUE(same.cdUp());
    EXPECT_EQ(str(same.path()), tmp.path());

    CkuvDir relative(S("sub"));
    EXPECT_TRUE(relative.isRelative());
    EXPECT_TRUE(relative.makeAbsolute());
    EXPECT_EQ(str(relative.path()), tmp.file("sub"));
}

TEST_F(DirTest, EntriesAndEmptyNames)
{
    CkuvDir dir(root);
    EXPECT_TRUE(dir.mkdir(S("m")));
    EXPECT_TRUE(dir.mkpath(S("p/q/r")));
    EXPECT_TRUE(dir.exists(S("p/q/r")));
    // Removes the innermost folder and then each parent that has become empty, so "p" is gone as
    // well.
    EXPECT_TRUE(dir.rmpath(S("p/q/r")));
    EXPECT_FALSE(dir.exists(S("p")));
    EXPECT_TRUE(dir.rmdir(S("m")));
    writeFile(tmp.file("old"), "o");
    EXPECT_TRUE(dir.rename(S("old"), S("new")));
    EXPECT_FALSE(dir.rename(S("old"), S("newer")));
    EXPECT_TRUE(dir.remove(S("new")));
    EXPECT_TRUE(dir.exists());
    EXPECT_TRUE(dir.isReadable());

    // Each call gets a null name and must return false with its own message. The lambdas capture
    // nothing, which lets them be stored as plain function pointers.
    const struct {
        const char *message;
        bool (*call)(CkuvDir &);
    } cases[] = {
        {"CkuvDir::mkdir: Empty or null file name(s)\n", [](CkuvDir &d) { return d.mkdir(CkuvString()); }},
        {"CkuvDir::rmdir: Empty or null file name(s)\n", [](CkuvDir &d) { return d.rmdir(CkuvString()); }},
        {"CkuvDir::mkpath: Empty or null file name(s)\n", [](CkuvDir &d) { return d.mkpath(CkuvString()); }},
        {"CkuvDir::rmpath: Empty or null file name(s)\n", [](CkuvDir &d) { return d.rmpath(CkuvString()); }},
        {"CkuvDir::remove: Empty or null file name\n", [](CkuvDir &d) { return d.remove(CkuvString()); }},
        {"CkuvDir::exists: Empty or null file name\n", [](CkuvDir &d) { return d.exists(CkuvString()); }},
        {"CkuvDir::rename: Empty or null file name(s)\n", [](CkuvDir &d) { return d.rename(CkuvString(), CkuvString::fromLatin1("x")); }},
    };
    for (const auto &c : cases) {
        // A new capture for each row keeps the messages apart, and it has to stand before the call
        // to catch its output.
        kuvtest::StdoutCapture out;
        EXPECT_FALSE(c.call(dir));
        EXPECT_EQ(out.text(), c.message);
    }
}

TEST(Dir, StandardPaths)
{
#if defined(_WIN32)
    GTEST_SKIP() << "checks the POSIX folders (TMPDIR, /tmp/, the one root /)";
#endif
    const char *oldTmp = getenv("TMPDIR");
    // The value is copied because the pointer from getenv may not survive the changes below.
    // Afterwards the pointer serves only to tell an unset variable from an empty one.
    const std::string saved = oldTmp ? oldTmp : "";
    unsetenv("TMPDIR");
    EXPECT_EQ(str(CkuvDir::tempPath()), "/tmp/");
    setenv("TMPDIR", "/var/tmp", 1);
    // The variable's value is returned as it is, without the separator that the built-in default
    // ends with, so callers that append a name must check for it.
    EXPECT_EQ(str(CkuvDir::tempPath()), "/var/tmp");
    if (oldTmp)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(str(CkuvDir::rootPath()), "/");
    EXPECT_EQ(CkuvDir::drives().count(), 1);
    EXPECT_EQ(CkuvDir::separator(), CkuvChar('/'));
}
