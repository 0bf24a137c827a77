// The panel program itself, started in a run folder on the memory screen
// with its own input fifo (KUV_FIFO_KEY), so it never meets a running
// panel: its start-up order, the start page on its first composed screen, a
// start without dictionary and link description, the operator's road
// through the fifo to the PLC and the records, and a service stop (SIGTERM)
// while the PLC writes, which loses nothing.

#include "moldhmi/tests/support/hmitestsupport.h"
#include "kernel/tests/kuvprograms.h"
#include "kernel/tests/kuvtempdir.h"
#include "kernel/tests/kuvtestsupport.h"
#include "kernel/tools/kuvimage.h"
#include "moldhmi/tests/support/kuvpanelinput.h"
#include "moldhmi/tests/support/kuvpanelplc.h"
#include "moldhmi/tests/support/kuvpanelscreen.h"
#include "plccommon/tests/support/kuvplcpeer.h"
#include "window/tests/kuvwindowtest.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

using namespace Zarvik;
using hmitest::sourceDir;
using hmitest::readFile;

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
    if (!kuvtest::hasContent("screen.png"))
        return false;
    const CkuvImage img(std::string("screen.png"));
    return !img.isNull() && img.width() > 300 && img.height() > 45 && rgbAt(img, 300, 45) == 0x2b4a6fu;
}

// The pad's background.
const kuint32 PadColour = 0xf8f7ed;

// The last screenshot shows rgb at (x, y).
bool screenShows(int x, int y, kuint32 rgb)
{
    if (!kuvtest::hasContent("screen.png"))
        return false;
    const CkuvImage img(std::string("screen.png"));
    return !img.isNull() && x < img.width() && y < img.height() && rgbAt(img, x, y) == rgb;
}

struct PanelRun {
    std::string out;
    CkuvImage screen;
    int status = -1;
};

// The program's input fifo key: this test program's own.
int programFifoKey() { return kuvtest::programFifoKey(); }

// Starts the program in the current folder on the memory screen with its
// own fifo; waits (bounded) for its start screen.
pid_t startPanel()
{
    ::unlink("screen.png");
    ::setenv("KUV_FRAMEBUFFER", "memory", 1);
    ::setenv("KUV_SCREENSHOT", "screen.png", 1);
    // Never the fifo of a panel running on this machine.
    ::setenv("KUV_FIFO_KEY", std::to_string(programFifoKey()).c_str(), 1);
    const int fd = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid = kuvtest::startProgram({kuvtest::testProgramDir() + "/../bin/moldhmi"}, fd);
    ::close(fd);
    kuvtest::waitFor(startScreenShown, 60);
    return pid;
}

// Stops the program with `signal` and collects its output and screen.
PanelRun stopPanel(pid_t pid, int signal = SIGINT)
{
    PanelRun r;
    ::kill(pid, signal);
    r.status = kuvtest::waitProgram(pid);
    r.out = readFile("out.txt");
    r.screen = CkuvImage(std::string("screen.png"));
    return r;
}

// Starts the program, runs `meanwhile`, then stops it with `signal`.
PanelRun runPanel(int signal = SIGINT, const std::function<void()> &meanwhile = {})
{
    const pid_t pid = startPanel();
    if (meanwhile)
        meanwhile();
    return stopPanel(pid, signal);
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

// A fresh run folder with the pictures and the dictionary, entered.
bool enterRunFolder(kuvtest::ScratchDir &dir, const std::string &name)
{
    if (!dir.enter(name) || ::symlink((kuvtest::testProgramDir() + "/../run/res").c_str(), "res") != 0)
        return false;
    copyRunFiles();
    return true;
}

// The PLC's side for a moment (a frame, waited for up to 2 ms): a line-status
// request is answered with "online", an alarm acknowledgement noted.
void answerPanel(kuvplctest::PlcPeer &plc, unsigned short panelPort, std::atomic<unsigned int> &acknowledged)
{
    using kuvplctest::PlcPeer;
    const kuvplctest::Bytes f = plc.receive(2);
    if (f.size() >= 18 && PlcPeer::get16(f, 4) == 7)
        plc.send(PlcPeer::lineStatus(3), panelPort);
    else if (f.size() >= 18 && PlcPeer::get16(f, 4) == 2004)
        acknowledged = std::max(acknowledged.load(), PlcPeer::get32(f, 14));
}

// A failed assertion leaves no panel running and no fifo behind.
struct PanelStopper {
    pid_t &pid;
    ~PanelStopper()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            kuvtest::waitProgram(pid);
        }
        kuvtest::removeFifo(programFifoKey());
    }
};


} // namespace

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
    kuvtest::removeFifo(programFifoKey());
}

