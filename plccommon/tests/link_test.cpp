#include "plccommon/kuvplccommon.h"
#include "plccommon/kuvparseplccommon.h"
#include "support/kuvplcpeer.h"

#include "controldata/kuvabstractcontroldata.h"
#include "controldata/kuvcontroldatafactory.h"
#include "datastorage/kuvabstractdatastorage.h"
#include "datastorage/kuvdbstoragefactory.h"
#include "kernel/kuvapplicationplus.h"
#include "kernel/messaging/kuvdatasensor.h"
#include "kernel/kuveventloop.h"
#include "kernel/kuvpointer.h"
#include "kernel/tests/kuvlooptest.h"
#include "kernel/tests/kuvtestsupport.h"

#include "network/kuvaddress.h"
#include "network/kuvudp.h"
#include "network/tests/kuvtestsockets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

using namespace Zarvik;
using kuvplctest::Bytes;
using kuvplctest::PlcPeer;

namespace {

unsigned short freePort()
{
    const int fd = kuvtest::openSocket(AF_INET, SOCK_DGRAM);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(kuvtest::sock(fd), reinterpret_cast<sockaddr *>(&a), sizeof a);
    const unsigned short port = kuvtest::boundPort(fd);
    kuvtest::closeSocket(fd);
    return port;
}

class Watcher : public CkuvObject {
public:
    void dataSensorEvent(CkuvDataSensorEvent *e) override { seen.push_back(e->uid()); }
    std::vector<int> seen;
};

class LinkTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.enter("kuvplclink"));
        m_dir = m_scratch.dir();
        // One application for the whole program: the process-wide storage's
        // mirror worker keeps using it after a test ends.
        static CkuvApplicationPlus *app = new CkuvApplicationPlus;
        (void)app;
        CkuvAbstractDataStorage *s = CkuvDBStorageFactory::instance()->get(2);
        for (unsigned int id : {101u, 102u, 103u})
            if (s->queryData(id).ID == 0) {
                tagStorageData item;
                item.ID = id;
                item.NameID = "plc" + std::to_string(id);
                item.CommSource = 1;
                item.ValueT = 4;
                item.Value = CkuvVariant(static_cast<long long>(id));
                item.DefValue = CkuvVariant(0LL);
                s->insertData(item);
            }
        m_panelPort = freePort();
        beforeLink();
        const std::string path = writeDescription("plccommon.json", entries());
        m_link.reset(new CkuvPlcCommon);
        m_link->setCommonFile(path);
        if (listens()) {
            ASSERT_TRUE(kuvtest::pumpUntil([&] { return m_link->isListening(); }));
        }
        if (startsSendLoop())
            m_link->start();
    }

    virtual bool startsSendLoop() const { return true; }
    virtual bool listens() const { return true; }
    virtual void beforeLink() {}
    virtual std::string entries() const
    {
        return ", {\"Type\": {\"ID\": 7, \"CycleTime\": 900}}"
               ", {\"Type\": {\"ID\": 1, \"CycleTime\": 100, \"DataIDList\": [101, 102]}}"
               ", {\"Type\": {\"ID\": 17, \"GroupID\": 5, \"DataIDList\": [101]}}"
               ", {\"Type\": {\"ID\": 9, \"MoldList\": [{\"Type\": 1, \"DataIDList\": [101, 102, 103]}]}}";
    }

    std::string writeDescription(const std::string &name, const std::string &extraEntries)
    {
        const std::string path = m_dir + "/" + name;
        std::ofstream(path) << kuvplctest::description(m_peer.port(), m_panelPort, extraEntries);
        return path;
    }

    void TearDown() override
    {
        m_link.reset();
        CkuvControlDataFactory::ruinInstance();
        EXPECT_TRUE(m_scratch.leave());
    }

    void reply(const Bytes &frame) { m_peer.send(frame, m_panelPort); }

    // Runs the start-up handshake up to line status 3.
    void handshake()
    {
        Bytes ls = m_peer.receiveType(7);
        ASSERT_EQ(ls.size(), 20u);
        EXPECT_EQ(PlcPeer::get16(ls, 8), 2); // protocol version
        EXPECT_EQ(PlcPeer::get32(ls, 12), 900u);
        reply(PlcPeer::lineStatus(2));
        Bytes mold = m_peer.receiveType(9);
        ASSERT_EQ(mold.size(), 14u + 30u);
        EXPECT_EQ(PlcPeer::get16(mold, 10), 3);
        EXPECT_EQ(PlcPeer::get32(mold, 12), 101u);
        EXPECT_EQ(mold[17], 1); // valid flag
        reply(PlcPeer::moldSetTaken(3));
        Bytes status = m_peer.receiveType(8);
        ASSERT_EQ(status.size(), 18u);
        EXPECT_EQ(PlcPeer::get32(status, 12), 3u);
        reply(PlcPeer::moldSetStatus(3));
        ASSERT_TRUE(kuvtest::pumpUntil([&] { return m_link->lineStatus() == 3; }));
        Bytes actual = m_peer.receiveType(1);
        ASSERT_EQ(actual.size(), 22u);
        EXPECT_EQ(PlcPeer::get16(actual, 8), 100);
        Bytes trig = m_peer.receiveType(17);
        ASSERT_FALSE(trig.empty());
        EXPECT_EQ(PlcPeer::get16(trig, 8), 5);
    }

    kuvtest::ScratchDir m_scratch;
    std::string m_dir;
    PlcPeer m_peer;
    unsigned short m_panelPort = 0;
    std::unique_ptr<CkuvPlcCommon> m_link;
};

} // namespace

