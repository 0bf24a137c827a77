// The demonstration program itself, started in a scratch run folder on the
// memory screen with an input fifo of this test's own, inside a network
// namespace of its own (the factory-host link reconfigures an interface and
// talks to the plant network; there it meets only a loopback that is down):
// its console report, the form-switching window driven by taps through the
// fifo tool, and the production plan it stores.

#include "kernel/tests/kuvpngout.h"
#include "kernel/tests/kuvprograms.h"
#include "kernel/tests/kuvtestsupport.h"
#include "kernel/tools/kuvimage.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

using namespace Zarvik;

namespace {

const char *Font = "/usr/local/fonts/wqy-microhei.ttc";

kuint32 rgbAt(const CkuvImage &img, int x, int y)
{
    return reinterpret_cast<const kuint32 *>(img.scanLine(y))[x] & 0xffffff;
}

// The last screenshot shows rgb at (x, y).
bool screenShows(int x, int y, kuint32 rgb)
{
    if (!kuvtest::hasContent("screen.png"))
        return false;
    const CkuvImage img(std::string("screen.png"));
    return !img.isNull() && x < img.width() && y < img.height() && rgbAt(img, x, y) == rgb;
}

class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.enter("kuvdemoprog"));
        // The run folder two levels below the protocol file's ilom/.
        ASSERT_EQ(::system("mkdir -p ilom/send run/a"), 0);
        ASSERT_EQ(::chdir("run/a"), 0);
        kuvtest::removeFifo(key);
        ::setenv("KUV_FIFO_KEY", std::to_string(key).c_str(), 1);
        ::setenv("KUV_FRAMEBUFFER", "memory", 1);
        ::setenv("KUV_SCREENSHOT", "screen.png", 1);
        if (kuvtest::hasContent(Font)) {
            ASSERT_EQ(::symlink(Font, "SimYou.ttf"), 0);
        }
    }
    void TearDown() override
    {
        ::unsetenv("KUV_FIFO_KEY");
        ::unsetenv("KUV_SCREENSHOT");
        kuvtest::removeFifo(key);
        EXPECT_TRUE(dir.leave());
    }

    // Starts the program in a network namespace of its own; false (the
    // test is skipped) where this user may not make one.
    bool start()
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return false;
        const int out = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid = ::fork();
        if (pid == 0) {
            const char ok = ::unshare(CLONE_NEWNET) == 0 ? 1 : 0;
            (void)::write(ready[1], &ok, 1);
            if (!ok)
                ::_exit(126);
            ::dup2(out, 1);
            ::dup2(out, 2);
            kuvtest::execProgram({kuvtest::testProgramDir() + "/../bin/kuvdemo", "--ignored"});
        }
        ::close(out);
        ::close(ready[1]);
        char ok = 0;
        const bool isolated = ::read(ready[0], &ok, 1) == 1 && ok == 1;
        ::close(ready[0]);
        if (!isolated) {
            kuvtest::waitProgram(pid);
            pid = -1;
        }
        return isolated;
    }
    // Stops the program with `signal`; its exit status.
    int stop(int signal = SIGINT)
    {
        ::kill(pid, signal);
        const int status = kuvtest::waitProgram(pid);
        pid = -1;
        return status;
    }
    // A tap through the fifo tool, as the input process puts it. Each record
    // waits for the panel's next poll of the fifo, however slow the run.
    bool tap(int x, int y)
    {
        const int fd = ::open("tool.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int status = kuvtest::waitProgram(kuvtest::startProgram(
            {kuvtest::fifoToolPath(), "-t", "30000", "tap", std::to_string(x), std::to_string(y)}, fd, fd));
        ::close(fd);
        return status == 0;
    }
    std::string output() const { return kuvtest::readFile("out.txt"); }

    const int key = kuvtest::programFifoKey();
    kuvtest::ScratchDir dir;
    pid_t pid = -1;
};

