/*
 * Drives the link task without a network: datagrams are handed to it directly, and the frames it
 * queues in answer are drained and taken apart. Other tests call single parse and compose handlers
 * through the private object and look at the bytes taken, the status bits and the heartbeat time.
 * That time is a global that many tests use as a probe, since a heartbeat period read from a body
 * shows up there multiplied by three. Settings files, the network interface and the clock are
 * replaced by fakes, so start-up and address changes can be observed. The last test lets the
 * periodic check run on its worker thread and therefore waits for results.
 */
#include "support/ilomlinkfixture.h"

#include "kernel/tests/kuvlooptest.h"
#include "kernel/time/kuvtime_p.h"

#include <cstring>
#include <ctime>

using namespace Zarvik;
using namespace kuvilomtest;

namespace {

// Reads the code that opens an error reply. A body under four bytes gives 0xFFFFFFFF, which
// matches no expected code, so a short reply fails the comparison and nothing is read past its
// end.
unsigned int errorCode(const Frame &f)
{
    return f.body.size() >= 4 ? kuviLomGet<unsigned int>(f.body.constData(), 0) : 0xFFFFFFFFu;
}

TEST_F(LinkTest, HostileDatagramsGetOneErrorReplyEach)
{
    EXPECT_EQ(task->lineStatus(), 0x77);
    EXPECT_EQ(task->controllerID(), CkuvByteArray(kMac, 6));
    const CkuvByteArray good = hostFrame(RecvHeartbeat, le<unsigned int>(1000));
    CkuvByteArray badCrc = good;
    // The last four bytes are the CRC, so flipping one bit there leaves header and body as they
    // were.
    badCrc.data()[badCrc.size() - 1] ^= 1;
    const char otherMac[6] = {1, 2, 3, 4, 5, 6};
    // Size is judged at both ends: 19 bytes is one less than an empty frame (16 + 4) and gets no
    // answer, while 8192 bytes is answered with code 1. An unknown protocol id is dropped silently
    // although its frame is well formed.
    struct Case {
        const char *what;
        CkuvByteArray datagram;
        unsigned int code; // 0: no reply
    } cases[] = {
        {"19 bytes", CkuvByteArray(19, '\0'), 0},
        {"8192 bytes", CkuvByteArray(8192, '\0'), 1},
        {"bad CRC", badCrc, 4},
        {"other version", hostFrame(RecvHeartbeat, le<unsigned int>(1000), 0, 4), 3},
        {"other panel", hostFrame(RecvHeartbeat, le<unsigned int>(1000), 0, 3, otherMac), 6},
        {"unknown protocol", hostFrame(0x0200FFFF, CkuvByteArray()), 0},
    };
    for (const Case &c : cases) {
        ILOM_HEARTBEAT_TIME = 3000;
        task->receiveData(c.datagram);
        // Draining in each round keeps a reply from being counted for the next case.
        const std::vector<Frame> frames = drain();
        EXPECT_EQ(ILOM_HEARTBEAT_TIME.load(), 3000) << c.what;
        if (!c.code) {
            EXPECT_TRUE(frames.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(frames.size(), 1u) << c.what;
        EXPECT_EQ(frames[0].id, 0x01000000u) << c.what;
        EXPECT_EQ(errorCode(frames[0]), c.code) << c.what;
    }
    // A frame whose length field disagrees is still taken.
    CkuvByteArray wrongLength = good;
    wrongLength.data()[0] = 99;
    kuviLomPut(wrongLength, 0u); // room for the CRC written below
    wrongLength.resize(good.size());
    // The altered byte is covered by the CRC, which is therefore computed again over all but the
    // last four bytes. Without this the frame would be turned down with code 4 before its length
    // mattered.
    const unsigned int crc = CkuviLomCrc().compute(wrongLength.constData(), wrongLength.size() - 4);
    std::memcpy(wrongLength.data() + wrongLength.size() - 4, &crc, 4);
    task->receiveData(wrongLength);
    EXPECT_EQ(ILOM_HEARTBEAT_TIME.load(), 3000);
}

TEST_F(LinkTest, ErrorRepliesAreRateLimitedAndTheQueueBounded)
{
    for (int i = 0; i < 50; ++i)
        task->receiveData(CkuvByteArray(9000, 'x'));
    // Fifty oversized datagrams in a row leave a single reply in the queue.
    EXPECT_EQ(task->queuedFrames(), 1);
    // Id 0 with a second argument of 0 empties the queue, so the count below starts from nothing.
    // The 200 sends that follow must stop at MaxQueue.
    task->send(0, 0);
    for (int i = 0; i < 200; ++i)
        task->send(SendEmpty, 1);
    EXPECT_EQ(task->queuedFrames(), int(CkuvTaskiLomPrivate::MaxQueue));
}

TEST_F(LinkTest, ProtocolErrorBodies)
{
    struct Case {
        unsigned int code;
        const char *text;
    } cases[] = {{0, nullptr}, {4, "CRC error"}, {6, "MacAddress error"}, {9, nullptr}};
    for (const Case &c : cases) {
        d()->protocolErrorCode = c.code;
        CkuvByteArray body;
        d()->composeProError(body);
        // The body is the code in four bytes, a two-byte text length and the text. The length
        // counts the terminating zero: "CRC error" has 9 characters, so the length is 10 and the
        // body 16 bytes. A code without a text still carries a length, which is 0.
        CkuvByteArray expected = le<unsigned int>(c.code);
        if (c.text) {
            expected.append(le<unsigned short>(static_cast<unsigned short>(std::strlen(c.text) + 1)));
            expected.append(c.text, int(std::strlen(c.text)) + 1);
        } else {
            expected.append(le<unsigned short>(0));
        }
        EXPECT_EQ(body, expected) << c.code;
    }
}

TEST_F(LinkTest, EchoOnlyForExactlyTheEchoFlag)
{
    // Option 0x41 contains the bit 0x40 but gets no echo: the option is compared as a whole, not
    // masked. The heartbeat itself is still taken.
    receive(RecvHeartbeat, le<unsigned int>(1000), 0x41);
    EXPECT_EQ(ILOM_HEARTBEAT_TIME.load(), 3000);
    EXPECT_TRUE(drain().empty());
    kuvtest::StdoutCapture out;
    receive(RecvHeartbeat, le<unsigned int>(2000), 0x40);
    // The log shows the id of the answer in hexadecimal without leading zeros, so 0x01000007
    // appears as 1000007.
    EXPECT_NE(out.text().find("echoID: 1000007\n"), std::string::npos);
    EXPECT_EQ(ILOM_HEARTBEAT_TIME.load(), 6000);
    const std::vector<Frame> frames = drain();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, unsigned(SendHeartbeat));
    EXPECT_EQ(frames[0].body, le<unsigned int>(2000));
}

TEST_F(LinkTest, ComposedFramesByteForByte)
{
    // The stamp comes from the shared packet counter, so it must start at 0 for the stamps 0 and 1
    // expected below.
    CkuviLomProtocol::packNumberReset();
    task->send(SendEmpty, 1);
    task->send(SendEncoder, 1);
    task->send(0x0100FFFF, 1); // not in the send list
    const std::vector<Frame> frames = drain();
    ASSERT_EQ(frames.size(), 2u);
    // An empty body leaves 16 bytes of header and 4 of footer.
    EXPECT_EQ(frames[0].length, 20);
    EXPECT_EQ(frames[0].version, 3);
    EXPECT_EQ(frames[0].stamp, 0);
    EXPECT_EQ(frames[0].option, 0);
    EXPECT_EQ(frames[0].id, unsigned(SendEmpty));
    EXPECT_EQ(frames[0].mac, std::string(kMac, 6));
    EXPECT_TRUE(frames[0].body.isEmpty());
    // 310003, then the empty 310019, then the request flag (0: DHCP is 1).
    EXPECT_EQ(frames[1].stamp, 1);
    EXPECT_EQ(frames[1].option, 0x40);
    EXPECT_EQ(frames[1].body, bytes({1, 0}));

    task->send(SendEmpty, 1);
    // With a second argument of 0, id 5 neither queues a frame nor disturbs the one waiting; id 0
    // is the value that clears the queue.
    task->send(5, 0);
    EXPECT_EQ(task->queuedFrames(), 1);
    task->send(0, 0);
    EXPECT_EQ(task->queuedFrames(), 0);
}

TEST_F(LinkTest, ValueTypeTables)
{
    // The two type mappings are not inverses of each other: iLom type 4 becomes store type 3, but
    // store type 3 becomes iLom type 6, and iLom type 6 becomes store type 0. A value's type must
    // not be expected to survive a trip both ways.
    typedef CkuvTaskiLomPrivate P;
    EXPECT_EQ(P::toiLomValueLength(3), 0);
    EXPECT_EQ(P::toiLomValueLength(517), 6);
    EXPECT_EQ(P::toiLomValueLength(7), 4);
    EXPECT_EQ(P::iLomToStoreValueType(6), 0);
    EXPECT_EQ(P::iLomToStoreValueType(4), 3);
    EXPECT_EQ(P::storeToiLomValueType(255), 1);
    EXPECT_EQ(P::storeToiLomValueType(3), 6);
    EXPECT_EQ(P::storeToiLomValueType(15), 0);
    EXPECT_EQ(P::toDBTypeIndex(15), 0);
    EXPECT_EQ(P::toDBTypeIndex(8), 2);
    EXPECT_EQ(P::toDBTypeIndex(13), 3);
    EXPECT_EQ(P::toDBTypeIndex(10), 4);
}

// Every item and window message has its own handler, found by a linear
// search of a table that ends in a sentinel row.
TEST(iLomTables, HandlersByItemAndMessage)
{
    typedef CkuvTaskiLomPrivate P;
    // Counts the rows ahead of the sentinel id 0xFFFFFFFF. A handler added to or removed from
    // either table changes these totals.
    int composeRows = 0, parseRows = 0;
    while (P::_compseiLomData[composeRows].id != 0xFFFFFFFFu)
        ++composeRows;
    while (P::_parseiLomData[parseRows].id != 0xFFFFFFFFu)
        ++parseRows;
    EXPECT_EQ(composeRows, 42);
    EXPECT_EQ(parseRows, 30);
    EXPECT_EQ(P::_compseiLomData[composeRows].handler, nullptr);
    EXPECT_EQ(P::_parseiLomData[parseRows].handler, nullptr);
    // Both lookups stop at the first null handler, so a row with a null handler in the middle
    // would hide all rows after it. An id that is not found gives a null handler: 310026 has a
    // parser but no composer, and 310001 has no parser.
    auto composer = [](unsigned int id) {
        for (const P::ComposeRow *row = P::_compseiLomData; row->handler; ++row)
            if (row->id == id)
                return row->handler;
        return P::ComposeHandler();
    };
    auto parser = [](unsigned int id) {
        for (const P::ParseRow *row = P::_parseiLomData; row->handler; ++row)
            if (row->id == id)
                return row->handler;
        return P::ParseHandler();
    };
    EXPECT_EQ(composer(410001), &P::composeUpdateDynamicVerStart);
    EXPECT_EQ(composer(310019), &P::composePNSN_Hardware);
    EXPECT_EQ(composer(310031), &P::composeAllPlan);
    EXPECT_EQ(composer(310059), &P::composeSetProdCount);
    EXPECT_EQ(composer(310026), P::ComposeHandler());
    EXPECT_EQ(parser(310025), &P::parseReqMoldList);
    EXPECT_EQ(parser(310026), &P::parseMoldDataLimit);
    EXPECT_EQ(parser(310053), &P::parseMoldList);
    EXPECT_EQ(parser(310055), &P::parseiLomIPInfo);
    EXPECT_EQ(parser(310001), P::ParseHandler());
    EXPECT_EQ(P::_dataTypeMap[24][0], 0);
    EXPECT_EQ(P::_dataTypeMap[13][0], 2);
    EXPECT_EQ(P::_dataTypeMap[13][1], 16);

    // Compared with the table by position, so a changed order fails as well as a wrong handler.
    // Message 0 must follow the last row listed here.
    const struct {
        unsigned int message;
        P::MessageHandler handler;
    } rows[] = {
        {1001, &P::dealTimer},
        {1337, &P::dealToiLomLogin},
        {1513, &P::dealToiLomRestart},
        {1593, &P::dealToiLomMsgRecord},
        {1545, &P::dealToiLomMsgMold},
        {1547, &P::dealToiLomMldList},
        {1548, &P::dealToiLomMldReq},
        {1551, &P::dealToiLomMsgMoldLimit},
        {1549, &P::dealToiLomMldDel},
        {1258, &P::dealToiLomErrorAdd},
        {1259, &P::dealToiLomErrorFix},
        {1529, &P::dealToiLomProduceStatus},
        {1530, &P::dealToiLomScheduleStatus},
        {1531, &P::dealToiLomProductCount},
        {1561, &P::dealBadCount},
        {1257, &P::dealToiLomMsgMoni},
        {1016, &P::dealKeyDown},
        {1017, &P::dealKeyUp},
        {1018, &P::dealTouchDown},
        {1019, &P::dealTouchUp},
        {1020, &P::dealTouchMove},
        {1021, &P::dealHotPlugIn},
        {1022, &P::dealHotPlugOut},
    };
    int i = 0;
    for (const auto &row : rows) {
        EXPECT_EQ(P::_processMessage[i].message, row.message) << i;
        EXPECT_EQ(P::_processMessage[i].handler, row.handler) << i;
        ++i;
    }
    EXPECT_EQ(P::_processMessage[i].message, 0u);
}

TEST_F(LinkTest, CatalogueDispatchShiftsTheRemainder)
{
    // 310029 takes 2 + min(50, 39) = 41 bytes; the heartbeat follows.
    CkuvByteArray body = le<unsigned short>(50);
    body.append(CkuvByteArray(39, 'x'));
    body.append(le<unsigned int>(700));
    receive(RecvMoldDel, body);
    // The four bytes left after the first 41 are read as the period: 700 * 3 = 2100. Had the first
    // item claimed the 50 bytes its count announces, nothing would remain for the heartbeat.
    EXPECT_EQ(ILOM_HEARTBEAT_TIME.load(), 2100);
    // 310037 takes nothing; a malformed mould set (-1) takes nothing either.
    receive(RecvPlan, le<unsigned int>(800));
    EXPECT_EQ(ILOM_HEARTBEAT_TIME.load(), 2400);
    // Byte 66 of this body is 0, which makes the mould set malformed. The period is therefore read
    // from the very start of the body: 900 * 3 = 2700.
    CkuvByteArray moldSet = le<unsigned int>(900);
    moldSet.append(CkuvByteArray(80, '\0'));
    receive(RecvMoldSet, moldSet);
    EXPECT_EQ(ILOM_HEARTBEAT_TIME.load(), 2700);
}

TEST_F(LinkTest, MouldSetStructure)
{
    // A well-formed set of 85 bytes: 66 zeros, a byte that must not be 0 at offset 66, a two-byte
    // count at 67, 14 bytes from 69 and two more at 83. Cut to 80 bytes, the stretch from 69 to 82
    // is no longer complete. An empty body is not malformed; it takes 0 bytes.
    CkuvByteArray set(66, '\0');
    set.append(char(1));
    set.append(le<unsigned short>(2));
    set.append(CkuvByteArray(14, '\0'));
    set.append(le<unsigned short>(2));
    EXPECT_EQ(d()->parseMoldSet(set), 71 + 14);
    CkuvByteArray bad = set;
    bad.data()[66] = 0;
    EXPECT_EQ(d()->parseMoldSet(bad), -1);
    EXPECT_EQ(d()->parseMoldSet(set.left(80)), -1); // count runs past the body
    EXPECT_EQ(d()->parseMoldSet(CkuvByteArray()), 0);
}

TEST_F(LinkTest, HeartbeatPeriodIsBounded)
{
    CkuvByteArray body;
    d()->composeOnline(body);
    EXPECT_EQ(body, le<unsigned int>(1000));
    // The stored time is three periods, held between 300 and 180000. The largest input shows why
    // the bound cannot wait for a 32-bit product: 0xFFFFFFFF * 3 wraps to 0xFFFFFFFD, which is -3
    // as an int.
    struct Case {
        unsigned int period;
        int stored;
    } cases[] = {{1000, 3000}, {0, 300}, {0xFFFFFFFFu, 180000}};
    for (const Case &c : cases) {
        EXPECT_EQ(d()->parseOnline(le<unsigned int>(c.period)), 4);
        EXPECT_EQ(ILOM_HEARTBEAT_TIME.load(), c.stored);
    }
    EXPECT_EQ(d()->parseOnline(bytes({1, 2})), 2); // short: taken, not read
    EXPECT_EQ(ILOM_HEARTBEAT_TIME.load(), 180000);
}

// The clock setter is a plain function pointer and cannot capture anything, so the fake keeps its
// record and its result at namespace scope. The fixture clears both before each test.
std::vector<struct timespec> g_clock;
int g_clockResult = 0;
int fakeClock(const struct timespec *ts)
{
    g_clock.push_back(*ts);
    return g_clockResult;
}

// Puts the fake in place of the clock setter, so a parsed date never changes the machine's time.
// The earlier setter is put back in TearDown, which also runs after a failed assertion, so that
// later tests do not inherit the fake.
class ClockTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        g_clock.clear();
        g_clockResult = 0;
        previous = kuvSetClockSetter(fakeClock);
    }
    void TearDown() override
    {
        kuvSetClockSetter(previous);
        LinkTest::TearDown();
    }
    KuvClockSetter previous = nullptr;
};

