// The framebuffer display against a recording stand-in for the device and
// the terminal, and the memory display's screenshot.

#include "kernel/tests/kuvtempdir.h"
#include "kernel/tests/kuvtestsupport.h"
#include "window/kuvdisplay.h"
#include "window/tests/kuvwindowtest.h"

#include <fcntl.h>
#if !defined(_WIN32)
#include "window/kuvfbdisplay.h"

#include <linux/fb.h>
#include <linux/kd.h>
#include <linux/vt.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace Zarvik;

#if defined(_WIN32)
TEST(FbDisplay, LinuxOnly)
{
    GTEST_SKIP() << "Windows has no framebuffer device: its screen is a desktop window";
}

namespace {
// Windows has no links: what is at the path counts.
int lstat(const char *path, struct stat *st) { return ::stat(path, st); }
} // namespace
#else
namespace {

// Plays a framebuffer and the virtual terminals; records every call.
class RecordingDevice : public CkuvFbDevice {
public:
    std::vector<std::string> log;
    std::map<int, std::string> written;
    fb_var_screeninfo var{};
    fb_fix_screeninfo fix{};
    std::vector<unsigned char> memory;
    int freeVt = 7;
    int activeVt = 2;
    bool refuseTty1 = false;
    bool refuseFix = false;
    int syncs = 0;

    RecordingDevice(int xres, int yres, int bpp, int lineLength)
    {
        var.xres = unsigned(xres);
        var.yres = unsigned(yres);
        var.bits_per_pixel = unsigned(bpp);
        fix.line_length = unsigned(lineLength);
        fix.smem_len = unsigned(lineLength * yres * 2);
        memory.resize(fix.smem_len);
    }

    int open(const char *path, int) override
    {
        log.push_back(std::string("open ") + path);
        if (refuseTty1 && std::string(path) == "/dev/tty1")
            return -1;
        const int fd = nextFd++;
        paths[fd] = path;
        return fd;
    }
    int close(int fd) override
    {
        log.push_back("close " + paths[fd]);
        return 0;
    }
    int ioctl(int fd, unsigned long request, void *arg) override
    {
        const std::string on = " " + paths[fd];
        const long value = reinterpret_cast<long>(arg);
        switch (request) {
        case FBIOGET_FSCREENINFO:
            log.push_back("fix" + on);
            if (refuseFix)
                return -1;
            *static_cast<fb_fix_screeninfo *>(arg) = fix;
            return 0;
        case FBIOGET_VSCREENINFO: *static_cast<fb_var_screeninfo *>(arg) = var; log.push_back("var" + on); return 0;
        case FBIOPUT_VSCREENINFO:
            var = *static_cast<fb_var_screeninfo *>(arg);
            log.push_back("putvar " + std::to_string(var.xres) + "x" + std::to_string(var.yres) + "x"
                          + std::to_string(var.bits_per_pixel));
            return 0;
        case VT_GETSTATE: static_cast<vt_stat *>(arg)->v_active = kuint16(activeVt); log.push_back("getstate" + on); return 0;
        case VT_OPENQRY: *static_cast<int *>(arg) = freeVt; log.push_back("openqry" + on); return 0;
        case VT_ACTIVATE: log.push_back("activate " + std::to_string(value) + on); return 0;
        case KDSETMODE: log.push_back(std::string(value == KD_GRAPHICS ? "graphics" : "text") + on); return 0;
        default: log.push_back("ioctl ?" + on); return -1;
        }
    }
    void *mmap(size_t length, int) override
    {
        log.push_back("mmap " + std::to_string(length));
        return memory.data();
    }
    int munmap(void *, size_t length) override
    {
        log.push_back("munmap " + std::to_string(length));
        return 0;
    }
    long write(int fd, const void *data, size_t length) override
    {
        log.push_back("write " + std::to_string(length) + " " + paths[fd]);
        written[fd].append(static_cast<const char *>(data), length);
        return long(length);
    }