// The operator's road through the real program, only through its input
// fifo: on every page a tap on a field, a number typed on the pad and OK.
// The overview's field is bound to the machine: the PLC receives its value
// and a Record row appears. A number out of the field's range is refused
// and nothing is written; the corrected number then goes through alone.
TEST(Program, TapTypeAndOkReachThePlcAndTheRecords)
{
    using namespace kuvpanel;
    kuvtest::ScratchDir dir;
    ASSERT_TRUE(enterRunFolder(dir, "moldhmiroad"));
    PlcResponder plc(freePanelPort());
    std::ofstream("plccommon.json") << panelLinkDescription(plc);

    pid_t pid = startPanel();
    PanelStopper stopper{pid};
    ASSERT_TRUE(kuvtest::waitFor([] { return ::shmget(programFifoKey(), 0, 0) != -1; })) << readFile("out.txt");
    FifoInput input(programFifoKey());
    ASSERT_TRUE(input.isOpen());
    // The panel echoes every key: a key put after some input and echoed
    // shows that the panel has handled that input (records keep their
    // order). F1 does nothing else on the panel.
    auto handled = [&](int seconds = 20) {
        auto echoes = [] {
            const std::string out = readFile("out.txt");
            size_t n = 0;
            for (size_t at = out.find(" : 7\n"); at != std::string::npos; at = out.find(" : 7\n", at + 1))
                ++n;
            return n;
        };
        const size_t before = echoes();
        return input.key(0x1030, true) && input.key(0x1030, false)
            && kuvtest::waitFor([&] { return echoes() > before; }, seconds);
    };
    auto tap = [&](const Spot &s) { return input.tap(s.x, s.y) && handled(); };
    auto padKeys = [&](const std::string &keys) {
        for (char k : keys) {
            const Spot s = padKey(k);
            if (!input.tap(PadAside.x + s.x, PadAside.y + s.y))
                return false;
        }
        return handled();
    };
    const std::string rows = "SELECT COUNT(*) FROM Record WHERE ID = " + std::to_string(ClampPositionId);

    // A field of the overview takes the focus (keys go to it from now on);
    // the pad opens and moves off the fields.
    // Until its window is active, a tap focuses nothing and keys go nowhere:
    // tap until the echo shows the field has the keys.
    // The widget a key reached first: a release climbs from it and is echoed
    // at each widget, starting on the line after the press's last echo.
    auto lastEcho = [] {
        const std::string out = readFile("out.txt");
        const size_t press = out.rfind(" : 6\n");
        const size_t end = press == std::string::npos ? press : out.find(" : 7\n", press);
        if (end == std::string::npos)
            return std::string();
        return out.substr(press + 5, end - (press + 5));
    };
    bool focused = false;
    for (int i = 0; i < 20 && !focused; ++i)
        focused = input.tap(PageField[0].at.x, PageField[0].at.y) && handled(2) && lastEcho() == PageField[0].name;
    ASSERT_TRUE(focused) << readFile("out.txt");
    ASSERT_TRUE(tap(PadButton));
    ASSERT_TRUE(kuvtest::waitFor([] { return screenShows(PadOrigin.x + 10, PadOrigin.y + 10, PadColour); }));
    ASSERT_TRUE(input.pointer(PadGrip.x, PadGrip.y, 1));
    ASSERT_TRUE(input.pointer(PadGrip.x + (PadAside.x - PadOrigin.x) / 2, PadGrip.y + (PadAside.y - PadOrigin.y) / 2, 1));
    ASSERT_TRUE(input.pointer(PadGrip.x + PadAside.x - PadOrigin.x, PadGrip.y + PadAside.y - PadOrigin.y, 1));
    ASSERT_TRUE(input.pointer(PadGrip.x + PadAside.x - PadOrigin.x, PadGrip.y + PadAside.y - PadOrigin.y, 0));
    ASSERT_TRUE(handled());
    // Taps find their window by what the window system has composed, which
    // may follow the panel's own handling: wait until the screen shows the
    // pad aside before its keys are tapped there.
    ASSERT_TRUE(kuvtest::waitFor([] {
        return screenShows(PadAside.x + 10, PadAside.y + 10, PadColour) &&
               !screenShows(PadOrigin.x + 10, PadOrigin.y + 10, PadColour);
    })) << readFile("out.txt");

    // The overview's bound field.
    ASSERT_TRUE(padKeys("C158B9E"));
    ASSERT_TRUE(kuvtest::waitFor([&] { return !plc.writes().empty(); })) << readFile("out.txt");
    ASSERT_TRUE(kuvtest::waitFor([&] { return countRows(rows + " AND NewValue = 159") == 1; }))
        << countRows(rows) << " records of the field; output:\n" << readFile("out.txt");
    // Every other page: its field takes a number; unbound, it writes nothing.
    const char *typed[] = {nullptr, "12.5", "37", "8", "4.25", "66"};
    for (int p = 1; p < 6; ++p) {
        // The page's field is tapped once the page is up: the key that
        // shows it is the field's tap, echoed by the field.
        ASSERT_TRUE(input.tap(pageButton(p).x, pageButton(p).y));
        ASSERT_TRUE(tap(PageField[p].at));
        ASSERT_TRUE(padKeys(std::string("C") + typed[p] + "E"));
    }
    // Back on the overview: out of range, refused; then corrected.
    ASSERT_TRUE(input.tap(pageButton(0).x, pageButton(0).y));
    ASSERT_TRUE(tap(PageField[0].at));
    ASSERT_TRUE(padKeys("C5000E"));
    ASSERT_TRUE(padKeys("C-1E"));
    ASSERT_TRUE(padKeys("C" + std::to_string(ClampPositionMax) + "E"));
    ASSERT_TRUE(kuvtest::waitFor([&] { return plc.writes().size() >= 2; })) << readFile("out.txt");
    ASSERT_TRUE(kuvtest::waitFor([&] { return countRows(rows + " AND NewValue = 380") == 1; }));

    const PanelRun r = stopPanel(pid);
    pid = -1;
    EXPECT_EQ(r.status, 0) << r.out;
    const std::vector<Bytes> writes = plc.writes();
    ASSERT_EQ(writes.size(), 2u);
    for (const Bytes &w : writes)
        EXPECT_EQ(PlcPeer::get32(w, 12), ClampPositionId);
    EXPECT_EQ(int(PlcPeer::get32(writes[0], 18)), 159);
    EXPECT_EQ(int(PlcPeer::get32(writes[1], 18)), ClampPositionMax);
    EXPECT_EQ(countRows(rows + " AND NewValue IN (5000, -1, 0)"), 0);
    EXPECT_NE(r.out.find("5000 lies outside 0.00 ~ 380.00"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("-1 lies outside"), std::string::npos) << r.out;
    ASSERT_FALSE(r.screen.isNull());
    r.screen.toPng(kuvtest::testProgramDir() + "/png/moldhmi_program_road.png");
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
    ASSERT_TRUE(enterRunFolder(dir, "moldhmiterm"));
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
            answerPanel(plc, panelPort, acknowledged);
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
    kuvtest::removeFifo(programFifoKey());
}

// A fifo takes its key and the two after it. A second program on the next
// key is refused and takes nothing down; when the panel's semaphores are
// removed all the same (by hand, or by an older program), the panel makes
// them again and stays touchable.
TEST(Program, TouchInputSurvivesAFifoOnTheNextKey)
{
    using namespace kuvpanel;
    kuvtest::ScratchDir dir;
    ASSERT_TRUE(enterRunFolder(dir, "moldhmineighbour"));
    const int key = programFifoKey();
    kuvtest::removeFifo(key);
    pid_t pid = startPanel();
    PanelStopper stopper{pid};
    ASSERT_TRUE(kuvtest::waitFor([&] { return ::semget(key + 2, 1, 0) != -1; })) << readFile("out.txt");

    {
        kuvtest::StdoutCapture out;
        kuv_shmfifo *next = kuv_shmfifo_init(key + 1);
        EXPECT_EQ(next, nullptr);
        kuv_shmfifo_destroy(next);
        EXPECT_NE(out.text().find("belongs to the fifo " + std::to_string(key)), std::string::npos) << out.text();
    }
    const int lockBefore = ::semget(key + 2, 1, 0);
    for (int k : {key + 1, key + 2})
        ASSERT_EQ(::semctl(::semget(k, 1, 0), 0, IPC_RMID), 0);
    // Made again by the panel, with new ids.
    ASSERT_TRUE(kuvtest::waitFor([&] {
        const int lock = ::semget(key + 2, 1, 0);
        return lock != -1 && lock != lockBefore && ::semget(key + 1, 1, 0) != -1;
    })) << readFile("out.txt");
    // The line follows the new semaphores; under a sanitizer it may come later.
    EXPECT_TRUE(kuvtest::waitFor([] {
        return readFile("out.txt").find("were removed by another program; made again") != std::string::npos;
    })) << readFile("out.txt");

    // A tap reaches the panel: its pad button opens the pad.
    FifoInput input(key);
    ASSERT_TRUE(input.isOpen());
    bool opened = false;
    for (int i = 0; i < 10 && !opened; ++i)
        opened = input.tap(PadButton.x, PadButton.y) &&
                 kuvtest::waitFor([] { return screenShows(PadOrigin.x + 10, PadOrigin.y + 10, PadColour); }, 3);
    EXPECT_TRUE(opened) << readFile("out.txt");
    const PanelRun r = stopPanel(pid);
    pid = -1;
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(dir.leave());
}

namespace {

// Starts the program in the current folder as the user "nobody" when the
// tests run as root (who may write anywhere), so that a folder without write
// permission is read-only to it. Its output goes to out.txt.
pid_t startPanelUnprivileged()
{
    const int fd = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string exe = kuvtest::testProgramDir() + "/../bin/moldhmi";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fd, 1);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(126);
        kuvtest::execProgram({exe});
    }
    ::close(fd);
    return pid;
}