TEST_F(ClockTest, DateTimeSetsTheClockOnlyWhenValid)
{
    // The year is 0x07E4 = 2020, then month 10, day 26, 10 hours and 49 minutes. The last two
    // bytes count milliseconds within the minute: 0x3A98 = 15000, which is 15 seconds.
    const CkuvByteArray item = bytes({0xE4, 0x07, 0x0A, 0x1A, 0x0A, 0x31, 0x98, 0x3A});
    EXPECT_EQ(d()->parseDateTime(item), 8);
    ASSERT_EQ(g_clock.size(), 1u);
    struct tm t = {};
    t.tm_year = 2020 - 1900;
    t.tm_mon = 9;
    t.tm_mday = 26;
    t.tm_hour = 10;
    t.tm_min = 49;
    t.tm_sec = 15;
    // A value of -1 lets mktime work out whether daylight saving applies, so the expected time
    // holds in any time zone.
    t.tm_isdst = -1;
    EXPECT_EQ(g_clock[0].tv_sec, mktime(&t));

    // Each of these breaks one field: month 13, a full 60000 ms, and year 1. All eight bytes are
    // still taken, so items that follow in a message stay aligned, but the clock is not called.
    const CkuvByteArray badMonth = bytes({0xE4, 0x07, 13, 0x1A, 0x0A, 0x31, 0x98, 0x3A});
    const CkuvByteArray badMs = bytes({0xE4, 0x07, 0x0A, 0x1A, 0x0A, 0x31, 0x60, 0xEA}); // 60000 ms
    const CkuvByteArray badYear = bytes({0x01, 0x00, 0x0A, 0x1A, 0x0A, 0x31, 0x98, 0x3A});
    for (const CkuvByteArray &b : {badMonth, badMs, badYear})
        EXPECT_EQ(d()->parseDateTimeConfirm(b), 8);
    EXPECT_EQ(g_clock.size(), 1u);
    // The valid date parsed first did set the clock, yet it did not count as a confirmation.
    EXPECT_TRUE(task->lineStatus() & CkuvTaskiLom::TimeUnconfirmed);

    g_clockResult = -1; // the clock refuses: not confirmed
    EXPECT_EQ(d()->parseDateTimeConfirm(item), 8);
    EXPECT_TRUE(task->lineStatus() & CkuvTaskiLom::TimeUnconfirmed);
    EXPECT_EQ(d()->parseDateTimeConfirm(CkuvByteArray()), 0);
    EXPECT_TRUE(task->lineStatus() & CkuvTaskiLom::TimeUnconfirmed);
    g_clockResult = 0;
    // The same item is now accepted, because the clock reports success. After this the composed
    // confirmation is 1.
    receive(RecvConfirm, item);
    EXPECT_FALSE(task->lineStatus() & CkuvTaskiLom::TimeUnconfirmed);
    CkuvByteArray confirm;
    d()->composeDateTimeConfirm(confirm);
    EXPECT_EQ(confirm, bytes({1}));
}

