// The panel program itself, started in a run folder on the memory screen:
// its start-up order, the start page on its first composed screen, and a
// start without dictionary and link description.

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
#include <sstream>
#include <thread>

using namespace Zarvik;

namespace {

std::string sourceDir()
{
    const char *s = std::getenv("KUV_SOURCE_DIR");
    return s ? s : ".";
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool exists(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

struct PanelRun {
    std::string out;
    CkuvImage screen;
    int status = -1;
};

// Starts the program in the current folder, waits (bounded) for its first
// screen, then stops it with an interrupt.
PanelRun runPanel()
{
    PanelRun r;
    ::unlink("screen.png");
    ::setenv("KUV_FRAMEBUFFER", "memory", 1);
    ::setenv("KUV_SCREENSHOT", "screen.png", 1);
    // Never the fifo of a panel running on this machine.
    ::setenv("KUV_FIFO_KEY", std::to_string(kuvtest::programFifoKey()).c_str(), 1);
    const int fd = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid = kuvtest::startProgram({kuvtest::testProgramDir() + "/../bin/moldhmi"}, fd);
    ::close(fd);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!exists("screen.png") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the file is written whole
    ::kill(pid, SIGINT);
    r.status = kuvtest::waitProgram(pid);
    r.out = readFile("out.txt");
    r.screen = CkuvImage(std::string("screen.png"));
    return r;
}

kuint32 rgbAt(const CkuvImage &img, int x, int y)
{
    return reinterpret_cast<const kuint32 *>(img.scanLine(y))[x] & 0xffffff;
}

} // namespace

// Both runs in one test case: they open the same input fifo, one at a time.
TEST(Program, StartsInItsRunFolderAndWithoutItsConfiguration)
{
    kuvtest::ScratchDir dir;
    ASSERT_TRUE(dir.enter("moldhmiprog"));
    ASSERT_EQ(::symlink((kuvtest::testProgramDir() + "/../run/res").c_str(), "res"), 0);

    {
        // No dictionary and no link description: the panel still comes up,
        // the PLC icon stays off.
        const PanelRun r = runPanel();
        EXPECT_EQ(r.status, 0) << r.out;
        ASSERT_FALSE(r.screen.isNull()) << r.out;
        EXPECT_EQ(rgbAt(r.screen, 534, 11), 0x808080u); // taskcomm-off
        EXPECT_EQ(rgbAt(r.screen, 300, 45), 0x2b4a6fu); // status bar
        r.screen.toPng(kuvtest::testProgramDir() + "/png/moldhmi_program_bare.png");
    }

    std::ofstream("tojson_201910261049.json")
        << readFile(sourceDir() + "/moldhmi/run/tojson_201910261049.json");
    std::ofstream("plccommon.json") << readFile(sourceDir() + "/moldhmi/run/plccommon.json");
    const PanelRun r = runPanel();
    EXPECT_EQ(r.status, 0) << r.out;
    ASSERT_FALSE(r.screen.isNull()) << r.out;
    r.screen.toPng(kuvtest::testProgramDir() + "/png/moldhmi_program_start.png");
    // Start-up order: application, then the link reading its description.
    const size_t app = r.out.find("constructor app ok");
    const size_t link = r.out.find("parse version: 2");
    ASSERT_NE(app, std::string::npos) << r.out;
    ASSERT_NE(link, std::string::npos) << r.out;
    EXPECT_LT(app, link);
    EXPECT_EQ(r.out.find("CkuvParseDBJson::Parse"), std::string::npos) << r.out;
    // The start page: overview button pressed, its title, the pad button.
    EXPECT_EQ(rgbAt(r.screen, 300, 45), 0x2b4a6fu);
    EXPECT_EQ(rgbAt(r.screen, 20, 92), 0xf0a030u); // the pad button's disc
    EXPECT_TRUE(::access("kuvmem.db", F_OK) == 0); // the dictionary's mirror
    EXPECT_TRUE(dir.leave());
    kuvtest::removeFifo(kuvtest::programFifoKey());
}
