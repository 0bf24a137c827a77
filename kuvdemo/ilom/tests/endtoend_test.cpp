// The link against a scripted factory host on loopback.

#include "support/ilomlinkfixture.h"

#include "database/kuvsqlitedb.h"
#include "datastorage/kuvdbstoragefactory.h"
#include "kernel/kuvconnection.h"
#include "kernel/kuvtimer.h"
#include "kernel/tests/kuvlooptest.h"
#include "kernel/time/kuvtime_p.h"
#include "kuvdemo/ilom/kuvmanufactureplan.h"
#include "network/kuvudp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>

using namespace Zarvik;
using namespace kuvilomtest;

namespace {

int fakeClock(const struct timespec *)
{
    return 0;
}

// A UDP endpoint on a loopback address.
class Endpoint {
public:
    explicit Endpoint(const char *address = "127.0.0.1")
    {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &a.sin_addr);
        ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t n = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
        port = ntohs(a.sin_port);
    }
    ~Endpoint() { ::close(fd); }
    void sendTo(unsigned short to, const CkuvByteArray &bytes)
    {
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_port = htons(to);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(fd, bytes.constData(), std::size_t(bytes.size()), 0, reinterpret_cast<sockaddr *>(&a), sizeof a);
    }
    // The next datagram; empty when none came within waitMs (by default the
    // time a loaded emulator may stall for).
    CkuvByteArray receive(int waitMs = 30000)
    {
        pollfd p = {fd, POLLIN, 0};
        if (::poll(&p, 1, waitMs) != 1)
            return CkuvByteArray();
        char buf[9000];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        return n > 0 ? CkuvByteArray(buf, int(n)) : CkuvByteArray();
    }
    int fd;
    unsigned short port = 0;
};

unsigned short freePort()
{
    Endpoint e;
    return e.port;
}

class EndToEndTest : public LinkTest {
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        iface.reset(new InterfaceGuard);
        previousClock = kuvSetClockSetter(fakeClock);
        // Periods far beyond any stall of a loaded emulator: the host here
        // beats only when the script says so.
        ILOM_HEARTBEAT_TIME = 30000;
        panelPort = freePort();
        writeConfig(0x20, host.port, panelPort, "127.0.0.1", 1);
        tagStorageData writable = record(500, 4, CkuvVariant(1LL));
        writable.Max = CkuvVariant(100LL);
        fillStorage({writable, record(501, 4, CkuvVariant(2LL), 0), record(502, 8, CkuvVariant(0.5))});
        makeTask(20);
        task->start();
    }
    void TearDown() override
    {
        task.reset();
        kuvSetClockSetter(previousClock);
        LinkTest::TearDown();
    }
    // Reads frames until one with protocol id arrives; its body, or a
    // failure when the host hears nothing more.
    bool expect(unsigned int id, Frame &out, int waitMs = 30000)
    {
        for (int i = 0; i < 500; ++i) {
            const CkuvByteArray bytes = host.receive(waitMs);
            if (bytes.isEmpty())
                return false;
            if (splitFrame(bytes, out) && out.id == id)
                return true;
        }
        return false;
    }
    void hostSends(unsigned int id, const CkuvByteArray &body, unsigned char option = 0)
    {
        host.sendTo(panelPort, hostFrame(id, body, option));
    }
    // Sends the frame every half second until done() holds, as a host
    // repeats what the panel may miss: the panel binds its socket afresh
    // when it starts watching the heartbeat, and a datagram that comes
    // meanwhile is lost.
    template <class F>
    bool hostRepeats(unsigned int id, const CkuvByteArray &body, unsigned char option, F done)
    {
        for (int i = 0; i < 60; ++i) {
            hostSends(id, body, option);
            if (done())
                return true;
        }
        return false;
    }

    Endpoint host;
    unsigned short panelPort = 0;
    KuvClockSetter previousClock = nullptr;
};

