/*
 * Carries decoded frame data to the data storage and the control data, and reads back types and
 * values that the frames need. Values go through storage(), while alarms, curves and monitor
 * records go to objects asked from the control data factory on each call. Where a target is null,
 * the call does nothing or returns a neutral result, so callers get no error.
 */
#include "protocol/kuvplcstoragesink.h"

#include "controldata/kuvabstractcontroldata.h"
#include "controldata/kuvcontroldatafactory.h"
#include "datastorage/kuvabstractdatastorage.h"
#include "datastorage/kuvdbstoragefactory.h"

namespace Zarvik {

// The process-wide storage is looked up on each call and not kept in m_storage.
CkuvAbstractDataStorage *CkuvPlcStorageSink::storage() const
{
    return m_storage ? m_storage
                     : CkuvDBStorageFactory::instance()->get(CkuvAbstractDataStorage::SafeMemoryStorage);
}

// Splits the values into two parallel lists, so position i of both belongs to the same item. The
// valueType of an entry is not passed on.
void CkuvPlcStorageSink::updateValues(const std::vector<tagPlcValue> &values)
{
    CkuvAbstractDataStorage *s = storage();
    if (!s || values.empty())
        return;
    CkuvAbstractDataStorage::IdList ids;
    CkuvAbstractDataStorage::ValueList list;
    ids.reserve(values.size());
    list.reserve(values.size());
    for (const tagPlcValue &v : values) {
        ids.push_back(v.id);
        list.push_back(v.value);
    }
    s->updateValueList(ids, list, true);
}

// The result has one entry per id in the same order, with 0 where no type was found. The
// trigger-confirm frame pairs the two by index and skips the zeros.
std::vector<unsigned int> CkuvPlcStorageSink::valueTypes(const std::vector<unsigned int> &ids)
{
    std::vector<unsigned int> types(ids.size(), 0);
    CkuvAbstractDataStorage *s = storage();
    if (!s)
        return types;
    const CkuvAbstractDataStorage::ValueList found =
        s->queryFieldList(ids, "ValueT", CkuvAbstractDataStorage::DefaultField);
    for (std::size_t i = 0; i < found.size() && i < types.size(); ++i)
        if (found[i].isValid())
            types[i] = found[i].toUInt();
    return types;
}

// Each result carries its own id, so callers need not match by position.
std::vector<tagPlcValue> CkuvPlcStorageSink::storedValues(const std::vector<unsigned int> &ids)
{
    std::vector<tagPlcValue> result;
    CkuvAbstractDataStorage *s = storage();
    if (!s)
        return result;
    result.reserve(ids.size());
    for (const tagStorageData &item : s->queryDataList(ids)) {
        tagPlcValue v;
        v.id = item.ID;
        v.valueType = item.ValueT;
        v.value = item.Value;
        result.push_back(std::move(v));
    }
    return result;
}

void CkuvPlcStorageSink::addAlarm(unsigned int errorId, unsigned short kind, unsigned short state)
{
    if (CkuvAbstractControlData *alarms = CkuvControlDataFactory::instance()->get(CkuvControlDataFactory::Alarm))
        alarms->addErrorLog(errorId, kind, state);
}

void CkuvPlcStorageSink::addCurveSamples(unsigned int curveType, const std::vector<tagPlcCurveSample> &samples,
                                         bool last)
{
    CkuvAbstractControlData *curves = CkuvControlDataFactory::instance()->get(CkuvControlDataFactory::Curve);
    if (!curves)
        return;
    for (const tagPlcCurveSample &s : samples) {
        tagCurveData record;
        record.x = s.x;
        record.y = s.y;
        record.z = s.z;
        record.w = s.w;
        curves->addCurveLog(curveType, record);
    }
    // Saved after the loop, so the samples of this last batch are already logged.
    if (last)
        curves->saveCurveLog(curveType);
}

void CkuvPlcStorageSink::addMonitorRecord()
{
    if (CkuvAbstractControlData *moni = CkuvControlDataFactory::instance()->get(CkuvControlDataFactory::Moni))
        moni->addMoniLog();
}

} // namespace Zarvik
