// The panel program started the way an integrator starts it, with broken
// configuration: each fault is said once on standard output, naming the file
// or setting and the reason, and the status bar shows that the dictionary or
// the link description could not be read.

#include "moldhmi/tests/support/hmitestsupport.h"
#include "kernel/tests/kuvpngout.h"
#include "kernel/tests/kuvprograms.h"
#include "kernel/tests/kuvtestsupport.h"
#include "kernel/tools/kuvimage.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

using namespace Zarvik;
using hmitest::sourceDir;
using hmitest::readFile;

namespace {

int count(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

struct PanelRun {
    std::string out;
    CkuvImage screen;
};

// Starts the program in the current folder with the environment given,
// waits (bounded) until `ready` holds, lets it run `seconds` more, then
// stops it with an interrupt. The screen is what it left in screen.png.
PanelRun runPanel(const std::function<bool()> &ready, int seconds = 0,
                  const std::vector<std::pair<const char *, const char *>> &env = {},
                  std::vector<std::string> launcher = {}, const std::string &screen = "screen.png")
{
    PanelRun r;
    ::unlink(screen.c_str());
    ::setenv("KUV_FRAMEBUFFER", "memory", 1);
    ::setenv("KUV_SCREENSHOT", screen.c_str(), 1);
    // A fifo of this test's own: never a panel running on the machine.
    const int key = kuvtest::programFifoKey();
    ::setenv("KUV_FIFO_KEY", std::to_string(key).c_str(), 1);
    ::unsetenv("KUV_ROTATE");
    for (const auto &e : env)
        ::setenv(e.first, e.second, 1);
    const int fd = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    launcher.push_back(kuvtest::testProgramDir() + "/../bin/moldhmi");
    const pid_t pid = kuvtest::startProgram(launcher, fd);
    ::close(fd);
    // Ready, and owning its fifo: the interrupt's handler comes with the
    // claim, so an interrupt from here on ends it in order, even in start-up.
    kuv_shmfifo_owner owner;
    EXPECT_TRUE(kuvtest::waitFor([&] { return ready() && kuv_shmfifo_owned(key, &owner) && owner.pid == pid; }))
        << readFile("out.txt");
    if (kuvtest::underEmulator())
        std::this_thread::sleep_for(std::chrono::seconds(1));
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::seconds(seconds)); // the time a repeat would need to show
    ::kill(pid, SIGINT);
    EXPECT_EQ(kuvtest::waitProgram(pid), 0);
    r.out = readFile("out.txt");
    r.screen = CkuvImage(screen);
    return r;
}

bool screenWritten() { return kuvtest::hasContent("screen.png"); }

// Red text in the status bar's left title box.
bool statusShowsFailure(const CkuvImage &screen)
{
    if (screen.isNull())
        return false;
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 127; ++x) {
            const kuint32 p = reinterpret_cast<const kuint32 *>(screen.scanLine(y))[x];
            const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            if (r > 180 && g < 120 && b < 120)
                return true;
        }
    return false;
}

const char *const Dictionary = "tojson_201910261049.json";
const char *const Link = "plccommon.json";

} // namespace

