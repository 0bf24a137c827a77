// Outside files through the gate: only regular files, never blocking, never
// more than the caller's size; and a device read whose array cannot grow
// fails instead of writing past the array.

#include "kernel/file/kuvdevice.h"
#include "kernel/file/kuvfilegate.h"
#include "kernel/platform/kuvfileio.h"
#include "kuvtempdir.h"
#include "kuvtestsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(_WIN32)
#include "kernel/platform/kuvwin_p.h"
#else
#include <sys/socket.h>
#include <sys/un.h>
#endif

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Zarvik;

namespace {

void writeFile(const std::string &path, const std::string &content)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
}

TEST(FileGate, ReadsARegularFileWithinTheSize)
{
    kuvtest::TempDir dir;
    writeFile(dir.file("a.css"), "a { color: red }");
    CkuvByteArray data;
    EXPECT_TRUE(CkuvFileGate::readFile(dir.file("a.css"), 16, &data, "test"));
    EXPECT_EQ(std::string(data.constData(), size_t(data.size())), "a { color: red }");
    writeFile(dir.file("empty"), "");
    EXPECT_TRUE(CkuvFileGate::readFile(dir.file("empty"), 16, &data, "test"));
    EXPECT_EQ(data.size(), 0);
    const int fd = CkuvFileGate::openFile(dir.file("a.css"), 16, "test");
    ASSERT_GE(fd, 0);
    char head[5] = {0};
    EXPECT_EQ(::read(fd, head, 4), 4);
    EXPECT_STREQ(head, "a { ");
    ::close(fd);
}

// Each refusal is one line naming the caller and the path, and leaves
// nothing read; none of them blocks.
TEST(FileGate, RefusesWhatIsNotARegularFileWithinTheSize)
{
    kuvtest::TempDir dir;
    writeFile(dir.file("big"), std::string(17, 'x'));
    ::mkdir(dir.file("folder").c_str(), 0700);
#if !defined(_WIN32) // Windows has no such devices, named pipes or sockets in its folders
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", dir.file("sock").c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
#endif

    const struct {
        std::string path;
        const char *reason;
    } cases[] = {
#if defined(_WIN32)
        {"NUL", "not a regular file"},
#else
        {"/dev/zero", "not a regular file"},
        {dir.file("pipe"), "not a regular file"},
        {dir.file("sock"), "not a regular file"},
#endif
        {dir.file("folder"), "not a regular file"},
        {dir.file("big"), "larger than 16 bytes"},
        {dir.file("missing"), "No such file or directory"},
    };
    for (const auto &c : cases) {
        CkuvByteArray data("stale");
        std::string why;
        kuvtest::StdoutCapture out;
        EXPECT_FALSE(CkuvFileGate::readFile(c.path, 16, &data, "Reader", &why)) << c.path;
        EXPECT_TRUE(data.isEmpty()) << c.path;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.path << ": " << why;
        EXPECT_EQ(out.text(), "Reader: cannot read " + c.path + ": " + why + "\n");
        std::string openWhy;
        kuvtest::StdoutCapture openOut;
        EXPECT_EQ(CkuvFileGate::openFile(c.path, 16, "Reader", &openWhy), -1) << c.path;
        EXPECT_EQ(openWhy, why);
        EXPECT_EQ(openOut.text(), "Reader: cannot read " + c.path + ": " + why + "\n");
    }
#if !defined(_WIN32)
    ::close(sock);
#endif
}

// Windows reaches a device through its name in any folder, whatever the
// extension: such a path is refused before anything opens it (opening a port
// or printer already acts on it). Names that only begin like a device are
// files; elsewhere every one of them is an ordinary file.
TEST(FileGate, DeviceNamesAreRefusedBeforeTheyAreOpened)
{
    kuvtest::TempDir dir;
    const std::string devices[] = {"COM1",
                                   "con",
                                   "NUL",
                                   "nul.txt",
                                   "CONIN$",
                                   "C:nul",
                                   "\\\\.\\COM1",
                                   "//./pipe/x",
                                   "\\\\?\\GLOBALROOT\\Device\\Null",
                                   dir.file("com1.png"),
                                   dir.file("LPT1.txt"),
                                   dir.file("Aux"),
                                   dir.file("prn .log"),
                                   dir.file("COM1:"),
                                   dir.file("lpt\xc2\xb9.txt")};
    const std::string files[] = {dir.file("console.txt"), dir.file("com10.png"), dir.file("nullable"),
                                 dir.file("lpt.txt"), dir.file("com.png")};
    for (const std::string &path : devices) {
        std::string why;
        CkuvByteArray data;
#if defined(_WIN32)
        EXPECT_EQ(kuv_is_regular_file(path.c_str()), 0) << path;
        EXPECT_FALSE(CkuvFileGate::readFile(path, 16, &data, nullptr, &why)) << path;
        EXPECT_EQ(why, "not a regular file") << path;
        EXPECT_EQ(CkuvFileGate::openRegular(path, O_RDONLY, 0, &why), -1) << path;
        EXPECT_EQ(why, "not a regular file") << path;
#else
        if (path.compare(0, dir.path().size(), dir.path()) != 0)
            continue; // outside the test's folder
        writeFile(path, "text");
        EXPECT_EQ(kuv_is_regular_file(path.c_str()), 1) << path;
        EXPECT_TRUE(CkuvFileGate::readFile(path, 16, &data, nullptr, &why)) << path << ": " << why;
#endif
    }
    for (const std::string &path : files) {
        writeFile(path, "text");
        CkuvByteArray data;
        std::string why;
        EXPECT_EQ(kuv_is_regular_file(path.c_str()), 1) << path;
        EXPECT_TRUE(CkuvFileGate::readFile(path, 16, &data, nullptr, &why)) << path << ": " << why;
        EXPECT_EQ(std::string(data.constData(), size_t(data.size())), "text") << path;
    }
}

