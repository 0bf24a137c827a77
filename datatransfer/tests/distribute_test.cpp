/*
 * Checks the comm source factory and the distributor against the process-wide storage. One test
 * runs the PLC link to a loopback socket and reads the frame that arrives; the others put a Source
 * double in the factory, which keeps what it was asked to send and answers with a chosen code. The
 * fixture sets up the same four items before each test and takes down the sources and the record
 * store after it, while the storage lives on between tests.
 */
#include "datatransfer/kuvcommsourcefactory.h"
#include "datatransfer/kuvdatadistribute.h"
#include "plccommon/kuvplccommon.h"

#include "controldata/kuvabstractcontroldata.h"
#include "controldata/kuvcontroldatafactory.h"
#include "controldata/kuvuserdata.h"
#include "datastorage/kuvdbstoragefactory.h"
#include "kernel/kuvapplicationplus.h"
#include "kernel/tests/kuvtestsupport.h"

#include "network/tests/kuvtestsockets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Zarvik;

namespace {

// Test double for a device. Each download call adds one map to calls, a single value as a map of
// one entry, so tests can count calls and look at their contents alike for both forms. run() is
// empty because the double has no work of its own.
class Source : public CkuvAbstractCommSource {
public:
    explicit Source(CommType t) : CkuvAbstractCommSource(t) {}
    void run() override {}
    int downloadParam(const std::map<unsigned int, CkuvVariant> &values) override
    {
        calls.push_back(values);
        order().push_back(commType());
        return result;
    }
    int downloadParam(unsigned int id, const CkuvVariant &v) override
    {
        calls.push_back({{id, v}});
        return result;
    }
    int result = 0; // what every download answers
    // One list shared by all Source objects and outliving them, so entries stay from one test to
    // the next unless cleared.
    static std::vector<unsigned int> &order()
    {
        static std::vector<unsigned int> o;
        return o;
    }
    std::vector<std::map<unsigned int, CkuvVariant>> calls;
};

// A bound loopback socket standing in for the PLC.
struct Plc {
    Plc()
    {
        fd = kuvtest::openSocket(AF_INET, SOCK_DGRAM);
        // The zeroed structure leaves the port at 0, which lets the system pick a free one;
        // boundPort reads back which.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(kuvtest::sock(fd), reinterpret_cast<sockaddr *>(&a), sizeof a);
        port = kuvtest::boundPort(fd);
    }
    ~Plc() { kuvtest::closeSocket(fd); }
    // Reads datagrams until one has the wanted type and drops the others, 50 at most. The type is
    // the 16-bit little-endian number in bytes 4 and 5: 3 and 0 give 3. Empty when no such frame
    // comes.
    std::vector<unsigned char> receiveType(int type)
    {
        for (int i = 0; i < 50; ++i) {
            if (kuvtest::waitReadable(fd, 3000) <= 0)
                break;
            std::vector<unsigned char> b(2048);
            const int n = ::recv(kuvtest::sock(fd), reinterpret_cast<char *>(b.data()), int(b.size()), 0);
            // A failed recv returns -1 and becomes an empty buffer, which the length test below
            // skips.
            b.resize(n > 0 ? std::size_t(n) : 0);
            if (b.size() >= 6 && (b[4] | (b[5] << 8)) == type)
                return b;
        }
        return {};
    }
    int fd;
    unsigned short port;
};

class DistributeTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.enter("kuvdistribute"));
        m_dir = m_scratch.dir();
        // One application for the whole program: the process-wide storage's
        // mirror worker keeps using it after a test ends.
        static CkuvApplicationPlus *app = new CkuvApplicationPlus;
        (void)app;
        CkuvAbstractDataStorage *s = CkuvDBStorageFactory::instance()->get(2);
        // Source 1 is the PLC link, 16 a user source and 0 no device, so the tests meet all three
        // cases.
        struct {
            unsigned int id;
            unsigned char comm;
        } items[] = {{201, 1}, {202, 1}, {203, 16}, {204, 0}};
        for (auto it : items) {
            tagStorageData item;
            item.ID = it.id;
            item.NameID = "dist" + std::to_string(it.id);
            item.CommSource = it.comm;
            item.ValueT = 4;
            item.Value = CkuvVariant(10LL);
            item.DefValue = CkuvVariant(0LL);
            item.Max = CkuvVariant(100LL);
            item.Min = CkuvVariant(-100LL);
            // The storage outlives a test, so an item is inserted only when it is not there yet.
            if (s->queryData(it.id).ID == 0) {
                s->insertData(item);
                s->updateField(it.id, "Dirty", CkuvVariant(0), false); // as if synced
            }
            // Value and Min are put back to 10 and -100 each time because tests change them; Max
            // stays as inserted.
            s->updateValue(it.id, item.Value, false);
            s->updateField(it.id, "Min", item.Min, false);
        }
    }
    // Deletes the sources, with those handed over by setCommSource, and the record store, so that
    // no test finds another's. The scratch directory is left last.
    void TearDown() override
    {
        CkuvCommSourceFactory::ruinInstance();
        CkuvControlDataFactory::ruinInstance();
        EXPECT_TRUE(m_scratch.leave());
    }
    kuvtest::ScratchDir m_scratch;
    std::string m_dir;
};

} // namespace

