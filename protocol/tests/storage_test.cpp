// Frames handled without a sink of the caller's own store through the
// process-wide storages: values into the safe-memory storage, alarms into the
// alarm data, mould-set values read back from the storage.

#include "protocol/kuvplcdatasink.h"
#include "protocol/kuvplclinkdescription.h"
#include "protocol/kuvplcprotocol.h"

#include "controldata/kuvabstractcontroldata.h"
#include "controldata/kuvcontroldatafactory.h"
#include "database/kuvdbfactory.h"
#include "datastorage/kuvabstractdatastorage.h"
#include "datastorage/kuvdbstoragefactory.h"
#include "kernel/kuvapplicationplus.h"
#include "kernel/tests/kuvtestsupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Zarvik;

namespace {

typedef std::vector<unsigned char> Bytes;

void put(Bytes &b, unsigned int v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back((v >> (8 * i)) & 0xFF);
}

CkuvByteArray frameOf(const Bytes &b) { return CkuvByteArray(reinterpret_cast<const char *>(b.data()), int(b.size())); }

// An actual-value reply with one record: id 201, type 4, valid, the value.
CkuvByteArray actualReply(unsigned int value)
{
    Bytes r;
    put(r, 0x5588, 2);
    put(r, 14 + 10, 2);
    put(r, 1001, 2);
    put(r, 0, 6);
    put(r, 201, 4);
    r.push_back(4);
    r.push_back(1);
    put(r, value, 4);
    put(r, 0x6688, 2);
    return frameOf(r);
}

// An alarm reply of two alarms that come (states 2 and 0), ids 0x21 and 0x22.
CkuvByteArray alarmReply()
{
    return frameOf({0x88, 0x55, 26, 0, 0xEC, 0x03, 0, 0, 0, 0, 2, 0,
                    2, 0, 0x21, 0, 0, 0, 0, 0, 0x22, 0, 0, 0, 0x88, 0x66});
}

// A trigger-confirm reply of group 2 carrying id 201 with the value.
CkuvByteArray confirmReply(unsigned int value)
{
    Bytes r;
    put(r, 0x5588, 2);
    put(r, 8 + 8 + 8 + 2, 2);
    put(r, 1018, 2);
    put(r, 0, 2);
    put(r, 2, 2); // group
    put(r, 0, 4); // state, reserved
    put(r, 1, 2); // count
    put(r, 201, 4);
    put(r, value, 4);
    put(r, 0x6688, 2);
    return frameOf(r);
}

class StorageTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.enter("kuvprotocol"));
        // One application for the whole program: the storages post their
        // data-sensor events through it.
        static CkuvApplicationPlus *app = new CkuvApplicationPlus;
        (void)app;
        tagStorageData item;
        item.ID = 201;
        item.NameID = "plc201";
        item.CommSource = 1;
        item.ValueT = 4;
        item.Value = CkuvVariant(10LL);
        item.DefValue = CkuvVariant(0LL);
        storage()->insertData(item);
    }

    void TearDown() override
    {
        // Everything made in the scratch folder is closed before it goes.
        CkuvControlDataFactory::shutdown();
        CkuvDBStorageFactory::shutdown();
        CkuvDBFactory::shutdown();
        EXPECT_TRUE(m_scratch.leave());
    }

    static CkuvAbstractDataStorage *storage() { return CkuvDBStorageFactory::instance()->get(2); }
    static unsigned int alarmRows()
    {
        CkuvAbstractControlData *alarms = CkuvControlDataFactory::instance()->get(CkuvControlDataFactory::Alarm);
        return alarms ? alarms->errorLogCount() : 0;
    }

    kuvtest::ScratchDir m_scratch;
};

TEST_F(StorageTest, WithoutASinkFramesUseTheStorages)
{
    CkuvPlcProtocolFactory factory;
    CkuvPlcActualProtocol alone;
    CkuvParseMoldBlock block;
    CkuvParseArray ids;
    ids.setArray({201});
    ids.setValid();
    block.setDataIDSet(ids);
    block.setValid();
    block.setPackSize(50);

    struct Case {
        const char *what;
        std::function<int(CkuvByteArray &out)> run;
        int result;
        long long value201; // afterwards
        unsigned int alarmsAdded;
    };
    const Case cases[] = {
        {"actual reply, factory", [&](CkuvByteArray &) { return factory.protocol(1001)->parseProtocol(actualReply(77)); },
         1, 77, 0},
        {"actual reply, protocol alone", [&](CkuvByteArray &) { return alone.parseProtocol(actualReply(78)); }, 1, 78,
         0},
        {"alarm reply", [&](CkuvByteArray &) { return factory.protocol(1004)->parseProtocol(alarmReply()); }, 0x21, 10,
         2},
        // One stored id: head 12, one 10-byte record, tail 2.
        {"mould-set compose",
         [&](CkuvByteArray &out) { return factory.protocol(9)->composeProtocol(out, CkuvByteArray(), &block); }, 24,
         10, 0},
        {"trigger confirm of group 2",
         [&](CkuvByteArray &) { return factory.protocol(1018)->parseProtocol(confirmReply(55)); }, 2, 55, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        storage()->updateValue(201u, CkuvVariant(10LL), true);
        const unsigned int before = alarmRows();
        CkuvByteArray out;
        EXPECT_EQ(c.run(out), c.result);
        EXPECT_EQ(storage()->queryValue(201u).toLongLong(), c.value201);
        EXPECT_EQ(alarmRows() - before, c.alarmsAdded);
    }
}

TEST_F(StorageTest, MouldSetRecordCarriesTheStoredValue)
{
    CkuvPlcProtocolFactory factory;
    CkuvParseMoldBlock block;
    CkuvParseArray ids;
    ids.setArray({201, 202}); // 202 is not stored
    ids.setValid();
    block.setDataIDSet(ids);
    block.setValid();
    block.setPackSize(50);
    CkuvByteArray out;
    ASSERT_EQ(factory.protocol(9)->composeProtocol(out, CkuvByteArray(), &block), 24);
    EXPECT_EQ(out.at(10), 1);
    EXPECT_EQ(CkuvAbstractPlcProtocol::readU32(out.constData() + 12), 201u);
    EXPECT_EQ(out.at(16), 4); // value type
    EXPECT_EQ(out.at(17), 1); // valid
    EXPECT_EQ(CkuvAbstractPlcProtocol::readU32(out.constData() + 18), 10u);
    EXPECT_EQ(block.queryPackSize(), 2u);
}

TEST_F(StorageTest, ACallersSinkTakesThePlaceOfTheStorages)
{
    // The base sink keeps nothing: the frame is still parsed and counted.
    CkuvPlcDataSink nowhere;
    CkuvPlcProtocolFactory factory(&nowhere);
    EXPECT_EQ(factory.protocol(1001)->parseProtocol(actualReply(77)), 1);
    EXPECT_EQ(factory.protocol(1004)->parseProtocol(alarmReply()), 0x21);
    EXPECT_EQ(storage()->queryValue(201u).toLongLong(), 10);
    EXPECT_EQ(alarmRows(), 0u);

    // Taking the sink away again goes back to the storages.
    CkuvPlcActualProtocol alone;
    alone.setDataSink(&nowhere);
    alone.setDataSink(nullptr);
    EXPECT_EQ(alone.parseProtocol(actualReply(79)), 1);
    EXPECT_EQ(storage()->queryValue(201u).toLongLong(), 79);
}

} // namespace
