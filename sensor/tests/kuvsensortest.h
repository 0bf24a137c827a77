#pragma once
// Fixture of the data-bound spin box tests: one window system for the whole
// program (the process-wide storage keeps using its application), a scratch
// folder per test for the sqlite files, and storage items by id.

#include "controldata/kuvabstractcontroldata.h"
#include "controldata/kuvcontroldatafactory.h"
#include "controldata/kuvuserdata.h"
#include "database/kuvdbfactory.h"
#include "datastorage/kuvdbstoragefactory.h"
#include "datatransfer/kuvcommsourcefactory.h"
#include "kernel/tests/kuvlooptest.h"
#include "kernel/tests/kuvtestsupport.h"
#include "kernel/text/kuvlocale.h"
#include "window/tests/kuvcontroltest.h"

#include <gtest/gtest.h>

#include <string>

namespace kuvtest {

using namespace Zarvik;

// The program's window system goes at its end, after the threads of the
// link and the storage mirror.
inline const testing::Environment *const sensorWindowSystem =
    testing::AddGlobalTestEnvironment(new SharedWindowSystem([] {
        CkuvCommSourceFactory::shutdown();
        CkuvControlDataFactory::shutdown();
        CkuvDBStorageFactory::shutdown();
        CkuvDBFactory::shutdown();
    }));

class SensorTest : public testing::Test {
protected:
    void SetUp() override
    {
        windowSystem();
        // Number texts are those of the C locale, whatever the environment says.
        CkuvLocale::setDefault(CkuvLocale::c());
        ASSERT_TRUE(m_scratch.enter("kuvsensor"));
        m_dir = m_scratch.dir();
        // The factory's user object logs out when it is made: make it first.
        CkuvControlDataFactory::instance();
        CkuvUserData::m_currentLoginUser = "op7";
    }
    void TearDown() override
    {
        // The window system outlives the test: take what the closed windows
        // left for the client.
        windowSystem().records();
        CkuvUserData::m_currentLoginUser.clear();
        CkuvCommSourceFactory::ruinInstance();
        CkuvControlDataFactory::ruinInstance();
        EXPECT_TRUE(m_scratch.leave());
    }

    static WindowSystem &windowSystem() { return SharedWindowSystem::get(); }

    // An item with the value, limits -1000 to 1000, sent to comm source comm.
    static void item(unsigned int id, long long value, unsigned char comm = 0)
    {
        CkuvAbstractDataStorage *s = CkuvDBStorageFactory::instance()->get(2);
        tagStorageData it;
        it.ID = id;
        it.NameID = "sensor" + std::to_string(id);
        it.CommSource = comm;
        it.ValueT = 4;
        it.Value = CkuvVariant(value);
        it.DefValue = CkuvVariant(0LL);
        it.Max = CkuvVariant(1000LL);
        it.Min = CkuvVariant(-1000LL);
        if (s->queryData(id).ID == 0)
            s->insertData(it);
        s->updateField(id, "CommSource", CkuvVariant(int(comm)), false);
        s->updateValue(id, it.Value, false);
    }
    static int stored(unsigned int id)
    {
        return CkuvDBStorageFactory::instance()->get(2)->queryValue(id).toInt();
    }
    static CkuvAbstractControlData *records()
    {
        return CkuvControlDataFactory::instance()->get(CkuvControlDataFactory::Record);
    }

    ScratchDir m_scratch;
    std::string m_dir;
};

} // namespace kuvtest