    void sync() override { ++syncs; }

private:
    int nextFd = 3;
    std::map<int, std::string> paths;
};

std::vector<std::string> from(const std::vector<std::string> &log, size_t first)
{
    return std::vector<std::string>(log.begin() + long(first), log.end());
}

} // namespace

TEST(FbDisplay, DeviceNames)
{
    EXPECT_EQ(CkuvFbDisplay::deviceName("/dev/fb0"), "/dev/fb0");
    EXPECT_EQ(CkuvFbDisplay::deviceName("display"), "/dev/fb0");
    EXPECT_EQ(CkuvFbDisplay::deviceName(nullptr), "/dev/fb0");
    EXPECT_EQ(CkuvFbDisplay::deviceName("xx/dev/fb1"), "/dev/fb1");
    EXPECT_EQ(CkuvFbDisplay::deviceName("/dev/fb12345"), "/dev/fb1");
}

TEST(FbDisplay, ConnectUsesTheLineLengthAndOffsets)
{
    RecordingDevice *dev = new RecordingDevice(800, 600, 32, 3328);
    dev->var.xoffset = 16;
    dev->var.yoffset = 2;
    CkuvFbDisplay display(dev);
    ASSERT_TRUE(display.connect("/dev/fb0"));
    EXPECT_EQ(display.width(), 800);
    EXPECT_EQ(display.height(), 600);
    EXPECT_EQ(display.lineStep(), 3328);
    EXPECT_EQ(display.dataOffset(), 64 + 2 * 3328);
    EXPECT_EQ(display.frameMemory(), dev->memory.data() + 64 + 2 * 3328);
    EXPECT_EQ(dev->log, (std::vector<std::string>{"open /dev/fb0", "fix /dev/fb0", "var /dev/fb0",
                                                   "mmap " + std::to_string(dev->fix.smem_len)}));
    display.disconnect();
    EXPECT_EQ(dev->log.back(), "close /dev/fb0");
}

TEST(FbDisplay, RefusesFramesTheServerCannotDrawInto)
{
    const struct { int bpp; int line; unsigned mem; } cases[] = {
        {16, 1600, 0}, {24, 2400, 0}, {32, 3000, 0} /* line shorter than 800 pixels */, {32, 3200, 1000},
    };
    for (const auto &c : cases) {
        RecordingDevice *dev = new RecordingDevice(800, 600, c.bpp, c.line);
        if (c.mem)
            dev->fix.smem_len = c.mem;
        CkuvFbDisplay display(dev);
        kuvtest::StdoutCapture out;
        EXPECT_FALSE(display.connect("/dev/fb0")) << c.bpp << " " << c.line;
        EXPECT_NE(out.text().find("CkuvFbDisplay::connect"), std::string::npos);
        EXPECT_EQ(dev->log.back(), "close /dev/fb0");
    }
}

TEST(FbDisplay, TerminalStartAndShutdownSequences)
{
    RecordingDevice *dev = new RecordingDevice(800, 600, 32, 3200);
    CkuvFbDisplay display(dev);
    ASSERT_TRUE(display.connect("/dev/fb0"));
    size_t mark = dev->log.size();
    ASSERT_TRUE(display.init());
    EXPECT_EQ(from(dev->log, mark),
              (std::vector<std::string>{"open /dev/tty1", "getstate /dev/tty1", "openqry /dev/tty1", "close /dev/tty1",
                                        "open /dev/tty7", "activate 7 /dev/tty7", "graphics /dev/tty7",
                                        "write 19 /dev/tty7", "var /dev/fb0", "fix /dev/fb0"}));
    EXPECT_EQ(display.graphicsTerminal(), 7);
    const std::string start = dev->written.begin()->second;
    EXPECT_EQ(start, std::string("\033[9;0]\033[?33l\033[?25l", 19));

    mark = dev->log.size();
    display.shutdown();
    // The same terminal goes back to text mode, then the one active before.
    EXPECT_EQ(from(dev->log, mark),
              (std::vector<std::string>{"activate 7 /dev/tty7", "text /dev/tty7", "write 25 /dev/tty7",
                                        "activate 2 /dev/tty7", "close /dev/tty7"}));
    const std::string all = dev->written.begin()->second;
    EXPECT_EQ(all.substr(19), std::string("\033[9;15]\033[?33h\033[?25h\033[?0c", 25));
    mark = dev->log.size();
    display.shutdown(); // a second shutdown touches nothing
    EXPECT_EQ(dev->log.size(), mark);
}