// The status bar's failure note (its left corner) shows red text.
bool redNoteShown(const std::string &shot)
{
    if (!kuvtest::exists(shot))
        return false;
    const CkuvImage img(shot);
    if (img.isNull() || img.width() < 127 || img.height() < 22)
        return false;
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 127; ++x) {
            const kuint32 p = rgbAt(img, x, y);
            if ((p >> 16 & 0xff) > 200 && (p >> 8 & 0xff) < 120 && (p & 0xff) < 120)
                return true;
        }
    return false;
}

} // namespace

// In a folder it cannot write, the panel cannot make its control tables:
// it says so once, naming the file and the reason, and its status bar shows
// the red note; the alarms the PLC goes on sending are lost without a line
// each.
TEST(Program, ReadOnlyFolderIsSaidAndShown)
{
    using kuvplctest::Bytes;
    using kuvplctest::PlcPeer;
    kuvtest::ScratchDir dir;
    ASSERT_TRUE(dir.enter("moldhmireadonly"));
    kuvtest::TempDir shots; // the screenshot is written elsewhere
    ASSERT_TRUE(shots.isValid());
    ASSERT_EQ(::chmod(shots.file("").c_str(), 0777), 0);
    ASSERT_EQ(::symlink((kuvtest::testProgramDir() + "/../run/res").c_str(), "res"), 0);
    copyRunFiles();
    unsigned short panelPort;
    {
        PlcPeer probe;
        panelPort = probe.port();
    }
    PlcPeer plc;
    std::ofstream("plccommon.json") << kuvplctest::description(plc.port(), panelPort,
                                                               ", {\"Type\": {\"ID\": 7, \"CycleTime\": 900}}");
    std::ofstream("out.txt").close();
    ASSERT_EQ(::chmod(".", 0555), 0);
    const int key = programFifoKey();
    kuvtest::removeFifo(key);
    const std::string shot = shots.file("screen.png");
    ::setenv("KUV_FRAMEBUFFER", "memory", 1);
    ::setenv("KUV_SCREENSHOT", shot.c_str(), 1);
    ::setenv("KUV_FIFO_KEY", std::to_string(key).c_str(), 1);

    // The PLC: online, and an alarm every few milliseconds.
    std::atomic<bool> stop{false};
    std::atomic<unsigned int> acknowledged{0};
    std::thread peer([&] {
        unsigned int n = 500;
        while (!stop) {
            answerPanel(plc, panelPort, acknowledged);
            Bytes alarm{2, 0};
            PlcPeer::put32(alarm, ++n);
            plc.send(PlcPeer::common(1004, 0, 1, alarm), panelPort);
        }
    });
    pid_t pid = startPanelUnprivileged();
    const std::string file = dir.dir() + "/database.db";
    // The table's line as it stands, then the class, the file and sqlite's reason.
    const std::string line = "Create Alarm Table Failed\nCkuvAlarmData: " + file + ": ";
    const bool said = kuvtest::waitFor([&] { return readFile("out.txt").find(line) != std::string::npos; }, 60);
    const bool shown = kuvtest::waitFor([&] { return redNoteShown(shot); }, 30);
    // Many more alarms lost after that.
    const unsigned int first = acknowledged.load();
    kuvtest::waitFor([&] { return acknowledged.load() > first + 50; }, 20);
    ::kill(pid, SIGINT);
    const int status = kuvtest::waitProgram(pid);
    stop = true;
    peer.join();
    ::chmod(dir.dir().c_str(), 0700);
    const std::string out = readFile("out.txt");
    EXPECT_TRUE(said) << out;
    EXPECT_TRUE(shown) << out;
    EXPECT_GT(acknowledged.load(), first + 50) << out;
    EXPECT_EQ(status, 0) << out;
    // The reason follows the file on the line after the table's own.
    const size_t at = out.find(line);
    ASSERT_NE(at, std::string::npos);
    EXPECT_GT(out.find('\n', at + line.size()), at + line.size() + 3) << out;
    EXPECT_NE(::access("database.db", F_OK), 0);
    if (kuvtest::exists(shot))
        CkuvImage(shot).toPng(kuvtest::testProgramDir() + "/png/moldhmi_program_readonly.png");
    ::unsetenv("KUV_SCREENSHOT");
    ::unsetenv("KUV_FIFO_KEY");
    kuvtest::removeFifo(key);
    EXPECT_TRUE(dir.leave());
}