// The console report up to the factory-host link: lines that the test
// compares, in order (the window system's own start-up lines may stand
// between them). Pointer values are masked.
const char *const Report[] = {
    "++++++++++++list & vector test +++++++++++++", "12", "1", "2", "4", "8", "9", "v: 0", "obj: 0", "hmi run ...",
    "count: 1", "declarations: 3", "features: 0", "w: -1 h: -1 minw: 40 minh: -1 maxw -1 maxh -1",
    "paddings [3 , 3 , 3 , 3 ]", "border---------------------------", "borders [2 , 2 , 2 , 2 ]",
    "styles [4 , 4 , 4 , 4 ]", "radii [-1 , -1 , -1 , -1 , -1 , -1 , -1 , -1 ]",
    "Color 1 : r: 255 g: 0 b: 0 a: 255", "Color 2 : r: 255 g: 0 b: 0 a: 255", "Color 3 : r: 255 g: 0 b: 0 a: 255",
    "Color 4 : r: 255 g: 0 b: 0 a: 255", "1------>", "2------>", "3------>", "4------>",
    "outline---------------------------", "borders [0 , 0 , 0 , 0 ]", "styles [1 , 1 , 1 , 1 ]",
    "radii [-1 , -1 , -1 , -1 , -1 , -1 , -1 , -1 ]", "Color 1 : r: 255 g: 0 b: 0 a: 255",
    "Color 2 : r: 255 g: 0 b: 0 a: 255", "Color 3 : r: 255 g: 0 b: 0 a: 255", "Color 4 : r: 255 g: 0 b: 0 a: 255",
    "offsets [0 , 0 , 0 , 0 ]", "background---------------------------", "brushType: 0", "Repeat: 4", "align: 33",
    "origin: 1", "attachment: 2", "clip: 2", "==============property test==============", "bool property before: 0",
    "bool property after: 1", "char property before: 97", "char property after 1 : 102", "char property after 2 : 122",
    "uchar property before: 129", "uchar property after: 129", "CkuvRect property before: readRectValue: 10 10 100 180",
    "10 10 100 180", "write: 20 20 400 400", "CkuvRect property after: readRectValue: 20 20 400 400", "20 20 400 400",
    "readRectValue: 20 20 400 400", "readRectValue: 20 20 400 400", "CkuvRect isEqual: 1", "1 null image: 1",
    "null image: 0", "equal image: 1", "short property: 1234", "short property after: 5368", "ushort property: 177",
    "ushort property after: 5369", "long property: 65537", "long property after: 5370", "ulong property: 65537",
    "ulong property after: 5371", "int property: -1", "int property after: 5372", "uint property: 4294967295",
    "uint property after: 5373", "long long property: -1", "long long property after: 9223372036854775807",
    "ulonglong property: 18446744073709551615", "val: 5375", "ulonglong property after: 5375",
    "double property: 0.0183", "double property after: 124.199", "float property: 0.0184",
    "float property after: 124.189", "polygon property: 0", "polygon property after: 3101020203030",
    "valueT dynamic: 0", "valueT dynamic after: 123", "===================style sheet===============",
    "Points/fullScreen", "Points/touch", "arraysize: 3", "value: 1f", "value: a0", "value: 7",
    "dataSensorEvent uid=1001 100.980000....",
};

// Each expected line appears, in order.
void expectInOrder(const std::string &out)
{
    std::istringstream in(std::regex_replace(out, std::regex("0x[0-9a-f]+"), "0"));
    std::string line;
    size_t next = 0;
    const size_t n = sizeof Report / sizeof *Report;
    while (next < n && std::getline(in, line))
        if (line == Report[next])
            ++next;
    EXPECT_EQ(next, n) << "missing from the report: " << (next < n ? Report[next] : "") << "\n" << out;
}