TEST_F(LinkTest, HandshakeActualValuesAndWrites)
{
    handshake();
    Watcher watcher;
    CkuvApplicationPlus::dataSensor()->bind(101, &watcher);

    Bytes body = PlcPeer::valueRecord(101, 4, 1, 4242);
    Bytes second = PlcPeer::valueRecord(102, 4, 0, 1);
    body.insert(body.end(), second.begin(), second.end());
    reply(PlcPeer::common(1001, 0, 2, body));
    CkuvAbstractDataStorage *s = CkuvDBStorageFactory::instance()->get(2);
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return s->queryValue(101u).toInt() == 4242; }));
    EXPECT_EQ(s->queryValue(102u).toInt(), 102); // record marked invalid
    EXPECT_TRUE(kuvtest::pumpUntil([&] { return !watcher.seen.empty(); }));

    EXPECT_EQ(m_link->downloadParam(103u, CkuvVariant(-7)), 0);
    Bytes write = m_peer.receiveType(3);
    ASSERT_EQ(write.size(), 24u);
    EXPECT_EQ(PlcPeer::get32(write, 12), 103u);
    EXPECT_EQ(int(PlcPeer::get32(write, 18)), -7);
}

class LinkBeforeSendLoopTest : public LinkTest {
protected:
    bool startsSendLoop() const override { return false; }
};

// The socket listens as soon as the description is read; a reply that lands
// before the send loop runs is taken like any other, and the loop starts cleanly.
TEST_F(LinkBeforeSendLoopTest, ReplyBeforeTheSendLoopStarts)
{
    CkuvAbstractDataStorage *s = CkuvDBStorageFactory::instance()->get(2);
    reply(PlcPeer::common(1001, 0, 1, PlcPeer::valueRecord(102, 4, 1, 9090)));
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return s->queryValue(102u).toInt() == 9090; }));
    m_link->start();
    handshake();
}

// The link's posted events belong to the worker while it runs; each new
// description moves it there again, and each replaces the send cycle whole:
// without a line-status entry the cycle is the entry's default, not the
// earlier file's.
TEST_F(LinkBeforeSendLoopTest, NewDescriptionMovesTheLinkAndReplacesTheCycle)
{
    CkuvThread *here = CkuvThread::currentThread();
    EXPECT_NE(m_link->thread(), here);
    EXPECT_NE(m_link->thread(), nullptr);
    const std::string quick = writeDescription("quick.json", ", {\"Type\": {\"ID\": 7, \"CycleTime\": 60}}");
    const std::string bare = writeDescription("bare.json", "");
    for (const std::string &file : {quick, bare}) {
        m_link->setCommonFile(file);
        ASSERT_TRUE(kuvtest::pumpUntil([&] { return m_link->isListening(); }));
        EXPECT_NE(m_link->thread(), here) << file;
    }
    m_link->start();
    // A frame through the send loop: its cycle, which begins offline, has begun.
    EXPECT_EQ(m_link->downloadAction(1u), 0);
    ASSERT_FALSE(m_peer.receiveType(6).empty());
    reply(PlcPeer::lineStatus(3));
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return m_link->lineStatus() == 3; }));
    // Ten of the earlier file's cycles are far inside the default 10 s one.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    while (std::chrono::steady_clock::now() < until && m_link->lineStatus() == 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(m_link->lineStatus(), 3);
}

