// Outside files through the gate: only regular files, never blocking, never
// more than the caller's size; and a device read whose array cannot grow
// fails instead of writing past the array.

#include "kernel/file/kuvdevice.h"
#include "kernel/file/kuvfilegate.h"
#include "kuvtempdir.h"
#include "kuvtestsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if !defined(_WIN32)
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