TEST(FbDisplay, WithoutAConsoleTheFrameStillWorks)
{
    RecordingDevice *dev = new RecordingDevice(320, 240, 32, 1280);
    dev->refuseTty1 = true;
    CkuvFbDisplay display(dev);
    ASSERT_TRUE(display.connect("/dev/fb0"));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(display.init());
    testing::internal::GetCapturedStderr();
    const size_t mark = dev->log.size();
    display.shutdown();
    EXPECT_EQ(dev->log.size(), mark);
}

TEST(FbDisplay, SetModeOnlyAtThirtyTwoBits)
{
    RecordingDevice *dev = new RecordingDevice(800, 600, 32, 3200);
    CkuvFbDisplay display(dev);
    ASSERT_TRUE(display.connect("/dev/fb0"));
    size_t mark = dev->log.size();
    display.setMode(800, 600, 16);
    display.setMode(800, 600, 24);
    EXPECT_EQ(dev->log.size(), mark);
    dev->fix.line_length = 2560;
    display.setMode(640, 480, 32);
    EXPECT_EQ(from(dev->log, mark)[2], "putvar 640x480x32");
    EXPECT_EQ(display.width(), 640);
    EXPECT_EQ(display.lineStep(), 2560);
}

// The fixed screen information is read by init and before a mode is
// written; a device that refuses it gets no mode written.
TEST(FbDisplay, FixedInformationReadInInitAndBeforeAModeChange)
{
    RecordingDevice *dev = new RecordingDevice(800, 600, 32, 3200);
    CkuvFbDisplay display(dev);
    ASSERT_TRUE(display.connect("/dev/fb0"));
    dev->refuseFix = true;
    {
        kuvtest::StdoutCapture out;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(display.init());
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(out.text(), "Error reading fixed information in card init\n");
    }
    const size_t mark = dev->log.size();
    testing::internal::CaptureStderr();
    display.setMode(640, 480, 32);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("reading /dev/fb0: ", 0), 0u) << err;
    EXPECT_EQ(from(dev->log, mark), (std::vector<std::string>{"fix /dev/fb0"}));
    EXPECT_EQ(display.width(), 800);
    display.shutdown();
}

namespace {
// A framebuffer whose memory beyond the visible frame may be handed out.
class CachingFbDisplay : public CkuvFbDisplay {
public:
    using CkuvFbDisplay::CkuvFbDisplay;
    bool useOffscreen() const override { return true; }
    using CkuvFbDisplay::cacheCount;
    using CkuvFbDisplay::deleteEntry;
    using CkuvFbDisplay::insertEntry;
};
} // namespace