long long queryNumber(const char *sql)
{
    sqlite3 *db = nullptr;
    long long n = -1;
    if (sqlite3_open_v2("database.db", &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

// Colours of the window: the view behind the layout screen, the toolbar.
const kuint32 ViewBlue = 0x6a6aff;
const kuint32 ToolbarBlue = 0x006aff;

// The last screenshot's pixel at (x, y) passes `test`.
template <typename F>
bool screenPixel(int x, int y, F test)
{
    if (!kuvtest::hasContent("screen.png"))
        return false;
    const CkuvImage img(std::string("screen.png"));
    if (img.isNull())
        return false;
    const kuint32 c = rgbAt(img, x, y);
    return test(int(c >> 16) & 0xff, int(c >> 8) & 0xff, int(c) & 0xff);
}
// The stack's second page: its label's purple; the third: its translucent green over the view.
bool purple(int r, int g, int b) { return r > g + 40 && b > g + 40; }
bool green(int r, int g, int) { return g > r + 20; }

} // namespace

// Console report, layout screen, each toolbar button with its screen, and
// the plan in database.db.
TEST_F(Program, ReportsSwitchesScreensAndStoresThePlan)
{
    std::ofstream("../../ilom/send/protocol.ini") << "[List]\n1\\id=1f\n2\\id=A0\n3\\id=7\nsize=3\n";
    std::ofstream("test.css") << "QLabel { border: 2px solid red; padding: 3px; min-width: 40px }\n";
    if (!start())
        GTEST_SKIP() << "no network namespace for the program";

    // The layout screen over the view's blue, the toolbar below.
    ASSERT_TRUE(kuvtest::waitFor([] { return screenShows(700, 300, ViewBlue) && screenShows(700, 560, ToolbarBlue); }))
        << output();
    CkuvImage(std::string("screen.png")).toPng(kuvtest::pngPath("kuvdemo_layout.png"));
    EXPECT_TRUE(kuvtest::waitFor([&] { return output().find("dataSensorEvent uid=1001 100.980000....") != std::string::npos; }));

    // "分离器画面": the splitter screen; its right-hand labels' purple.
    ASSERT_TRUE(tap(260, 470));
    ASSERT_TRUE(kuvtest::waitFor([] { return screenPixel(700, 100, purple); })) << output();
    CkuvImage(std::string("screen.png")).toPng(kuvtest::pngPath("kuvdemo_splitter.png"));
    // "堆栈画面": the stack screen, its form page and its two buttons.
    ASSERT_TRUE(tap(430, 470));
    ASSERT_TRUE(kuvtest::waitFor([] { return !screenPixel(700, 100, purple) && !screenShows(700, 300, ViewBlue); }))
        << output();
    // "后翻" twice: page 1, the second label's purple, then page 2, the
    // third label's green (the second tap once the first has shown, so
    // that the two are no double click).
    ASSERT_TRUE(tap(700, 385));
    ASSERT_TRUE(kuvtest::waitFor([] { return screenPixel(100, 100, purple); })) << output();
    ASSERT_TRUE(tap(700, 385));
    const bool turned = kuvtest::waitFor([] { return screenPixel(100, 100, green); });
    CkuvImage(std::string("screen.png")).toPng(kuvtest::pngPath("kuvdemo_stack.png"));
    ASSERT_TRUE(turned) << output();
    // "保留" keeps the stack screen; "布局画面" brings the layout back.
    ASSERT_TRUE(tap(600, 470));
    ASSERT_TRUE(tap(90, 470));
    ASSERT_TRUE(kuvtest::waitFor([] { return screenShows(700, 300, ViewBlue); })) << output();

    EXPECT_EQ(stop(), 0) << output();
    expectInOrder(output());
    EXPECT_EQ(queryNumber("SELECT COUNT(*) FROM ProductPlan WHERE PlanScheduleNumber = 'sz000003'"), 1);
    EXPECT_EQ(queryNumber("SELECT PlanProductCount FROM ProductPlan WHERE PlanScheduleNumber = 'sz000003'"), 1000);
    // The rule's 2-pixel red border around (10, 10, 400, 400) on a clear
    // 800 x 600 image; the property test's copy of it matches.
    for (const char *name : {"border.png", "border2.png"}) {
        ASSERT_TRUE(kuvtest::hasContent(name)) << name;
        const CkuvImage img{std::string(name)};
        ASSERT_EQ(img.width(), 800) << name;
        ASSERT_EQ(img.height(), 600) << name;
        const struct {
            int x, y;
            kuint32 argb;
        } points[] = {{10, 200, 0xffff0000}, {11, 200, 0xffff0000}, {12, 200, 0},          {409, 200, 0xffff0000},
                      {410, 200, 0},          {200, 10, 0xffff0000}, {200, 409, 0xffff0000}, {200, 200, 0},
                      {5, 5, 0},              {600, 300, 0}};
        for (const auto &p : points)
            EXPECT_EQ(reinterpret_cast<const kuint32 *>(img.scanLine(p.y))[p.x], p.argb)
                << name << " at " << p.x << "," << p.y;
    }
    EXPECT_TRUE(kuvtest::hasContent("array.ini"));
}

// Without the protocol file and the style sheet: a parse error, no rules,
// an array size of 0; a second run finds the plan stored and goes on. The
// second run ends on a service stop (SIGTERM), as the first on an interrupt.
TEST_F(Program, RunsWithoutItsFilesAndTwice)
{
    for (int run = 0; run < 2; ++run) {
        if (!start())
            GTEST_SKIP() << "no network namespace for the program";
        ASSERT_TRUE(kuvtest::waitFor([] { return screenShows(700, 560, ToolbarBlue); })) << output();
        EXPECT_EQ(stop(run == 0 ? SIGINT : SIGTERM), 0) << output();
        const std::string out = output();
        EXPECT_NE(out.find("\ncount: 0\n"), std::string::npos) << out;
        EXPECT_NE(out.find("\narraysize: 0\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("value: "), std::string::npos) << out;
        EXPECT_EQ(out.find("declarations: "), std::string::npos) << out;
        EXPECT_EQ(queryNumber("SELECT COUNT(*) FROM ProductPlan WHERE PlanScheduleNumber = 'sz000003'"), 1);
        ::unlink("screen.png");
    }
}