TEST_F(EndToEndTest, OnlineExchangeUpdateAndData)
{
    Frame f;
    // The panel asks for the dynamic version until the host answers.
    ASSERT_TRUE(expect(0x01000004, f));
    EXPECT_EQ(f.body, le<unsigned int>(0x20));
    EXPECT_EQ(f.mac, std::string(kMac, 6));
    EXPECT_EQ(f.version, 3);
    hostSends(RecvDynVer, le<unsigned int>(0x22));
    ASSERT_TRUE(kuvtest::waitUntil([this]() { return task->lineStatus() & CkuvTaskiLom::DynamicUpdate; }));

    // The host replaces the family: stored and written back to the INI files.
    CkuvByteArray update = le<unsigned int>(5);
    update.append(le<unsigned short>(1));
    update.append(le<unsigned int>(0x03000002));
    update.append(le<unsigned short>(1));
    update.append(le<unsigned short>(1)); // one member
    update.append(le<unsigned int>(0x03000002));
    update.append(le<unsigned short>(1));
    update.append(le<unsigned short>(1));
    update.append(le<unsigned int>(500));
    update.append(le<unsigned short>(0)); // no start triggers
    update.append(le<unsigned short>(0)); // no end triggers
    update.append(le<unsigned int>(0x22));
    hostSends(RecvUpdate, update);
    ASSERT_TRUE(expect(0x01000001, f)); // on to the address exchange
    EXPECT_EQ(f.body, bytes({0, 1, 0, 0, 0x7F, 1}));
    EXPECT_TRUE(std::filesystem::exists(path("dyn/00000022.ini")));
    EXPECT_TRUE(std::filesystem::exists(path("dyn/50331650.ini")));
    EXPECT_NE(readFile("protocol.ini").find("Version=00000022"), std::string::npos);

    hostSends(RecvAddress, bytes({0, 0, 0, 0, 1, 0, 0, 0x7F}));
    ASSERT_TRUE(hostRepeats(RecvConfirm, bytes({0xE4, 0x07, 0x0A, 0x1A, 0x0A, 0x31, 0x98, 0x3A}), 0,
                            [this]() { return kuvtest::waitUntil([this]() { return task->lineStatus() == 0x40; }, 500); }));
    ASSERT_TRUE(hostRepeats(RecvHeartbeat, le<unsigned int>(15000), 0x40,
                            [this, &f]() { return expect(SendHeartbeat, f, 500); }));
    EXPECT_EQ(f.body, le<unsigned int>(15000));
    EXPECT_EQ(ILOM_HEARTBEAT_TIME.load(), 45000);

    // A datagram from another address is not taken (checked after the
    // exchanges below, which come after it on the same socket).
    {
        Endpoint stranger("127.0.0.2");
        stranger.sendTo(panelPort, hostFrame(RecvHeartbeat, le<unsigned int>(20000)));
    }

    // Dictionary, read and write, each answered by its echo.
    CkuvByteArray ranges = le<unsigned int>(500);
    ranges.append(le<unsigned int>(502));
    hostSends(RecvDictionary, ranges, 0x40);
    ASSERT_TRUE(expect(0x01000014, f));
    EXPECT_EQ(kuviLomGet<unsigned short>(f.body.constData(), 0), 2);

    CkuvByteArray read = le<unsigned short>(1);
    read.append(le<unsigned int>(500));
    hostSends(RecvRead, read, 0x40);
    ASSERT_TRUE(expect(0x01000012, f));
    EXPECT_EQ(f.body, bytes({0, 1, 0, 4, 0, 1, 0, 0, 0})); // after the dictionary: values only

    CkuvByteArray write = le<unsigned short>(3);
    for (unsigned int id : {500u, 501u, 500u}) {
        write.append(le<unsigned int>(id));
        write.append(le<unsigned short>(7));
        write.append(le<unsigned short>(0));
        const char *text = id == 501 ? "77" : write.size() > 20 ? "101" : "42";
        write.append(le<unsigned short>(static_cast<unsigned short>(std::strlen(text))));
        write.append(text);
    }
    hostSends(RecvWrite, write, 0x40);
    ASSERT_TRUE(expect(0x01000013, f));
    EXPECT_EQ(f.body, bytes({3, 0, 0, 1, 2}));
    CkuvAbstractDataStorage *storage = CkuvDBStorageFactory::instance()->get(2);
    EXPECT_EQ(storage->queryValue(500u).toLongLong(), 42);
    EXPECT_EQ(storage->queryValue(501u).toLongLong(), 2);

    // A hostile frame on the wire: answered, nothing else happens.
    CkuvByteArray bad = hostFrame(RecvHeartbeat, le<unsigned int>(1));
    bad.data()[bad.size() - 1] ^= 0x55;
    host.sendTo(panelPort, bad);
    ASSERT_TRUE(expect(0x01000000, f));
    EXPECT_EQ(kuviLomGet<unsigned int>(f.body.constData(), 0), 4u);
    EXPECT_EQ(ILOM_HEARTBEAT_TIME.load(), 45000);

    // The host falls silent: the link restarts and asks for the version again.
    ILOM_HEARTBEAT_TIME = 300;
    ASSERT_TRUE(kuvtest::waitUntil([this]() { return task->lineStatus() != 0x40; }));
    ASSERT_TRUE(expect(0x01000004, f));
    EXPECT_EQ(f.body, le<unsigned int>(0x22));
}

