// The files and folders a program reaches through the system: UTF-8 names
// whole on every system, and the user's folders where the system keeps them
// (Windows programs get no HOME or TMPDIR from the system).

#include "kernel/codecs/kuvtextcodec.h"
#include "kernel/file/kuvdir.h"
#include "kernel/file/kuvfile.h"
#include "kernel/file/kuvfilegate.h"
#include "kernel/file/kuvtemporaryfile.h"
#include "kernel/messaging/kuvshmfifo.h"
#include "kernel/platform/kuvfileio.h"
#include "kernel/platform/kuvfolders.h"
#include "kernel/settings/kuvsettings.h"
#include "kuvtempdir.h"
#include "kuvtestsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>
#include <unistd.h>

using namespace Zarvik;

namespace {

std::string str(const CkuvString &s) { return s.toStdString(); }

// Sets (or, with null, removes) a variable of the process's environment;
// UTF-8 values reach Windows whole.
void setVariable(const char *name, const char *utf8)
{
#if defined(_WIN32)
    CkuvString wideName = CkuvString::fromLatin1(name), value = CkuvString::fromUtf8(utf8 ? utf8 : "");
    _wputenv_s(reinterpret_cast<const wchar_t *>(wideName.utf16()), reinterpret_cast<const wchar_t *>(value.utf16()));
#else
    if (utf8)
        setenv(name, utf8, 1);
    else
        unsetenv(name);
#endif
}

// Sets variables for its life and gives the earlier values back after.
class Environment {
public:
    Environment(std::initializer_list<std::pair<const char *, const char *>> values)
    {
        for (const auto &v : values) {
#if defined(_WIN32)
            const wchar_t *old = _wgetenv(reinterpret_cast<const wchar_t *>(CkuvString::fromLatin1(v.first).utf16()));
            m_saved.push_back({v.first, old != nullptr,
                               old ? CkuvString::fromUtf16(reinterpret_cast<const unsigned short *>(old)).toStdString()
                                   : std::string()});
#else
            const char *old = std::getenv(v.first);
            m_saved.push_back({v.first, old != nullptr, old ? old : ""});
#endif
            setVariable(v.first, v.second);
        }
    }
    ~Environment()
    {
        for (const Saved &s : m_saved)
            setVariable(s.name, s.set ? s.value.c_str() : nullptr);
    }

private:
    struct Saved {
        const char *name;
        bool set;
        std::string value;
    };
    std::vector<Saved> m_saved;
};

bool writeFile(const std::string &utf8Path, const std::string &content)
{
    std::FILE *f = kuv_fopen(utf8Path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    return std::fclose(f) == 0 && ok;
}

// Style sheets, language files, pictures and the data dictionary come by
// names in any script.
TEST(SystemFiles, TheGateOpensFilesByUtf8Names)
{
    kuvtest::TempDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *name : {"plain.json", "d\xC3\xA4t\xC3\xA4.json", "\xE6\x95\xB0\xE6\x8D\xAE \xE5\xAD\x97\xE5\x85\xB8.qss"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        ASSERT_TRUE(writeFile(path, "{\"kuv\": []}"));
        CkuvByteArray data;
        std::string why;
        EXPECT_TRUE(CkuvFileGate::readFile(path, 64, &data, "test", &why)) << why;
        EXPECT_EQ(std::string(data.constData(), std::size_t(data.size())), "{\"kuv\": []}");
        const int fd = CkuvFileGate::openFile(path, 64, "test", &why);
        EXPECT_GE(fd, 0) << why;
        if (fd >= 0)
            ::close(fd);
        // A folder of such a name is no file.
        const std::string folder = path + ".d";
        ASSERT_TRUE(CkuvDir().mkpath(CkuvString::fromUtf8(folder.c_str())));
        EXPECT_FALSE(CkuvFileGate::readFile(folder, 64, &data, nullptr, &why));
        EXPECT_EQ(why, "not a regular file");
    }
    std::string why;
    CkuvByteArray data;
    EXPECT_FALSE(CkuvFileGate::readFile(dir.file("n\xC3\xB6ne.json"), 64, &data, nullptr, &why));
    EXPECT_TRUE(CkuvFileGate::missing(why)) << why;
}

// Settings files and CkuvFile take names in any script; on Windows whatever
// the locale's codec (a program there has no LANG: ISO 8859-1).
TEST(SystemFiles, SettingsAndFilesTakeUtf8Names)
{
    kuvtest::TempDir dir;
    ASSERT_TRUE(dir.isValid());
#if defined(_WIN32)
    CkuvTextCodec *const locale = CkuvTextCodec::codecForLocale();
    CkuvTextCodec::setCodecForLocale(CkuvTextCodec::codecForName("ISO 8859-1"));
#endif
    const std::string folder = dir.file("\xE8\xAE\xBE\xE7\xBD\xAE Zo\xC3\xAB");
    ASSERT_TRUE(CkuvDir().mkpath(CkuvString::fromUtf8(folder.c_str())));
    const std::string ini = folder + "/\xE9\x9D\xA2\xE6\x9D\xBF.ini";
    ASSERT_TRUE(writeFile(ini, "[clamp]\nspeed=40\n"));
    const CkuvString name = CkuvString::fromUtf8(ini.c_str());
    {
        CkuvSettings settings(name, CkuvSettings::IniFormat);
        EXPECT_EQ(settings.value("clamp/speed").toInt(), 40);
        settings.setValue("clamp/force", 120);
        settings.sync();
        EXPECT_EQ(settings.status(), CkuvSettings::NoError);
    }
    EXPECT_EQ(CkuvSettings(name, CkuvSettings::IniFormat).value("clamp/force").toInt(), 120);

    CkuvFile file(name);
    EXPECT_TRUE(file.exists());
    EXPECT_EQ(file.size(), kint64(sizeof "[clamp]\nforce=120\nspeed=40\n" - 1));
    const CkuvString moved = CkuvString::fromUtf8((folder + "/\xE6\x97\xA7 old.ini").c_str());
    ASSERT_TRUE(writeFile(moved.toStdString(), "x"));
    EXPECT_TRUE(file.rename(moved)) << file.errorString();
    EXPECT_FALSE(CkuvFile::exists(name));
    EXPECT_EQ(CkuvFile(moved).size(), kint64(sizeof "[clamp]\nforce=120\nspeed=40\n" - 1));
    // Made read-only and writable again by its name.
    EXPECT_TRUE(CkuvFile::setPermissions(moved, CkuvFile::ReadOwner));
    EXPECT_FALSE(CkuvFile::permissions(moved).testFlag(CkuvFile::WriteOwner));
    EXPECT_TRUE(CkuvFile::setPermissions(moved, CkuvFile::ReadOwner | CkuvFile::WriteOwner));
    EXPECT_TRUE(CkuvFile::permissions(moved).testFlag(CkuvFile::WriteOwner));
    EXPECT_TRUE(CkuvFile::remove(moved));
    EXPECT_EQ(kuv_is_regular_file(moved.toStdString().c_str()), -1);
#if defined(_WIN32)
    CkuvTextCodec::setCodecForLocale(locale);
#endif
}

// Folders of non-ASCII names are made, listed, entered, written into and
// removed. Names are UTF-8 on Windows whatever the locale's codec; POSIX
// systems decode them as Latin-1, so there the locale's codec is that too.
TEST(SystemFiles, FoldersOfNonAsciiNamesAreListedEnteredAndRemoved)
{
    kuvtest::TempDir dir;
    ASSERT_TRUE(dir.isValid());
    CkuvTextCodec *const locale = CkuvTextCodec::codecForLocale();
    CkuvTextCodec::setCodecForLocale(CkuvTextCodec::codecForName("ISO 8859-1"));
    const CkuvDir parent(CkuvString::fromUtf8(dir.path().c_str()));
#if defined(_WIN32)
    const CkuvString name = CkuvString::fromUtf8("M\xC3\xA4rz \xE8\xAE\xBE\xE7\xBD\xAE");
#else
    const CkuvString name = CkuvString::fromUtf8("M\xC3\xA4rz");
#endif
    const CkuvString folder = parent.path() + CkuvChar('/') + name;
    ASSERT_TRUE(parent.mkdir(name));
    ASSERT_TRUE(writeFile(dir.file("plain.txt"), "x"));
    const CkuvDir::Filters dirs = CkuvDir::ListDirs | CkuvDir::SkipDotDirs | CkuvDir::SkipDotDot;
    EXPECT_EQ(parent.entryList(dirs), CkuvStringList() << name);
    EXPECT_EQ(parent.entryList(CkuvDir::ListFiles), CkuvStringList() << CkuvString::fromLatin1("plain.txt"));

    const CkuvString before = CkuvDir::currentPath();
    ASSERT_TRUE(CkuvDir::setCurrent(folder));
    EXPECT_TRUE(CkuvDir::currentPath().endsWith(CkuvChar('/') + name));
    {
        // Settings and temporary files are made beside their final name.
        CkuvTemporaryFile temp(CkuvString::fromLatin1("t\xe9mp.XXXXXX"));
        ASSERT_TRUE(temp.open());
        EXPECT_TRUE(CkuvFile::exists(folder + CkuvChar('/') + temp.fileName()));
        EXPECT_EQ(CkuvDir(folder).entryList(CkuvDir::ListFiles), CkuvStringList() << temp.fileName());
    }
    EXPECT_TRUE(CkuvDir::setCurrent(before));
    EXPECT_EQ(CkuvDir(folder).entryList(CkuvDir::ListFiles), CkuvStringList());

    EXPECT_TRUE(parent.rmdir(name));
    EXPECT_FALSE(parent.exists(name));
    EXPECT_EQ(parent.entryList(dirs), CkuvStringList());
    CkuvTextCodec::setCodecForLocale(locale);
}

// What each system names as the user's home, temporary and settings folders;
// the variables of the other system are never read.
TEST(SystemFiles, TheUsersFoldersAreTheSystems)
{
    kuvtest::TempDir dir;
    ASSERT_TRUE(dir.isValid());
    const Environment env{{"HOME", "/home/zoe"},
                          {"TMPDIR", "/var/tmp/zoe"},
                          {"XDG_CONFIG_HOME", nullptr},
                          {"USERPROFILE", "C:\\Users\\Zo\xC3\xAB \xE7\x94\xA8\xE6\x88\xB7"},
                          {"APPDATA", "C:\\Users\\Zo\xC3\xAB \xE7\x94\xA8\xE6\x88\xB7\\AppData\\Roaming"},
                          {"TMP", "C:\\Users\\Zo\xC3\xAB \xE7\x94\xA8\xE6\x88\xB7\\AppData\\Local\\Temp"}};
    CkuvSettings settings(CkuvSettings::IniFormat, CkuvSettings::UserScope, "plant", "panel");
#if defined(_WIN32)
    const std::string profile = "C:/Users/Zo\xC3\xAB \xE7\x94\xA8\xE6\x88\xB7";
    EXPECT_EQ(str(CkuvDir::homePath()), profile);
    EXPECT_EQ(str(CkuvDir::tempPath()), profile + "/AppData/Local/Temp/");
    EXPECT_EQ(str(settings.fileName()), profile + "/AppData/Roaming/plant/panel.ini");
#else
    EXPECT_EQ(str(CkuvDir::homePath()), "/home/zoe");
    EXPECT_EQ(str(CkuvDir::tempPath()), "/var/tmp/zoe");
    EXPECT_EQ(str(settings.fileName()), "/home/zoe/.config/plant/panel.ini");
#endif
}

#if !defined(_WIN32)
// The settings folder from XDG_CONFIG_HOME: absolute as it is, anything else
// set (even empty) under the home folder, unset the home folder's ".config".
TEST(SystemFiles, TheSettingsFolderFollowsXdgConfigHome)
{
    const struct {
        const char *xdg;
        const char *folder;
    } cases[] = {
        {nullptr, "/home/zoe/.config"},
        {"/etc/zoe", "/etc/zoe"},
        {"conf/x", "/home/zoe/conf/x"},
        {"", "/home/zoe/"},
    };
    for (const auto &c : cases) {
        const Environment env{{"HOME", "/home/zoe"}, {"XDG_CONFIG_HOME", c.xdg}};
        EXPECT_EQ(str(kuv_config_folder()), c.folder) << (c.xdg ? c.xdg : "(unset)");
    }
}
#endif

// The panel's claim on the input fifo is a lock file in the temporary folder,
// whatever the user's name.
TEST(SystemFiles, TheFifoIsClaimedUnderAUtf8TemporaryFolder)
{
    kuvtest::TempDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string temp = dir.file("\xE7\x94\xA8\xE6\x88\xB7 Zo\xC3\xAB");
    ASSERT_TRUE(CkuvDir().mkpath(CkuvString::fromUtf8(temp.c_str())));
    const Environment env{{"TMP", temp.c_str()}, {"TEMP", temp.c_str()}};
    const int key = 1900000000 + int(std::random_device{}() % 100000) * 8;
    kuv_shmfifo_owner owner;
    const int claim = kuv_shmfifo_claim(key, &owner);
    ASSERT_GE(claim, 0);
    char path[1024];
    const std::string lock = kuv_shmfifo_lock_path(key, path, int(sizeof path));
    EXPECT_EQ(kuv_is_regular_file(lock.c_str()), 1) << lock;
    EXPECT_TRUE(kuv_shmfifo_owned(key, &owner));
    kuv_shmfifo_unclaim(key, claim);
    EXPECT_EQ(kuv_is_regular_file(lock.c_str()), -1) << lock;
}

} // namespace