// A link deleted later goes on the thread that set it up, not on its worker,
// whose end the deletion waits for.
TEST_F(LinkTest, DeletedLaterWhileItsWorkerRuns)
{
    CkuvPlcCommon *link = m_link.release();
    CkuvPointer<CkuvObject> guard(link);
    EXPECT_NE(link->thread(), CkuvThread::currentThread());
    link->deleteLater();
    ASSERT_TRUE(kuvtest::pumpUntil([&] {
        CkuvApplicationPlus::sendPostedEvents(nullptr, CkuvEvent::DeferredDelete);
        return guard.isNull();
    }));
}

// Only an object's own thread may move it, and an object with a parent
// follows its parent: a link set up in either case keeps its thread and
// still talks.
class SetterThread : public CkuvThread {
public:
    SetterThread(CkuvPlcCommon *link, const std::string &path) : m_link(link), m_path(path) {}

protected:
    void run() override { m_link->setCommonFile(m_path); }

private:
    CkuvPlcCommon *m_link;
    std::string m_path;
};

TEST_F(LinkTest, LinkThatCannotMoveKeepsItsThread)
{
    for (const bool fromOtherThread : {false, true}) {
        CkuvObject owner;
        CkuvPlcCommon *link = new CkuvPlcCommon(fromOtherThread ? nullptr : &owner);
        std::unique_ptr<CkuvPlcCommon> own(fromOtherThread ? link : nullptr);
        const std::string path = m_dir + "/owned.json";
        std::ofstream(path) << kuvplctest::description(m_peer.port(), freePort(), "");
        if (fromOtherThread) {
            SetterThread setter(link, path);
            setter.start();
            ASSERT_TRUE(setter.wait());
        } else {
            link->setCommonFile(path);
        }
        ASSERT_TRUE(kuvtest::pumpUntil([&] { return link->isListening(); })) << fromOtherThread;
        EXPECT_EQ(link->thread(), owner.thread()) << fromOtherThread;
    }
}

// A source port held by another socket: the link cannot receive, but it
// still asks for the line status, and stays offline.
class LinkBindFailsTest : public LinkTest {
protected:
    bool listens() const override { return false; }
    // Made once the application is there: its notifier belongs to this thread.
    void beforeLink() override
    {
        m_blocker.reset(new CkuvUdp);
        ASSERT_TRUE(m_blocker->bind(CkuvAddress("127.0.0.1"), m_panelPort, false));
    }
    std::unique_ptr<CkuvUdp> m_blocker;
};

TEST_F(LinkBindFailsTest, SendsWithoutReceiving)
{
    Bytes ls = m_peer.receiveType(7);
    EXPECT_EQ(ls.size(), 20u);
    EXPECT_FALSE(m_link->isListening());
    EXPECT_EQ(m_link->lineStatus(), 0);
}

// A mould block without ids: nothing to download, and a stray mould-set
// reply is no completed download either.
class LinkEmptyMouldBlockTest : public LinkTest {
protected:
    std::string entries() const override
    {
        return ", {\"Type\": {\"ID\": 7, \"CycleTime\": 900}}"
               ", {\"Type\": {\"ID\": 9, \"MoldList\": [{\"Type\": 1, \"DataIDList\": []}]}}";
    }
};

TEST_F(LinkEmptyMouldBlockTest, StrayMouldSetReplySendsNothing)
{
    ASSERT_FALSE(m_peer.receiveType(7).empty());
    reply(PlcPeer::lineStatus(1));
    reply(PlcPeer::moldSetTaken(50));
    // A trigger confirm after them: its acknowledgement closes what they caused.
    Bytes confirm;
    for (int i = 0; i < 4; ++i)
        PlcPeer::put16(confirm, i == 0 ? 7 : 0);
    reply(PlcPeer::trigger(1018, confirm));
    std::vector<int> types;
    // Line-status requests come between; the bound only ends a failing run.
    for (Bytes f = m_peer.receive(); !f.empty() && types.size() < 200; f = m_peer.receive()) {
        types.push_back(PlcPeer::get16(f, 4));
        if (types.back() == 2018)
            break;
    }
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.back(), 2018);
    EXPECT_EQ(std::count(types.begin(), types.end(), 8), 0);
    EXPECT_EQ(std::count(types.begin(), types.end(), 9), 0);
    // The form without a block is the comm source's own.
    EXPECT_EQ(m_link->downloadMoldSet(), -1);
}