TEST_F(LinkTest, VersionItems)
{
    // A matching static version, 0x10 here, is accepted without any reply.
    receive(RecvStaticVer, le<unsigned int>(0x10));
    EXPECT_TRUE(drain().empty());
    // A wrong static version is answered, and the rest of the message is still read.
    CkuvByteArray body = le<unsigned int>(0x11);
    body.append(le<unsigned int>(500));
    receive(RecvStaticVer, body);
    const std::vector<Frame> frames = drain();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(errorCode(frames[0]), 5u);
    EXPECT_EQ(ILOM_HEARTBEAT_TIME.load(), 1500);

    receive(RecvDynVer, le<unsigned int>(0x21));
    // Bit 0x04 stands while the version is still being asked for, and 0x08 is set when the host's
    // version differs from the panel's 0x20.
    EXPECT_EQ(task->lineStatus() & 0x0C, 0x0C);
    receive(RecvDynVer, le<unsigned int>(0x20));
    EXPECT_EQ(task->lineStatus() & 0x0C, 0x08); // equal clears only the asking
    // Starting from the full start-up state shows that an equal version takes off 0x04 and nothing
    // else: 0x77 becomes 0x73. A restart brings 0x77 back.
    d()->stateBits = 0x77;
    receive(RecvDynVer, le<unsigned int>(0x20));
    EXPECT_EQ(task->lineStatus(), 0x73);
    task->restartiLom();
    EXPECT_EQ(task->lineStatus(), 0x77);
}