// All runs in one test case, one panel at a time on the test's input fifo.
TEST(ProgramMessages, BrokenConfigurationIsSaidOnceWithItsFileAndReason)
{
    kuvtest::ScratchDir dir;
    ASSERT_TRUE(dir.enter("moldhmimessages"));
    ASSERT_EQ(::symlink((kuvtest::testProgramDir() + "/../run/res").c_str(), "res"), 0);
    const std::string goodDictionary = readFile(sourceDir() + "/moldhmi/run/tojson_201910261049.json");
    const std::string goodLink = readFile(sourceDir() + "/moldhmi/run/plccommon.json");
    ASSERT_FALSE(goodDictionary.empty());
    ASSERT_FALSE(goodLink.empty());

    {
        SCOPED_TRACE("no dictionary, no link description");
        const PanelRun r = runPanel(screenWritten);
        EXPECT_EQ(count(r.out, "CkuvParseDBJson::Parse\xef\xbc\x9a open error\ntojson_201910261049.json: No such "
                               "file or directory\n"),
                  1)
            << r.out;
        EXPECT_EQ(count(r.out, "CkuvPlcCommon::run Address Error NULL: plccommon.json: cannot open: No such file or "
                               "directory; the link stays offline\n"),
                  1)
            << r.out;
        EXPECT_EQ(count(r.out, Dictionary), 1) << r.out;
        EXPECT_EQ(count(r.out, Link), 1) << r.out;
        EXPECT_TRUE(statusShowsFailure(r.screen));
        r.screen.toPng(kuvtest::pngPath("moldhmi_messages_missing.png"));
    }

    {
        SCOPED_TRACE("truncated link description, malformed entries");
        std::ofstream(Link) << goodLink.substr(0, 100);
        std::ofstream(Dictionary) << R"({"kuv": [
            {"ID": 33, "NameID": "injection_advance_time", "ValueT": 4, "Value": 0, "Max": 9999, "Min": 0},
            {"ID": "34", "NameID": "text_id", "ValueT": 4, "Value": 0},
            {"ID": 35, "NameID": "big_max", "ValueT": 4, "Value": 0, "Max": "big"}]})";
        const PanelRun r = runPanel(screenWritten);
        EXPECT_EQ(count(r.out, "CkuvPlcCommon::run Address Error NULL: plccommon.json: offset 100: "), 1) << r.out;
        EXPECT_EQ(count(r.out, "CkuvParseDBJson::Parse: tojson_201910261049.json: entry 1 (ID 0, NameID "
                               "\"text_id\"): \"ID\" is not an unsigned 32-bit integer; the entry is refused\n"),
                  1)
            << r.out;
        EXPECT_EQ(count(r.out, "CkuvParseDBJson::Parse: tojson_201910261049.json: entry 2 (ID 35, NameID "
                               "\"big_max\"): \"Max\" is \"big\", not a number for value type 4; the entry is "
                               "refused\n"),
                  1)
            << r.out;
        EXPECT_EQ(count(r.out, "parseText"), 0) << r.out;
        EXPECT_TRUE(statusShowsFailure(r.screen)); // the link description
    }

    {
        SCOPED_TRACE("port out of range");
        std::ofstream(Dictionary) << goodDictionary;
        std::string link = goodLink;
        const size_t port = link.find("\"Port\"");
        ASSERT_NE(port, std::string::npos);
        const size_t value = link.find_first_of("0123456789", port);
        link.replace(value, link.find_first_not_of("0123456789", value) - value, "99999");
        std::ofstream(Link) << link;
        const PanelRun r = runPanel(screenWritten);
        EXPECT_EQ(count(r.out, "CkuvPlcCommon::run Address Error NULL: plccommon.json: "), 1) << r.out;
        EXPECT_EQ(count(r.out, "port 99999 is outside 1-65535"), 1) << r.out;
        EXPECT_EQ(count(r.out, "34463"), 0) << r.out;
    }

    {
        SCOPED_TRACE("everything in order: no failure shown");
        std::ofstream(Link) << goodLink;
        const PanelRun r = runPanel(screenWritten);
        EXPECT_EQ(count(r.out, "Address Error"), 0) << r.out;
        EXPECT_EQ(count(r.out, "CkuvParseDBJson"), 0) << r.out;
        EXPECT_FALSE(statusShowsFailure(r.screen));
    }

    {
        SCOPED_TRACE("bad KUV_ROTATE");
        const PanelRun r = runPanel(screenWritten, 0, {{"KUV_ROTATE", "45"}});
        EXPECT_EQ(count(r.out, "KUV_ROTATE=45 is not 90, 180 or 270 degrees"), 1) << r.out;
        EXPECT_EQ(r.screen.width(), 800); // not rotated
    }

    {
        SCOPED_TRACE("bad KUV_SCREENSHOT");
        const std::string shot = dir.dir() + "/no/such/folder/screen.png";
        const char *line = "CkuvDisplay::writeScreenshot: KUV_SCREENSHOT=";
        // Two seconds more: a line repeated every second would show.
        const PanelRun r = runPanel([&] { return readFile("out.txt").find(line) != std::string::npos; }, 2,
                                    {{"KUV_SCREENSHOT", shot.c_str()}});
        EXPECT_EQ(count(r.out, std::string(line) + shot + ": cannot write the file: "), 1) << r.out;
        EXPECT_EQ(count(r.out, "No such file or directory"), 1) << r.out;
    }
    {
        SCOPED_TRACE("read-only run folder");
        ASSERT_EQ(::mkdir("shots", 0777), 0);
        ASSERT_EQ(::chmod("shots", 0777), 0);
        // The superuser writes anywhere: the program runs as nobody then.
        std::vector<std::string> launcher;
        if (::geteuid() == 0)
            launcher = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        // First with the mirror of the runs above, which the program may
        // read but not write; then without one.
        ASSERT_TRUE(kuvtest::hasContent("kuvmem.db"));
        ASSERT_EQ(::chmod("kuvmem.db", 0444), 0);
        const char *expected[] = {"cannot write the mirror: kuvmem.db: attempt to write a readonly database",
                                  "cannot open the mirror: kuvmem.db: unable to open database file (Permission "
                                  "denied)"};
        for (const char *e : expected) {
            ASSERT_EQ(::chmod(".", 0555), 0);
            const PanelRun r =
                runPanel([] { return kuvtest::hasContent("shots/screen.png"); }, 0, {}, launcher, "shots/screen.png");
            ::chmod(".", 0755);
            EXPECT_EQ(count(r.out, std::string("CkuvMemoryDB: ") + e), 1) << r.out;
            EXPECT_EQ(count(r.out, "the mirror is not written until this is mended\n"), 1) << r.out;
            EXPECT_EQ(count(r.out, "misuse"), 0) << r.out;
            ::unlink("kuvmem.db");
        }
    }
    EXPECT_TRUE(dir.leave());
}