TEST_F(EndToEndTest, ProductionPlanKeptInSqlite)
{
    CkuvSqliteDB db;
    ASSERT_EQ(db.open(path("database.db")), 0);
    {
        CkuvManufacturePlan store(&db);
        tagPRODUCTPLAN p = {};
        kuvSetPlanText(p.PlanScheduleNumber, 18, "SAMPLE-1");
        kuvSetPlanText(p.MoldName, 18, "Cup");
        p.PlanProductCount = 500;
        ASSERT_TRUE(store.savePlan(p));
        store.setCurrentPlan("SAMPLE-1");
    }
    CkuvManufacturePlan again(&db);
    EXPECT_EQ(again.count(), 1);
    EXPECT_EQ(kuvPlanText(again.currentPlan()->MoldName, 18), "Cup");
    const unsigned int productCount = again.currentPlan()->PlanProductCount; // packed record
    EXPECT_EQ(productCount, 500u);
    db.close();
}

// The socket and the check timer reach the task under the slot names
// "CkuvTaskiLom::processReceive()" and "CkuvTaskiLom::checkOnLine": a slot
// connected again under such a name takes the place of the task's own.
TEST_F(EndToEndTest, SocketAndTimerConnectUnderTheirSlotNames)
{
    CkuvTaskiLom *t = task.get();
    CkuvTaskiLomPrivate *p = d();
    ASSERT_TRUE(kuvtest::waitUntil([t]() { return t->lineStatus() == 0x74; }));
    // What the stand-ins see; shared with them, as they may run on after a
    // failed assertion ends this test. A stand-in stores what it saw before
    // it counts it, so that what the count says is there.
    struct Seen {
        std::atomic<int> reads{0}, ticks{0}, noted{0};
        std::atomic<unsigned int> code{99};
        std::atomic<unsigned int> status[2] = {{0}, {0}};
    };
    const std::shared_ptr<Seen> seen = std::make_shared<Seen>();

    // Each datagram is seen by the stand-in; the task's own reader, had it
    // stayed connected, would have read the first by the second emission.
    CkuvConnection::connection(p->socket, "readyRead()", t, std::function<void()>([seen, p]() {
                                   if (seen->reads == 1)
                                       seen->code = p->protocolErrorCode.load();
                                   ++seen->reads;
                               }),
                               kuvConnectionId(t, "CkuvTaskiLom::processReceive()"));
    const CkuvByteArray badCrc(20, '\0');
    host.sendTo(panelPort, badCrc);
    ASSERT_TRUE(kuvtest::waitUntil([&]() { return seen->reads >= 1; }));
    host.sendTo(panelPort, badCrc);
    ASSERT_TRUE(kuvtest::waitUntil([&]() { return seen->reads >= 2; }));
    EXPECT_EQ(seen->code.load(), 0u);

    // The stand-in for the check restarts the link at its first tick and
    // notes the line status at the two after it: the task's own check, had
    // it stayed connected, would have taken the link and the bind bits off
    // again by then.
    CkuvConnection::connection(p->checkTimer, "timeOut()", t, std::function<void()>([seen, t]() {
                                   if (seen->ticks++ == 0) {
                                       t->restartiLom();
                                       return;
                                   }
                                   const int n = seen->noted.load();
                                   if (n < 2) {
                                       seen->status[n] = t->lineStatus();
                                       seen->noted = n + 1;
                                   }
                               }),
                               kuvConnectionId(t, "CkuvTaskiLom::checkOnLine"));
    ASSERT_TRUE(kuvtest::waitUntil([&]() { return seen->noted >= 2; }));
    EXPECT_EQ(seen->status[0].load(), 0x77u);
    EXPECT_EQ(seen->status[1].load(), 0x77u);
}

} // namespace
