// The panel program itself, started in a run folder on the memory screen:
// its start-up order, the start page on its first composed screen, a start
// without dictionary and link description, and a service stop (SIGTERM)
// while the PLC writes, which loses nothing.

#include "moldhmi/tests/support/hmitestsupport.h"
#include "kernel/tests/kuvprograms.h"
#include "kernel/tests/kuvtestsupport.h"
#include "kernel/tools/kuvimage.h"
#include "plccommon/tests/support/kuvplcpeer.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <sstream>
#include <thread>

using namespace Zarvik;
using hmitest::sourceDir;
using hmitest::readFile;
using hmitest::exists;

namespace {

kuint32 rgbAt(const CkuvImage &img, int x, int y)
{
    return reinterpret_cast<const kuint32 *>(img.scanLine(y))[x] & 0xffffff;
}

// The screenshot shows the composed start screen (its status bar): the
// application is made and its handlers are in place. Read whole or not at
// all, as the panel renames each picture into place.
bool startScreenShown()
{
    if (!exists("screen.png"))
        return false;
    const CkuvImage img(std::string("screen.png"));
    return !img.isNull() && img.width() > 300 && img.height() > 45 && rgbAt(img, 300, 45) == 0x2b4a6fu;
}

struct PanelRun {
    std::string out;
    CkuvImage screen;
    int status = -1;
};

// Starts the program in the current folder, waits (bounded) for its start
// screen, runs `meanwhile`, then stops it with `signal` and waits for its end.
PanelRun runPanel(int signal = SIGINT, const std::function<void()> &meanwhile = {})
{
    PanelRun r;
    ::unlink("screen.png");
    ::setenv("KUV_FRAMEBUFFER", "memory", 1);
    ::setenv("KUV_SCREENSHOT", "screen.png", 1);
    const int fd = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid = kuvtest::startProgram({kuvtest::testProgramDir() + "/../bin/moldhmi"}, fd);
    ::close(fd);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!startScreenShown() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (meanwhile)
        meanwhile();
    ::kill(pid, signal);
    r.status = kuvtest::waitProgram(pid);
    r.out = readFile("out.txt");
    r.screen = CkuvImage(std::string("screen.png"));
    return r;
}

// One integer of a query on a database file; -1 when there is none.
long long queryNumber(const char *file, const char *sql)
{
    sqlite3 *db = nullptr;
    long long n = -1;
    if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
            sqlite3_column_type(st, 0) != SQLITE_NULL)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

void copyRunFiles()
{
    std::ofstream("tojson_201910261049.json")
        << readFile(sourceDir() + "/moldhmi/run/tojson_201910261049.json");
}

} // namespace

// Both runs in one test case: the program opens the default input fifo.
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

    copyRunFiles();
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
}

// A service stop while the PLC writes values and alarms: the panel ends as on
// an interrupt (status 0, the exit screenshot whole), and the last value it
// took from the PLC is in the storage mirror, the last alarm in database.db.
TEST(Program, ServiceStopWhileThePlcWritesLosesNothing)
{
    using kuvplctest::Bytes;
    using kuvplctest::PlcPeer;
    const unsigned int valueId = 1107296654; // a machine value of the dictionary, of the PLC
    kuvtest::ScratchDir dir;
    ASSERT_TRUE(dir.enter("moldhmiterm"));
    ASSERT_EQ(::symlink((kuvtest::testProgramDir() + "/../run/res").c_str(), "res"), 0);
    copyRunFiles();
    unsigned short panelPort;
    {
        PlcPeer probe; // a port free a moment ago, for the panel
        panelPort = probe.port();
    }
    PlcPeer plc;
    std::ofstream("plccommon.json") << kuvplctest::description(plc.port(), panelPort,
                                                               ", {\"Type\": {\"ID\": 7, \"CycleTime\": 900}}");

    // The PLC: answers the line-status requests with "online", notes the
    // alarms the panel acknowledges, and writes value n and alarm n in turn
    // every few milliseconds while `writing` holds.
    std::atomic<bool> writing{false}, stop{false};
    std::atomic<unsigned int> sent{0}, acknowledged{0};
    std::thread peer([&] {
        unsigned int n = 1000;
        auto next = std::chrono::steady_clock::now();
        while (!stop) {
            const Bytes f = plc.receive(2);
            if (f.size() >= 18 && PlcPeer::get16(f, 4) == 7)
                plc.send(PlcPeer::lineStatus(3), panelPort);
            else if (f.size() >= 18 && PlcPeer::get16(f, 4) == 2004)
                acknowledged = std::max(acknowledged.load(), PlcPeer::get32(f, 14));
            if (!writing || std::chrono::steady_clock::now() < next)
                continue;
            next = std::chrono::steady_clock::now() + std::chrono::milliseconds(4);
            ++n;
            plc.send(PlcPeer::common(1001, 0, 1, PlcPeer::valueRecord(valueId, 4, 1, n)), panelPort);
            Bytes alarm{2, 0};
            PlcPeer::put32(alarm, n);
            plc.send(PlcPeer::common(1004, 0, 1, alarm), panelPort);
            sent = n;
        }
    });
    const PanelRun r = runPanel(SIGTERM, [&] {
        writing = true;
        // Stopped once the panel has taken a few hundred writes.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (acknowledged < 1100 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    writing = false;
    stop = true;
    peer.join();
    EXPECT_EQ(r.status, 0) << r.out;
    ASSERT_GE(acknowledged.load(), 1100u) << r.out;

    // The panel takes value n before alarm n, and stops its link before the
    // storage: the mirror holds the last value taken, the alarm table the
    // same or the one before; nothing the PLC saw acknowledged is missing.
    const long long value = queryNumber("kuvmem.db", "SELECT Value FROM kuv WHERE ID = 1107296654");
    const long long alarm = queryNumber("database.db", "SELECT MAX(ErrorID) FROM Alarm");
    EXPECT_GE(value, static_cast<long long>(acknowledged.load())) << r.out;
    EXPECT_LE(value, static_cast<long long>(sent.load()));
    EXPECT_TRUE(alarm == value || alarm == value - 1) << alarm << " " << value;

    // The exit screenshot, whole, with nothing left aside.
    ASSERT_FALSE(r.screen.isNull()) << r.out;
    EXPECT_EQ(rgbAt(r.screen, 300, 45), 0x2b4a6fu);
    EXPECT_NE(::access("screen.png.part", F_OK), 0);
    EXPECT_TRUE(dir.leave());
}