TEST_F(LinkTest, AddressItemWithDhcpZero)
{
    writeConfig(0x20, 3334, 3334, "127.0.0.1", 0);
    // Zero stands for an interface without an address, which forces the task to make one up from
    // the server's network.
    iface->fake.current = 0;
    makeTask();
    // No address on the interface: host 250 of the server's network.
    EXPECT_EQ(task->networkSettings().localIP, "127.0.0.250");
    EXPECT_EQ(task->networkSettings().maskIP, "255.255.255.0");
    CkuvByteArray flag;
    d()->composeReqIPFlag(flag);
    EXPECT_EQ(flag, bytes({1}));

    // The address is read from bytes 4 to 7, low byte first: 7B 08 A8 C0 is 0xC0A8087B, or
    // 192.168.8.123. The four bytes before it play no part in the result, and the handler reports
    // 4 bytes as taken. The new address reaches the settings, the INI file and the interface, and
    // the exchange bit goes off.
    CkuvByteArray body = bytes({9, 9, 9, 9, 0x7B, 0x08, 0xA8, 0xC0});
    EXPECT_EQ(d()->parseIPAddress(body), 4);
    EXPECT_EQ(task->networkSettings().localIP, "192.168.8.123");
    EXPECT_NE(readFile("conf/iLomConf.ini").find("LOCALIP=192.168.8.123"), std::string::npos);
    EXPECT_EQ(iface->fake.current, 0xC0A8087Bu);
    EXPECT_FALSE(task->lineStatus() & CkuvTaskiLom::AddressExchange);
    CkuvByteArray sent;
    d()->composeIPAddress(sent);
    EXPECT_EQ(sent, bytes({0x7B, 0x08, 0xA8, 0xC0}));

    // Addresses that cannot be the panel's are refused; the exchange still ends.
    for (unsigned int bad : {0x7F000005u, 0xE0000001u, 0xC0A808FFu, 0xC0A80800u, 0x7F000001u, 0u}) {
        // The round before has cleared this bit, so it is set again; otherwise the check that the
        // exchange ends would pass without proving anything.
        d()->stateBits |= CkuvTaskiLom::AddressExchange;
        CkuvByteArray b(4, '\0');
        b.append(le<unsigned int>(bad));
        EXPECT_EQ(d()->parseIPAddress(b), 4);
        EXPECT_EQ(task->networkSettings().localIP, "192.168.8.123") << std::hex << bad;
        EXPECT_FALSE(task->lineStatus() & CkuvTaskiLom::AddressExchange);
    }
    // Four bytes only: nothing outside them is read.
    EXPECT_EQ(d()->parseIPAddress(bytes({1, 2, 3, 4})), 4);
    EXPECT_EQ(task->networkSettings().localIP, "192.168.8.123");
}