// A link to a regular file is read as the file, on every system (Windows
// follows links and other reparse points, as stat does). Wine makes no
// links; there the test says so.
TEST(FileGate, ALinkToARegularFileIsReadAsTheFile)
{
    kuvtest::TempDir dir;
    writeFile(dir.file("target.css"), "a { }");
    const std::string link = dir.file("link.css");
#if defined(_WIN32)
    const std::wstring wideLink = kuvWinPath(link.c_str());
    // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE (developer mode)
    const bool made = CreateSymbolicLinkW(wideLink.c_str(), kuvWinPath(dir.file("target.css").c_str()).c_str(), 0x2);
    const DWORD attributes = GetFileAttributesW(wideLink.c_str());
    if (!made || attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "no symbolic link could be made here (Wine makes none; Windows without developer mode "
                        "needs the privilege)";
#else
    ASSERT_EQ(::symlink(dir.file("target.css").c_str(), link.c_str()), 0);
#endif
    EXPECT_EQ(kuv_is_regular_file(link.c_str()), 1);
    CkuvByteArray data;
    std::string why;
    EXPECT_TRUE(CkuvFileGate::readFile(link, 16, &data, nullptr, &why)) << why;
    EXPECT_EQ(std::string(data.constData(), size_t(data.size())), "a { }");
}

// A file whose size says 0 but that has more to read (as /proc files do)
// is read up to the size given and refused past it.
TEST(FileGate, AFileThatGrowsPastTheSizeIsRefused)
{
#if defined(_WIN32)
    GTEST_SKIP() << "reads /proc/self/status, which Windows lacks";
#endif
    CkuvByteArray data;
    std::string why;
    EXPECT_FALSE(CkuvFileGate::readFile(std::string("/proc/self/status"), 64, &data, nullptr, &why));
    EXPECT_EQ(why, "grew past 64 bytes while read");
    EXPECT_TRUE(data.isEmpty());
    ASSERT_TRUE(CkuvFileGate::readFile(std::string("/proc/self/status"), 1 << 20, &data, nullptr));
    EXPECT_NE(std::string(data.constData(), size_t(data.size())).find("Name:"), std::string::npos);
}

// The descriptor a settings file is worked on loses the non-blocking flag
// the open had.
TEST(FileGate, OpenRegularGivesABlockingDescriptorOfARegularFile)
{
    kuvtest::TempDir dir;
    const int fd = CkuvFileGate::openRegular(dir.file("new.ini"), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
#if !defined(_WIN32) // Windows' descriptors have no blocking flag
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
#endif
    ::close(fd);
    std::string why;
#if defined(_WIN32) // no named pipes in Windows' folders
    ::mkdir(dir.file("folder").c_str(), 0700);
    EXPECT_EQ(CkuvFileGate::openRegular(dir.file("folder"), O_RDONLY, 0, &why), -1);
#else
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    EXPECT_EQ(CkuvFileGate::openRegular(dir.file("pipe"), O_RDONLY, 0, &why), -1);
#endif
    EXPECT_EQ(why, "not a regular file");
}

// A random-access device larger than one array can hold: the growth fails,
// so the read fails, and nothing is read into the short array.
class HugeDevice : public CkuvDevice {
public:
    bool isSequential() const override { return false; }
    kint64 size() const override { return kint64(0x60000000); }
    std::vector<kint64> readRequests;

protected:
    kint64 readData(char *, kint64 maxSize) override
    {
        readRequests.push_back(maxSize);
        return 0;
    }
    kint64 writeData(const char *, kint64 size) override { return size; }
};

TEST(FileGate, ReadAllFailsWhenItsArrayCannotGrow)
{
    HugeDevice device;
    ASSERT_TRUE(device.open(KUV::ReadOnly));
    EXPECT_TRUE(device.readAll().isEmpty());
    EXPECT_TRUE(device.readRequests.empty());
    EXPECT_EQ(device.errorString(), "CkuvDevice::readAll: out of memory");
}

} // namespace