TEST_F(DistributeTest, FactoryTypes)
{
    CkuvAbstractCommSource *plc = CkuvCommSourceFactory::get(1);
    ASSERT_NE(plc, nullptr);
    EXPECT_EQ(CkuvCommSourceFactory::get(1), plc);
    EXPECT_EQ(CkuvCommSourceFactory::get(2), nullptr);
    {
        kuvtest::StdoutCapture cap;
        EXPECT_EQ(CkuvCommSourceFactory::get(7), nullptr);
        EXPECT_EQ(cap.text(), "CkuvCommSourceFactory::get Unknown Type 7\n");
    }
    EXPECT_EQ(CkuvCommSourceFactory::get(20), nullptr);
    // On the heap because the factory takes it over and deletes it at teardown. refused and second
    // can live on the stack, since a refused source stays with the caller.
    Source *first = new Source(20);
    Source refused(9);
    kuvtest::StdoutCapture cap;
    // 9 is refused here while 16 is taken in the tests below, so the first user type lies between
    // 10 and 16.
    CkuvCommSourceFactory::setCommSource(9, &refused);
    CkuvCommSourceFactory::setCommSource(20, first);
    Source second(20);
    CkuvCommSourceFactory::setCommSource(20, &second);
    std::string text = cap.text();
    EXPECT_NE(text.find("Not Allowed Add Type 9 Less Than UserType"), std::string::npos);
    EXPECT_NE(text.find("20Already Exists"), std::string::npos);
    EXPECT_EQ(CkuvCommSourceFactory::get(20), first);
    EXPECT_EQ(CkuvCommSourceFactory::get(9), nullptr);
}

TEST_F(DistributeTest, SetValueStoresSendsAndRecords)
{
    Plc plc;
    unsigned short panelPort;
    {
        Plc probe; // a port free a moment ago for the panel
        panelPort = probe.port;
    }
    std::string path = m_dir + "/plccommon.json";
    // The temporary stream closes at the end of the statement, so the file is complete before
    // setCommonFile gets its path.
    std::ofstream(path) << "[{\"Protocol\": {\"Host\": {\"IP\": \"127.0.0.1\", \"Port\": " << plc.port
                        << "}, \"Src\": {\"IP\": \"127.0.0.1\", \"Port\": " << panelPort << "}}}, {\"Type\": {\"ID\": 7}}]";
    CkuvAbstractCommSource *link = CkuvCommSourceFactory::get(1);
    link->setCommonFile(path);
    CkuvPlcCommon *plcLink = static_cast<CkuvPlcCommon *>(link);
    // Waits up to 300 times 10 ms, about 3 seconds, for the link to listen.
    for (int i = 0; i < 300 && !plcLink->isListening(); ++i)
        usleep(10000);
    ASSERT_TRUE(plcLink->isListening());
    link->start();
    CkuvUserData::m_currentLoginUser = "op1";

    CkuvDataDistribute *dist = CkuvDataDistributeFactory::get();
    ASSERT_TRUE(dist->setValue(201u, CkuvVariant(42)));
    EXPECT_EQ(dist->value(201u).toInt(), 42);
    std::vector<unsigned char> frame = plc.receiveType(3);
    ASSERT_EQ(frame.size(), 24u);
    // Byte 12 holds the id and byte 18 the new value; 201 and 42 each fit in one byte.
    EXPECT_EQ(frame[12], 201);
    EXPECT_EQ(frame[18], 42);

    CkuvAbstractControlData *records = CkuvControlDataFactory::instance()->get(CkuvControlDataFactory::Record);
    ASSERT_EQ(records->recordLogCount(), 1u);
    tagRecordData r = records->currentRecordLog();
    EXPECT_EQ(r.ID, 201u);
    EXPECT_EQ(r.NewValue.toInt(), 42);
    EXPECT_EQ(r.OldValue.toInt(), 10);
    EXPECT_EQ(r.UserID, "op1");
    EXPECT_NE(r.Date, 0u);

    // Outside the item's limits: nothing stored, sent or logged.
    kuvtest::StdoutCapture cap;
    // 101 is one above the Max of 100.
    EXPECT_FALSE(dist->setValue(202u, CkuvVariant(101)));
    EXPECT_EQ(dist->value(202u).toInt(), 10);
    EXPECT_EQ(records->recordLogCount(), 1u);
    // Unknown id: nothing stored, nothing logged.
    EXPECT_FALSE(dist->setValue(999u, CkuvVariant(1)));
    // Without download: stored and logged only.
    EXPECT_TRUE(dist->setValue(202u, CkuvVariant(5), true, false));
    // Two records by now, for 42 and 5; the refused writes in between added none.
    EXPECT_EQ(records->recordLogCount(), 2u);
    CkuvUserData::m_currentLoginUser.clear();
}