TEST_F(LinkTest, AlarmsCurvesAndTriggerReplies)
{
    handshake();
    // A trigger reply with an error status is no confirmation: the trigger is sent again.
    Bytes err;
    PlcPeer::put16(err, 5);
    PlcPeer::put16(err, 0xFFDE);
    PlcPeer::put16(err, 0);
    reply(PlcPeer::trigger(1017, err));
    EXPECT_FALSE(m_peer.receiveType(17).empty());

    Bytes alarm;
    alarm.push_back(2);
    alarm.push_back(0);
    PlcPeer::put32(alarm, 0x21);
    reply(PlcPeer::common(1004, 0, 1, alarm));
    Bytes ack = m_peer.receiveType(2004);
    ASSERT_EQ(ack.size(), 20u);
    EXPECT_EQ(ack[12], 2);
    EXPECT_EQ(PlcPeer::get32(ack, 14), 0x21u);
    CkuvAbstractControlData *alarms = CkuvControlDataFactory::instance()->get(CkuvControlDataFactory::Alarm);
    EXPECT_TRUE(kuvtest::pumpUntil([&] { return alarms->errorLogCount() >= 1; }));

    // Curve samples of type 5 arrive in a trigger-confirm reply and are acknowledged.
    Bytes curve;
    PlcPeer::put16(curve, 105);
    PlcPeer::put16(curve, 3);
    PlcPeer::put16(curve, 0);
    PlcPeer::put16(curve, 4);
    for (float f : {1.0f, 2.0f, 3.0f, 4.0f}) {
        unsigned int bits;
        std::memcpy(&bits, &f, 4);
        PlcPeer::put32(curve, bits);
    }
    reply(PlcPeer::trigger(1018, curve));
    Bytes confirm = m_peer.receiveType(2018);
    ASSERT_EQ(confirm.size(), 12u);
    EXPECT_EQ(PlcPeer::get16(confirm, 8), 105);
    CkuvAbstractControlData *curves = CkuvControlDataFactory::instance()->get(CkuvControlDataFactory::Curve);
    EXPECT_TRUE(kuvtest::pumpUntil([&] { return curves->curveLogsCount(5) >= 1; }));

    // A confirm whose item count exceeds the datagram is not acknowledged.
    Bytes bad = curve;
    bad[6] = 200;
    reply(PlcPeer::trigger(1018, bad));
    EXPECT_TRUE(m_peer.receiveType(2018, 500).empty());
}

TEST_F(LinkTest, ForeignSendersAreDroppedAndCounted)
{
    ASSERT_FALSE(m_peer.receiveType(7).empty());
    PlcPeer stranger;
    stranger.send(PlcPeer::lineStatus(3), m_panelPort);
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return m_link->foreignDatagrams() == 1; }));
    EXPECT_EQ(m_link->lineStatus(), 0);
}

TEST_F(LinkTest, OversizedRequestsAreSplit)
{
    std::vector<unsigned int> ids(400);
    for (unsigned int i = 0; i < 400; ++i)
        ids[i] = 1000 + i;
    handshake();
    EXPECT_EQ(m_link->uploadParam(ids), 0);
    Bytes first = m_peer.receiveType(2);
    Bytes second = m_peer.receiveType(2);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(PlcPeer::get16(first, 10) + PlcPeer::get16(second, 10), 400);
    EXPECT_LE(first.size(), 1460u);
}