TEST(FbDisplay, OffscreenCacheHandsOutAlignedMemoryBelowTheEnd)
{
    RecordingDevice *dev = new RecordingDevice(320, 240, 32, 1280); // 307200 bytes beyond the frame
    CachingFbDisplay display(dev);
    ASSERT_TRUE(display.connect("/dev/fb0"));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(display.init());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(display.cacheCount(), 1); // the table's own entry at the end
    const unsigned char *frame = display.frameMemory();
    const long end = 614400;
    unsigned char *a = display.cache(1000);
    unsigned char *b = display.cache(1000);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a - frame, (end - 1000) / 64 * 64);
    EXPECT_EQ(b - frame, (a - frame - 1000) / 64 * 64);

    kuvtest::StdoutCapture out;
    display.uncache(a);
    EXPECT_EQ(dev->syncs, 1);
    EXPECT_EQ(display.cache(500), a); // the first gap that holds it
    display.uncache(a);
    display.uncache(a); // gone already
    display.uncache(const_cast<unsigned char *>(frame) + end); // the table's own
    display.insertEntry(0, 64, 128, 7);
    display.uncache(const_cast<unsigned char *>(frame) + 64); // a client's
    CkuvFbDisplay::clearCache(&display, 7);
    display.uncache(const_cast<unsigned char *>(frame) + 64);
    display.insertEntry(9, 64, 128, 7);
    display.deleteEntry(2);
    EXPECT_EQ(out.text(), "Attempt to delete unknown offset " + std::to_string(a - frame) + "\n"
                              "Attempt to delete unknown offset " + std::to_string(end) + "\n"
                              "Attempt to delete client id 7 cache entry\n"
                              "Attempt to delete unknown offset 64\n"
                              "Attempt to insert odd pos! 9 2\n"
                              "Attempt to delete odd pos! 2 2\n");
    display.shutdown();

    // Without off-screen use there is no table.
    RecordingDevice *plainDev = new RecordingDevice(320, 240, 32, 1280);
    CkuvFbDisplay plain(plainDev);
    ASSERT_TRUE(plain.connect("/dev/fb0"));
    EXPECT_EQ(plain.cache(1000), nullptr);
}

// At start-up the device memory is cleared from the visible frame to the end
// of the mapping, past the frame's own lines; what lies before it is left.
TEST(FbDisplay, StartUpClearsTheDeviceMemoryFromTheFrameToItsEnd)
{
    RecordingDevice *dev = new RecordingDevice(64, 48, 32, 256);
    dev->var.yoffset = 1;
    std::fill(dev->memory.begin(), dev->memory.end(), 0xab);
    CkuvFbDisplay *display = new CkuvFbDisplay(dev);
    ASSERT_TRUE(display->connect("/dev/fb0"));
    kuv_global_display = display; // the application's screen takes it over
    testing::internal::CaptureStderr();
    CkuvApplication app(0, nullptr, kuvtest::testFifoKey());
    testing::internal::GetCapturedStderr();
    const std::vector<unsigned char> &m = dev->memory;
    const size_t frameEnd = 256 + 256 * 48;
    EXPECT_EQ(std::count(m.begin(), m.begin() + 256, 0xab), 256);
    EXPECT_EQ(std::count(m.begin() + long(frameEnd), m.end(), 0), long(m.size() - frameEnd));
}

#endif

