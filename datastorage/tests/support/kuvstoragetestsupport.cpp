/*
 * Gives the data-storage tests a working directory of their own, raw SQL access beside the storage
 * classes, and a probe that records data-sensor events. SetUp creates the application object
 * before a test body runs, and SensorProbe then binds to the sensor reached through it. Events
 * gather in the probe until take() empties it.
 */
#include "kuvstoragetestsupport.h"

#include "database/tests/kuvrawsqlite.h"

#include "kernel/messaging/kuvdatasensor_p.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace Zarvik;

namespace kuvstoragetest {

void TempDirTest::SetUp()
{
    ASSERT_TRUE(m_scratch.enter("kuvstorage"));
    // One application for the whole program: storages handed out by the
    // factory keep their mirror workers running to the end of the process.
    static CkuvApplicationPlus *app = new CkuvApplicationPlus;
    (void)app;
}

void TempDirTest::TearDown()
{
    if (!m_scratch.leave())
        ADD_FAILURE() << "chdir back failed";
}

void TempDirTest::writeFile(const std::string &name, const std::string &text) const
{
    std::ofstream out(path(name), std::ios::binary);
    out << text;
}

std::vector<RawRow> rawQuery(const std::string &file, const std::string &sql)
{
    return kuvtest::rawQuery(file, sql);
}

bool rawExec(const std::string &file, const std::string &sql)
{
    return kuvtest::rawExec(file, sql) == SQLITE_OK;
}

SensorProbe::SensorProbe(const std::vector<int> &ids)
{
    for (int id : ids)
        CkuvApplicationPlus::dataSensor()->bind(id, this);
}

std::vector<SensorEvent> SensorProbe::take()
{
    CkuvApplicationPlus::dataSensor()->d_func()->deliverPending();
    std::vector<SensorEvent> out;
    // The swap leaves m_events empty, so the next take() returns only events that came after this
    // one.
    out.swap(m_events);
    return out;
}

void SensorProbe::dataSensorEvent(CkuvDataSensorEvent *e)
{
    // Only the Any event class is cast to for its value, so every other sensor type is recorded
    // with a default-constructed one.
    CkuvVariant value;
    if (e->sensorType() == CkuvDataSensorEvent::Any)
        value = static_cast<CkuvAnyDataSensorEvent *>(e)->value();
    m_events.push_back({e->uid(), int(e->sensorType()), int(e->dataMerge()), value});
}

tagStorageData item(unsigned int id, const std::string &name, unsigned char valueType, const CkuvVariant &value,
                    const CkuvVariant &def)
{
    tagStorageData r;
    r.ID = id;
    r.NameID = name;
    r.ValueT = valueType;
    r.Value = value;
    r.DefValue = def;
    return r;
}

} // namespace kuvstoragetest