TEST_F(LinkTest, WritesAndMouldSetGoOutInPacks)
{
    CkuvAbstractDataStorage *s = CkuvDBStorageFactory::instance()->get(2);
    CkuvParseArray ids;
    std::vector<unsigned int> list;
    std::map<unsigned int, CkuvVariant> values;
    for (unsigned int id = 3001; id <= 3120; ++id) {
        if (s->queryData(id).ID == 0) {
            tagStorageData item;
            item.ID = id;
            item.NameID = "pack" + std::to_string(id);
            item.ValueT = 4;
            item.Value = CkuvVariant(static_cast<long long>(id));
            s->insertData(item);
        }
        list.push_back(id);
        if (id < 3061)
            values[id] = CkuvVariant(int(id) + 1);
    }
    handshake();

    // 60 values: every one is sent, 50 and then 10.
    EXPECT_EQ(m_link->downloadParam(values), 0);
    Bytes first = m_peer.receiveType(3), second = m_peer.receiveType(3);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(PlcPeer::get16(first, 10), 50);
    EXPECT_EQ(PlcPeer::get16(second, 10), 10);
    EXPECT_EQ(m_link->downloadParam(std::map<unsigned int, CkuvVariant>{{99999u, CkuvVariant(1)}}), -1);

    // A block of 120 ids goes as 50, 50 and 20; a short count resends the pack.
    ids.setArray(list);
    ids.setValid();
    CkuvParseMoldBlock block;
    block.setType(1);
    block.setDataIDSet(ids);
    block.setValid();
    EXPECT_EQ(m_link->downloadMoldSet(block), 0);
    Bytes pack = m_peer.receiveType(9);
    ASSERT_EQ(PlcPeer::get16(pack, 10), 50);
    reply(PlcPeer::moldSetTaken(49));
    pack = m_peer.receiveType(9);
    ASSERT_EQ(PlcPeer::get16(pack, 10), 50);
    EXPECT_EQ(PlcPeer::get32(pack, 12), 3001u);
    reply(PlcPeer::moldSetTaken(50));
    pack = m_peer.receiveType(9);
    EXPECT_EQ(PlcPeer::get32(pack, 12), 3051u);
    reply(PlcPeer::moldSetTaken(50));
    pack = m_peer.receiveType(9);
    ASSERT_EQ(PlcPeer::get16(pack, 10), 20);
    reply(PlcPeer::moldSetTaken(20));
    Bytes status = m_peer.receiveType(8);
    ASSERT_EQ(status.size(), 18u);
    EXPECT_EQ(PlcPeer::get32(status, 12), 120u);
}

// A description the link cannot use: one line naming the file and the
// reason, and the link stays offline with the reason at hand.
TEST(LinkDescription, UnusableDescriptionIsReportedWithItsFile)
{
    kuvtest::ScratchDir dir;
    ASSERT_TRUE(dir.enter("plcdescription"));
    std::ofstream("truncated.json") << "[{\"Protocol\": {\"Version\": 2, \"Host\": {\"IP\": \"127.0.0.1\", \"Port\": 7001}";
    std::ofstream("port.json") << "[{\"Protocol\": {\"Host\": {\"IP\": \"127.0.0.1\", \"Port\": 99999},"
                                  " \"Src\": {\"IP\": \"127.0.0.1\", \"Port\": 7002}}}]";
    std::ofstream("nosrc.json") << "[{\"Protocol\": {\"Host\": {\"IP\": \"127.0.0.1\", \"Port\": 7001}}}]";
    struct Case {
        const char *file;
        const char *reason;
    } cases[] = {
        {"missing.json", "cannot open: No such file or directory"},
        {"truncated.json", "offset 70: Missing a comma or '}' after an object member."},
        {"port.json", "\"Host\" port 99999 is outside 1-65535, so no valid \"Host\" address (IP and port)"},
        {"nosrc.json", "no valid \"Src\" address (IP and port)"},
    };
    for (const Case &c : cases) {
        CkuvPlcCommon link;
        kuvtest::StdoutCapture out;
        link.setCommonFile(c.file);
        const std::string text = out.text();
        const std::string line = std::string("CkuvPlcCommon::run Address Error NULL: ") + c.file + ": " + c.reason +
                                 "; the link stays offline\n";
        EXPECT_NE(text.find(line), std::string::npos) << text;
        // Said once: no other line names the file or the parser's fault.
        EXPECT_EQ(text.find(c.file), text.rfind(c.file)) << text;
        EXPECT_EQ(text.find("parseText"), std::string::npos) << text;
        EXPECT_EQ(link.descriptionFailure(), std::string(c.file) + ": " + c.reason);
        EXPECT_FALSE(link.isListening());
        EXPECT_EQ(link.lineStatus(), 0);
    }
    EXPECT_TRUE(dir.leave());
}