namespace {

// The colour of the test's own pictures.
const kuint32 Marked = 0x11aa55;

// (x, y) of the last screenshot is near Marked.
bool marked(const CkuvImage &img, int x, int y)
{
    const kuint32 p = rgbAt(img, x, y);
    auto near = [](int a, int b) { return a - b <= 2 && b - a <= 2; };
    return near(p >> 16 & 0xff, Marked >> 16) && near(p >> 8 & 0xff, Marked >> 8 & 0xff) &&
           near(p & 0xff, Marked & 0xff);
}

// The screen rectangles (x, y, w, h) a label of those pictures covers.
struct Shown {
    const char *file;
    int x, y, w, h;
};

} // namespace

// The pictures are read under their own names and stretched over their
// labels: a picture folder of those names only, each picture 12 x 12, fills
// the overview's ten step pictures and its backgrounds, the logo and the
// pad's keys edge to edge.
TEST(Program, PicturesAreReadByNameAndScaledToTheirLabels)
{
    using namespace kuvpanel;
    kuvtest::ScratchDir dir;
    ASSERT_TRUE(dir.enter("moldhmipictures"));
    copyRunFiles();
    // The build's pictures under the names the program reads, small
    // stand-ins for the ones under test.
    ASSERT_EQ(::mkdir("res", 0755), 0);
    ASSERT_EQ(::mkdir("res/pad", 0755), 0);
    const std::string built = kuvtest::testProgramDir() + "/../run/res/";
    for (const char *f : {"StatusBarBG", "SemiAuto", "hand", "moldopen", "taskcomm-off", "taskcomm-on", "taskhyb-off",
                          "taskilom-off", "ammeteroff", "motoroff", "heateroff", "usb", "ScreenShot", "priv",
                          "numPad", "clmp_pos", "eject_pos", "nozzle_pos"}) {
        std::ofstream(std::string("res/") + f + ".png", std::ios::binary) << readFile(built + f + ".png");
    }
    CkuvImage small(12, 12, KUV::FormatArgb32);
    small.fill(CkuvRgba(Marked >> 16, Marked >> 8 & 0xff, Marked & 0xff));
    for (const char *f : {"moldclose", "nozzleadv", "inject", "hold", "cool", "charge", "nozzleret", "moldopen",
                          "eject", "LOGO", "LayoutBg", "machine", "Temper", "inject_pos"})
        ASSERT_GE(small.toPng(std::string("res/") + f + ".png"), 0);
    for (const char *f : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "minus", "dot", "Backspace", "clear",
                          "close", "Enter"})
        for (const char *state : {"", "_down"})
            ASSERT_GE(small.toPng(std::string("res/pad/") + f + state + ".png"), 0);

    pid_t pid = startPanel();
    PanelStopper stopper{pid};
    // The overview (50 pixels below the bar's top) and the logo.
    const int page = 54;
    std::vector<Shown> shown = {{"LOGO", 380, 0, 131, 42},          {"LayoutBg", 100, page, 600, 180},
                                {"machine", 160, page + 254, 460, 161}, {"Temper", 150, page + 220, 480, 32},
                                {"inject_pos", 230, page + 90, 42, 32}};
    const char *left[] = {"moldclose", "nozzleadv", "inject", "hold", "cool"};
    const char *right[] = {"charge", "inject", "nozzleret", "moldopen", "eject"};
    for (int i = 0; i < 5; ++i) {
        shown.push_back({left[i], 10, page + 260 + 40 * i, 40, 41});
        shown.push_back({right[i], 730, page + 260 + 40 * i, 40, 41});
    }
    // Inside each label by 3 pixels at its four corners and in its middle.
    auto covered = [](const CkuvImage &img, const Shown &s) {
        return marked(img, s.x + 3, s.y + 3) && marked(img, s.x + s.w - 4, s.y + 3) &&
               marked(img, s.x + 3, s.y + s.h - 4) && marked(img, s.x + s.w - 4, s.y + s.h - 4) &&
               marked(img, s.x + s.w / 2, s.y + s.h / 2);
    };
    auto allCovered = [&](const std::vector<Shown> &list) {
        if (!kuvtest::hasContent("screen.png"))
            return false;
        const CkuvImage img(std::string("screen.png"));
        if (img.isNull())
            return false;
        for (const Shown &s : list)
            if (!covered(img, s))
                return false;
        return true;
    };
    EXPECT_TRUE(kuvtest::waitFor([&] { return allCovered(shown); }, 20)) << readFile("out.txt");

    // The pad's keys, with the pad open where its button was.
    FifoInput input(programFifoKey());
    ASSERT_TRUE(input.isOpen());
    bool opened = false;
    for (int i = 0; i < 10 && !opened; ++i)
        opened = input.tap(PadButton.x, PadButton.y) &&
                 kuvtest::waitFor([] { return screenShows(PadOrigin.x + 10, PadOrigin.y + 10, PadColour); }, 3);
    ASSERT_TRUE(opened) << readFile("out.txt");
    const std::vector<Shown> keys = {{"9", 20, 210, 80, 60},    {"0", 100, 390, 80, 60},
                                     {"Enter", 260, 330, 80, 120}, {"close", 290, 10, 61, 41},
                                     {"minus", 20, 390, 80, 60}, {"Backspace", 260, 210, 80, 60}};
    std::vector<Shown> onScreen;
    for (Shown k : keys) {
        k.x += PadOrigin.x;
        k.y += PadOrigin.y;
        onScreen.push_back(k);
    }
    EXPECT_TRUE(kuvtest::waitFor([&] { return allCovered(onScreen); }, 20)) << readFile("out.txt");

    const PanelRun r = stopPanel(pid);
    pid = -1;
    EXPECT_EQ(r.status, 0) << r.out;
    ASSERT_FALSE(r.screen.isNull());
    r.screen.toPng(kuvtest::testProgramDir() + "/png/moldhmi_program_pictures.png");
    // The open pad hides the left column.
    for (const Shown &s : shown) {
        if (s.x > 400) {
            EXPECT_TRUE(covered(r.screen, s)) << s.file;
        }
    }
    for (const Shown &s : onScreen) {
        EXPECT_TRUE(covered(r.screen, s)) << "pad/" << s.file;
    }
    EXPECT_TRUE(dir.leave());
}