TEST(MemoryDisplay, ScreenshotShowsTheFrame)
{
    kuvtest::TempDir dir;
    ASSERT_TRUE(dir.isValid());
    CkuvMemoryDisplay display(64, 32);
    ASSERT_TRUE(display.connect("/dev/fb0"));
    EXPECT_EQ(display.lineStep(), 256);
    reinterpret_cast<kuint32 *>(display.frameMemory() + 10 * 256)[20] = 0xFF00FF00u;
    display.setScreenshotPath(dir.file("shot.png"));
    display.setDirty(CkuvRect(0, 0, 64, 32));
    reinterpret_cast<kuint32 *>(display.frameMemory() + 10 * 256)[21] = 0xFFFF0000u;
    display.setDirty(CkuvRect(0, 0, 64, 32)); // within the second: not written yet
    cairo_surface_t *s = cairo_image_surface_create_from_png(dir.file("shot.png").c_str());
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    const unsigned char *row = cairo_image_surface_get_data(s) + 10 * cairo_image_surface_get_stride(s);
    EXPECT_EQ(reinterpret_cast<const kuint32 *>(row)[20], 0xFF00FF00u);
    EXPECT_EQ(reinterpret_cast<const kuint32 *>(row)[21], 0xFF000000u);
    cairo_surface_destroy(s);
#if defined(_WIN32)
    // Windows files have no inode to tell the new one by.
    display.shutdown();
#else
    // A reader that opened the first picture keeps it whole: the next one is
    // written aside and renamed over it, never into the open file.
    struct stat before;
    const int reader = ::open(dir.file("shot.png").c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(::fstat(reader, &before), 0);
    display.shutdown(); // at exit the newest frame is written
    struct stat kept, now;
    ASSERT_EQ(::fstat(reader, &kept), 0);
    ::close(reader);
    ASSERT_EQ(::stat(dir.file("shot.png").c_str(), &now), 0);
    EXPECT_EQ(kept.st_size, before.st_size);
    EXPECT_NE(now.st_ino, before.st_ino);
#endif
    EXPECT_NE(::access(dir.file("shot.png.part").c_str(), F_OK), 0);
    s = cairo_image_surface_create_from_png(dir.file("shot.png").c_str());
    row = cairo_image_surface_get_data(s) + 10 * cairo_image_surface_get_stride(s);
    EXPECT_EQ(reinterpret_cast<const kuint32 *>(row)[21], 0xFFFF0000u);
    cairo_surface_destroy(s);
}

// The screenshot replaces only a regular file (or makes a new one): a fifo,
// a link (to a device or to a file), a folder at the path or at the path
// beside it that the picture is written to first is left as it was, and the
// refusal is said once, with the path.
TEST(MemoryDisplay, ScreenshotReplacesOnlyARegularFile)
{
    struct Case {
        const char *what;
        bool aside; // the node is at "<path>.part"
        int (*make)(const std::string &path, const std::string &dir);
    } cases[] = {
#if !defined(_WIN32) // Windows has neither named pipes nor links in its file system
        {"fifo", false, [](const std::string &p, const std::string &) { return ::mkfifo(p.c_str(), 0600); }},
        {"link to a device", false, [](const std::string &p, const std::string &) { return ::symlink("/dev/full", p.c_str()); }},
        {"link to a file", false,
         [](const std::string &p, const std::string &d) {
             std::FILE *f = std::fopen((d + "/target").c_str(), "w");
             if (f)
                 std::fclose(f);
             return ::symlink((d + "/target").c_str(), p.c_str());
         }},
#endif
        {"folder", false, [](const std::string &p, const std::string &) { return ::mkdir(p.c_str(), 0700); }},
#if !defined(_WIN32)
        {"link aside", true, [](const std::string &p, const std::string &) { return ::symlink("/dev/full", p.c_str()); }},
#endif
    };
    for (const Case &c : cases) {
        kuvtest::TempDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::string shot = dir.file("shot.png");
        const std::string node = c.aside ? shot + ".part" : shot;
        ASSERT_EQ(c.make(node, dir.file("")), 0) << c.what;
        struct stat before;
        ASSERT_EQ(::lstat(node.c_str(), &before), 0);
        CkuvMemoryDisplay display(16, 8);
        ASSERT_TRUE(display.connect("/dev/fb0"));
        display.setScreenshotPath(shot);
        kuvtest::StdoutCapture out;
        EXPECT_FALSE(display.writeScreenshot()) << c.what;
        EXPECT_FALSE(display.writeScreenshot()) << c.what;
        const std::string text = out.text();
        EXPECT_NE(text.find("KUV_SCREENSHOT=" + shot + ": " + node + " is not a regular file"), std::string::npos)
            << c.what << ": " << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << c.what << ": " << text;
        struct stat after;
        ASSERT_EQ(::lstat(node.c_str(), &after), 0) << c.what;
        EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
        EXPECT_EQ(after.st_mode, before.st_mode) << c.what;
        if (c.aside) {
            EXPECT_NE(::access(shot.c_str(), F_OK), 0) << c.what;
        }
        ::unlink(node.c_str());
        ::rmdir(node.c_str());
        ::unlink(dir.file("target").c_str());
    }
}

// The screenshot's path from the environment keeps a folder name outside the
// Windows code page: the picture is written there, and a folder at the path
// is refused by that name.
TEST(MemoryDisplay, ScreenshotPathFromTheEnvironmentInAChineseFolder)
{
    kuvtest::TempDir dir;
    const std::string folder = dir.folder("\xE6\x88\xAA\xE5\x9B\xBE"); // two Chinese characters
    ASSERT_FALSE(folder.empty());
    const std::string shot = folder + "/shot.png";
#if defined(_WIN32)
    ASSERT_EQ(_wputenv_s(L"KUV_SCREENSHOT", std::filesystem::u8path(shot).wstring().c_str()), 0);
#else
    ASSERT_EQ(::setenv("KUV_SCREENSHOT", shot.c_str(), 1), 0);
#endif
    CkuvMemoryDisplay display(16, 8);
#if defined(_WIN32)
    _wputenv_s(L"KUV_SCREENSHOT", L"");
#else
    ::unsetenv("KUV_SCREENSHOT");
#endif
    ASSERT_TRUE(display.connect("/dev/fb0"));
    EXPECT_TRUE(display.writeScreenshot());
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::u8path(shot)));

    ASSERT_TRUE(std::filesystem::remove(std::filesystem::u8path(shot)));
    ASSERT_TRUE(std::filesystem::create_directory(std::filesystem::u8path(shot)));
    kuvtest::StdoutCapture out;
    EXPECT_FALSE(display.writeScreenshot());
    EXPECT_NE(out.text().find("KUV_SCREENSHOT=" + shot + ": " + shot + " is not a regular file"), std::string::npos)
        << out.text();
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::u8path(shot)));
}