TEST_F(LinkTest, LocalAddressAtStart)
{
    // DHCP 1: the file's address, and a route when the host is elsewhere.
    EXPECT_EQ(iface->fake.current, 0x7F000001u);
    EXPECT_TRUE(iface->fake.routes.empty());
    writeConfig(0x20, 3334, 3334, "10.1.2.3", 1);
    makeTask();
    EXPECT_EQ(iface->fake.current, 0x0A010203u);
    EXPECT_EQ(iface->fake.routes, std::vector<unsigned int>{0x7F000000u});
    // DHCP 2 keeps an interface address of the server's network.
    writeConfig(0x20, 3334, 3334, "10.1.2.3", 2);
    iface->fake.current = 0x7F000009;
    makeTask();
    EXPECT_EQ(task->networkSettings().localIP, "127.0.0.9");
    CkuvByteArray flag;
    d()->composeReqIPFlag(flag);
    EXPECT_EQ(flag, bytes({0}));
    // A settings file without its group gives the defaults.
    writeFile("conf/iLomConf.ini", "");
    const tagiLomInfo info = task->localNetInfoConfiguration();
    EXPECT_EQ(info.localPort, 3334);
    EXPECT_EQ(info.serverPort, 3334);
    EXPECT_EQ(info.dhcp, 1);
}