TEST_F(DistributeTest, SetValueListGroupsBySourceAndChecksCounts)
{
    Source::order().clear();
    Source *user = new Source(16);
    CkuvCommSourceFactory::setCommSource(16, user);
    CkuvDataDistribute dist;
    {
        kuvtest::StdoutCapture cap;
        // Three ids against two values are refused before anything is stored, so 201 still has its
        // 10 afterwards.
        EXPECT_FALSE(dist.setValueList(std::vector<unsigned int>{201, 202, 203}, {CkuvVariant(1), CkuvVariant(2)}));
        EXPECT_NE(cap.text().find("IDS Count Not Equal Datas Count"), std::string::npos);
    }
    EXPECT_EQ(dist.value(201u).toInt(), 10);

    // 203 goes to source 16; 204 has comm source 0 and is sent nowhere; 202 is out of range.
    bool all;
    {
        kuvtest::StdoutCapture cap;
        all = dist.setValueList(std::vector<unsigned int>{203, 204, 202},
                                {CkuvVariant(7), CkuvVariant(8), CkuvVariant(500)}, true, true);
        EXPECT_NE(cap.text().find("value of id 202 refused"), std::string::npos);
    }
    // One refused value makes the whole result false, though 203 and 204 went through.
    EXPECT_FALSE(all);
    EXPECT_EQ(dist.value(203u).toInt(), 7);
    EXPECT_EQ(dist.value(204u).toInt(), 8);
    EXPECT_EQ(dist.value(202u).toInt(), 10); // refused values are not stored
    ASSERT_EQ(user->calls.size(), 1u);
    EXPECT_EQ(user->calls[0].size(), 1u);
    EXPECT_EQ(user->calls[0].begin()->first, 203u);

    // Set by name and read by id: both reach the same item.
    dist.setMinValue(std::string("dist203"), CkuvVariant(-5LL));
    EXPECT_EQ(dist.minValue(203u).toInt(), -5);
    EXPECT_EQ(dist.maxValue(203u).toInt(), 100);
}

TEST_F(DistributeTest, FailedDownloadIsReportedAndNotRecorded)
{
    Source *user = new Source(16);
    user->result = -1;
    CkuvCommSourceFactory::setCommSource(16, user);
    CkuvDataDistribute dist;
    CkuvAbstractControlData *records = CkuvControlDataFactory::instance()->get(CkuvControlDataFactory::Record);
    const unsigned int before = records->recordLogCount();
    {
        kuvtest::StdoutCapture cap;
        EXPECT_FALSE(dist.setValue(203u, CkuvVariant(7)));
        EXPECT_NE(cap.text().find("sending id 203 to comm source 16 failed"), std::string::npos);
        EXPECT_FALSE(dist.setValueList(std::vector<unsigned int>{203}, {CkuvVariant(8)}));
        EXPECT_NE(cap.text().find("to comm source 16 failed"), std::string::npos);
    }
    // One call from each form of downloadParam; the double notes a call even when it answers -1.
    EXPECT_EQ(user->calls.size(), 2u);
    EXPECT_EQ(records->recordLogCount(), before);

    // A device that answers again: sent and recorded.
    user->result = 0;
    EXPECT_TRUE(dist.setValue(203u, CkuvVariant(9)));
    EXPECT_EQ(records->recordLogCount(), before + 1);
    // Comm source 0 is no device: stored, nothing to send, recorded.
    EXPECT_TRUE(dist.setValue(204u, CkuvVariant(3)));
    EXPECT_EQ(dist.value(204u).toInt(), 3);
    EXPECT_EQ(records->recordLogCount(), before + 2);
}