// A screenshot that could not be written stays pending: once the cause is
// gone the next poll writes the frame, with no change of the screen needed.
TEST(MemoryDisplay, FailedScreenshotIsWrittenOnALaterPoll)
{
    kuvtest::TempDir dir;
    ASSERT_TRUE(dir.isValid());
    CkuvMemoryDisplay display(16, 8);
    ASSERT_TRUE(display.connect("/dev/fb0"));
    const std::string shot = dir.file("later") + "/shot.png";
    display.setScreenshotPath(shot);
    kuvtest::StdoutCapture out;
    display.setDirty(CkuvRect(0, 0, 16, 8)); // the folder is missing
    EXPECT_NE(::access(shot.c_str(), F_OK), 0);
    ASSERT_EQ(::mkdir(dir.file("later").c_str(), 0700), 0);
    EXPECT_TRUE(kuvtest::waitFor([&] {
        display.pollScreenshot();
        return ::access(shot.c_str(), F_OK) == 0;
    }));
    const std::string text = out.text();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    ::unlink(shot.c_str());
    ::rmdir(dir.file("later").c_str());
}

// ---- the software cursor on a memory frame ----

namespace {

const kuint32 kFrame = 0xFF405060u;

kuint32 framePixel(const CkuvDisplay &d, int x, int y)
{
    return reinterpret_cast<const kuint32 *>(d.frameMemory() + size_t(y) * size_t(d.lineStep()))[x];
}

void fillFrame(CkuvDisplay &d, kuint32 colour)
{
    for (int y = 0; y < d.height(); ++y)
        for (int x = 0; x < d.width(); ++x)
            reinterpret_cast<kuint32 *>(d.frameMemory() + size_t(y) * size_t(d.lineStep()))[x] = colour;
}

// The cursor image's pixel at (ix, iy) over a frame of one colour: opaque
// pixels replace it, transparent ones leave it.
kuint32 expected(const CkuvImage &img, int ix, int iy, kuint32 under)
{
    const kuint32 p = reinterpret_cast<const kuint32 *>(img.scanLine(iy))[ix];
    return (p >> 24) == 0xff ? p : (p >> 24) == 0 ? under : 0;
}

// Every pixel of the image placed with its top-left at (x0, y0), clipped to the frame.
void expectCursorAt(const CkuvDisplay &d, const CkuvImage &img, int x0, int y0, kuint32 under)
{
    for (int iy = 0; iy < img.height(); ++iy)
        for (int ix = 0; ix < img.width(); ++ix) {
            const int x = x0 + ix, y = y0 + iy;
            if (x < 0 || y < 0 || x >= d.width() || y >= d.height())
                continue;
            ASSERT_EQ(framePixel(d, x, y), expected(img, ix, iy, under)) << x << "," << y;
        }
}

void expectFrame(const CkuvDisplay &d, const CkuvRect &r, kuint32 colour)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ASSERT_EQ(framePixel(d, x, y), colour) << x << "," << y;
}

} // namespace