// The task accepts a written value but keeps nothing: reading it back gives an empty array, and
// the line status does not change.
TEST_F(LinkTest, KeepsNoMachineValues)
{
    EXPECT_EQ(task->data_func(), task->d_func());
    task->writeValues(3, CkuvByteArray("x"));
    EXPECT_TRUE(task->values(3).isEmpty());
    EXPECT_EQ(task->lineStatus(), 0x77);
}

TEST_F(LinkTest, WindowMessages)
{
    kuvtest::StdoutCapture out;
    EXPECT_EQ(task->winProc(1545, 0, 0), 1);
    // The result tells whether the message has a row in the table: 1545 and 1337 give 1, and 4242
    // gives 0.
    EXPECT_EQ(task->winProc(4242, 0, 0), 0);
    EXPECT_EQ(task->winProc(1337, 0, 0), 1); // login: 0x01000101 is in the send list
    // The one frame comes from the login; message 1545 was handled without queueing anything.
    EXPECT_EQ(task->queuedFrames(), 1);
    EXPECT_NE(out.text().find("message: 1545\n"), std::string::npos);
}

// Runs the online check on the worker thread, as the panel does.
TEST_F(LinkTest, RestartMessageRunsOnTheWorker)
{
    makeTask(10);
    // Restarts are counted by the addresses set on the fake interface. The worker writes that list
    // while the test reads it, hence the lock.
    auto restarts = [this]() {
        std::lock_guard<std::mutex> g(iface->fake.lock);
        return iface->fake.setAddresses.size();
    };
    // Link up and socket bound: the check asks for the dynamic version.
    ASSERT_TRUE(kuvtest::waitUntil([this]() { return task->lineStatus() == 0x74; }));
    ASSERT_TRUE(kuvtest::waitUntil([this]() { return task->queuedFrames() > 0; }));
    CkuvByteArray frame;
    ASSERT_TRUE(task->takeFrame(frame));
    Frame f;
    ASSERT_TRUE(splitFrame(frame, f));
    EXPECT_EQ(f.id, 0x01000004u);
    // Starting the task may already have set an address, so the restart is recognised by growth
    // over this count, not by a fixed number. winProc can return before the worker has acted, so
    // the growth is waited for.
    const std::size_t before = restarts();
    EXPECT_EQ(task->winProc(1513, 0, 0), 1);
    EXPECT_TRUE(kuvtest::waitUntil([&]() { return restarts() > before; }));
}

} // namespace