TEST(FrameScreenCursor, DrawsMovesHidesAndStepsAsideForRedraws)
{
    CkuvMemoryDisplay display(64, 48);
    ASSERT_TRUE(display.connect("/dev/fb0"));
    fillFrame(display, kFrame);
    CkuvFrameScreenCursor cursor(&display);
    const CkuvCursorWrapper *cross = CkuvCursorWrapper::systemCursor(2); // 16 x 16, hot spot (7, 7)
    cursor.set(cross->image(), cross->hotX(), cross->hotY());
    cursor.move(20, 20);
    expectFrame(display, CkuvRect(0, 0, 64, 48), kFrame); // nothing before show
    cursor.show();
    EXPECT_EQ(cursor.area(), CkuvRect(13, 13, 16, 16));
    expectCursorAt(display, cross->image(), 13, 13, kFrame);
    EXPECT_EQ(framePixel(display, 20, 20), 0xFF000000u); // the cross's centre is black

    // Moving puts the old pixels back.
    cursor.move(40, 30);
    expectFrame(display, CkuvRect(13, 13, 16, 16) & CkuvRect(0, 0, 33, 23), kFrame);
    expectCursorAt(display, cross->image(), 33, 23, kFrame);

    // A redraw beneath: the cursor steps aside, then is drawn over the new pixels.
    EXPECT_FALSE(cursor.restoreUnder(CkuvRect(0, 0, 10, 10)));
    ASSERT_TRUE(cursor.restoreUnder(CkuvRect(30, 20, 20, 20)));
    expectFrame(display, CkuvRect(33, 23, 16, 16), kFrame);
    fillFrame(display, 0xFF00FF00u);
    cursor.saveUnder();
    expectCursorAt(display, cross->image(), 33, 23, 0xFF00FF00u);
    // Painted over without stepping aside: the new pixels go beneath it.
    fillFrame(display, 0xFF0000FFu);
    cursor.frameChanged(CkuvRect(0, 0, 64, 48));
    expectCursorAt(display, cross->image(), 33, 23, 0xFF0000FFu);
    fillFrame(display, 0xFF00FF00u);
    cursor.frameChanged(CkuvRect(0, 0, 64, 48));
    cursor.hide();
    expectFrame(display, CkuvRect(0, 0, 64, 48), 0xFF00FF00u);

    // At the corner only the part on the frame is drawn and restored.
    cursor.show();
    cursor.move(63, 47);
    expectCursorAt(display, cross->image(), 56, 40, 0xFF00FF00u);
    cursor.move(0, 0);
    expectCursorAt(display, cross->image(), -7, -7, 0xFF00FF00u);
    expectFrame(display, CkuvRect(20, 20, 44, 28), 0xFF00FF00u);

    // A new image replaces the old one where the cursor is.
    const CkuvCursorWrapper *arrow = CkuvCursorWrapper::systemCursor(0);
    cursor.set(arrow->image(), arrow->hotX(), arrow->hotY());
    expectCursorAt(display, arrow->image(), 0, 0, 0xFF00FF00u);
    cursor.hide();
    expectFrame(display, CkuvRect(0, 0, 64, 48), 0xFF00FF00u);
    display.disconnect();
}
