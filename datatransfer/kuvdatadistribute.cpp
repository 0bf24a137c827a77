// Threads: distribution runs on the thread that calls it; the factory lock
// guards the factory's two pointers only (made or taken under it, deleted
// after it is released).

#include "datatransfer/kuvdatadistribute.h"
#include "datatransfer/kuvcommsourcefactory.h"

#include "controldata/kuvabstractcontroldata.h"
#include "controldata/kuvcontroldatafactory.h"
#include "controldata/kuvuserdata.h"
#include "datastorage/kuvdbstoragefactory.h"
#include "kernel/thread/kuvmutex.h"
#include "kernel/time/kuvtime.h"

#include <map>

namespace Zarvik {

// The storage factory is fetched once, here; the storage itself is looked up again for each call
// in storage().
CkuvDataDistribute::CkuvDataDistribute() : m_factory(CkuvDBStorageFactory::instance()) {}

// Looks the storage up by m_type on each call, so a new operator type takes effect with the next
// access. Null when there is no factory or it has nothing for the type; callers then return false
// or an empty result, or do nothing.
CkuvAbstractDataStorage *CkuvDataDistribute::storage() const { return m_factory ? m_factory->get(m_type) : nullptr; }

// Limits are enforced only where the dictionary gives a usable range.
static bool outOfRange(const tagStorageData &item, const CkuvVariant &value)
{
    // A limit counts only when its variant is valid, so an item with just a Max is checked on one
    // side. With Max 100 and Min -100, 101 is refused while 100 and -100 pass.
    bool hasMax = item.Max.isValid(), hasMin = item.Min.isValid();
    if (!hasMax && !hasMin)
        return false;
    double maxV = hasMax ? item.Max.toDouble() : 0, minV = hasMin ? item.Min.toDouble() : 0;
    // Max below Min, or both 0, is taken as no range given: with 0 and 0 a value of 5 passes. A
    // lone Max of 0 still counts, and then 5 is refused.
    if (hasMax && hasMin && (maxV < minV || (maxV == 0 && minV == 0)))
        return false;
    bool ok = false;
    double v = value.toDouble(&ok);
    // A value that does not read as a number cannot be compared and passes here; setValueList
    // turns away unstorable ones with toStoreValue.
    if (!ok)
        return false;
    return (hasMax && v > maxV) || (hasMin && v < minV);
}

// Checks first, then stores, sends and logs, in that order. The checks return before updateValue,
// so a refused value changes nothing. The send comes before the log so that a failed send can
// return without a change record.
bool CkuvDataDistribute::setValue(unsigned int id, const CkuvVariant &value, bool merge, bool download)
{
    CkuvAbstractDataStorage *s = storage();
    if (!s)
        return false;
    tagStorageData item = s->queryData(id);
    // ID 0 in the returned item means that the storage does not know the id.
    if (item.ID == 0)
        return false;
    if (outOfRange(item, value)) {
        kuvDebug("CkuvDataDistribute::setValue: value of id %u outside its minimum and maximum, refused", id);
        return false;
    }
    unsigned int comm = s->commSource(id);
    // updateValue hands back the value held before, which the change record needs. Writing 42 over
    // 10 gives a record with OldValue 10 and NewValue 42.
    CkuvVariant old = s->updateValue(id, value, merge);
    // Comm source 0 is no device: such values are stored only. A change the
    // machine did not take is reported to the caller and not recorded as made.
    if (download && comm != 0) {
        CkuvAbstractCommSource *source = CkuvCommSourceFactory::get(comm);
        if (!source) {
            kuvDebug("CkuvDataDistribute::setValue: no comm source %u for id %u, value not sent", comm, id);
            return false;
        }
        const int rc = source->downloadParam(id, value);
        if (rc != 0) {
            kuvDebug("CkuvDataDistribute::setValue: sending id %u to comm source %u failed (%d)", id, comm, rc);
            return false;
        }
    }
    // An invalid old or new value leaves no pair to record, so the log is skipped and the call
    // still succeeds.
    if (old.isValid() && value.isValid()) {
        tagRecordData record;
        record.ID = id;
        record.NewValue = value;
        record.OldValue = old;
        record.Date = CkuvDate::currentDate().toJulianDay();
        // Time of day as milliseconds since midnight: 00:01:30 gives 90000. The day itself is in
        // Date as a Julian day number.
        record.Time = static_cast<unsigned long long>(CkuvTime(0, 0, 0).msecsTo(CkuvTime::currentTime()));
        record.UserID = CkuvUserData::currentLoginUser();
        if (CkuvAbstractControlData *records =
                CkuvControlDataFactory::instance()->get(CkuvControlDataFactory::Record))
            records->addRecordLog(record);
    }
    return true;
}

// Turns the name into its id and goes through the id form, so the same checks, send and log apply.
bool CkuvDataDistribute::setValue(const std::string &nameId, const CkuvVariant &value, bool merge, bool download)
{
    CkuvAbstractDataStorage *s = storage();
    return s ? setValue(s->ID(nameId), value, merge, download) : false;
}

// Values pair with ids by position. The whole list is refused when it is too long, uneven or has
// ids the storage cannot place; after that each value is judged alone, and a refused one does not
// hold back the rest.
bool CkuvDataDistribute::setValueList(const std::vector<unsigned int> &ids, const std::vector<CkuvVariant> &values,
                                      bool merge, bool download)
{
    // Exactly 100 entries are still accepted.
    if (ids.size() > MaxListCount) {
        kuvDebug("CkuvDataDistribute::setValueList ID List Count exceed 100");
        return false;
    }
    if (ids.size() != values.size()) {
        kuvDebug("CkuvDataDistribute::setValueList IDS Count Not Equal Datas Count");
        return false;
    }
    CkuvAbstractDataStorage *s = storage();
    if (!s)
        return false;
    // The result is used by index below, comms[i] for ids[i], so a list of another length would
    // pair values with the wrong device.
    CkuvAbstractDataStorage::IdList comms = s->commSourceList(ids);
    if (comms.size() != ids.size()) {
        kuvDebug("CkuvDataDistribute::setValueList Failed, Some IDs Not Found ");
        return false;
    }
    // Only what can be sent is stored: values outside their limits or of no
    // storable kind are left out of both.
    std::vector<unsigned int> keptIds;
    std::vector<CkuvVariant> keptValues;
    std::map<unsigned int, std::map<unsigned int, CkuvVariant>> bySource;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        tagStorageData item = s->queryData(ids[i]);
        if (item.ID == 0 || outOfRange(item, values[i]) || !s->toStoreValue(item.ValueT, values[i]).isValid()) {
            kuvDebug("CkuvDataDistribute::setValueList: value of id %u refused", ids[i]);
            continue;
        }
        keptIds.push_back(ids[i]);
        keptValues.push_back(values[i]);
        // Grouping gives each comm source one downloadParam call with all its values. The map is
        // ordered, so sources are served by rising number.
        bySource[comms[i]].emplace(ids[i], values[i]);
    }
    s->updateValueList(keptIds, keptValues, merge);
    bool sent = true;
    if (download)
        for (const auto &group : bySource) {
            if (group.first == 0)
                continue;
            CkuvAbstractCommSource *source = CkuvCommSourceFactory::get(group.first);
            // A source that cannot be found counts as a failed send with -1. The loop goes on, so
            // one failing source does not keep the others from getting their values.
            const int rc = source ? source->downloadParam(group.second) : -1;
            if (rc != 0) {
                kuvDebug("CkuvDataDistribute::setValueList: sending %zu values to comm source %u failed (%d)",
                         group.second.size(), group.first, rc);
                sent = false;
            }
        }
    // True only when all values were accepted and each send worked. For ids 203, 204, 202 with 7,
    // 8, 500 and a Max of 100, two values are kept and the result is false because 2 is not 3.
    return sent && keptIds.size() == ids.size();
}

// The counts are checked on the names before the storage is asked for ids, so a list that is too
// long costs no lookup.
bool CkuvDataDistribute::setValueList(const std::vector<std::string> &nameIds, const std::vector<CkuvVariant> &values,
                                      bool merge, bool download)
{
    if (nameIds.size() > MaxListCount) {
        kuvDebug("CkuvDataDistribute::setValueList ID List Count exceed 100");
        return false;
    }
    if (nameIds.size() != values.size()) {
        kuvDebug("CkuvDataDistribute::setValueList IDS Count Not Equal Datas Count");
        return false;
    }
    CkuvAbstractDataStorage *s = storage();
    return s ? setValueList(s->IDList(nameIds), values, merge, download) : false;
}

CkuvVariant CkuvDataDistribute::value(unsigned int id) const
{
    CkuvAbstractDataStorage *s = storage();
    return s ? s->queryValue(id) : CkuvVariant();
}

CkuvVariant CkuvDataDistribute::value(const std::string &nameId) const
{
    CkuvAbstractDataStorage *s = storage();
    return s ? s->queryValue(nameId) : CkuvVariant();
}

std::vector<CkuvVariant> CkuvDataDistribute::valueList(const std::vector<unsigned int> &ids) const
{
    CkuvAbstractDataStorage *s = storage();
    return s ? s->queryValueList(ids) : std::vector<CkuvVariant>();
}

std::vector<CkuvVariant> CkuvDataDistribute::valueList(const std::vector<std::string> &nameIds) const
{
    CkuvAbstractDataStorage *s = storage();
    return s ? s->queryValueList(nameIds) : std::vector<CkuvVariant>();
}

// Read through queryData, the same item that outOfRange checks against, so this is the limit
// setValue applies.
CkuvVariant CkuvDataDistribute::maxValue(unsigned int id) const
{
    CkuvAbstractDataStorage *s = storage();
    return s ? s->queryData(id).Max : CkuvVariant();
}

CkuvVariant CkuvDataDistribute::maxValue(const std::string &nameId) const
{
    CkuvAbstractDataStorage *s = storage();
    return s ? s->queryData(nameId).Max : CkuvVariant();
}

CkuvVariant CkuvDataDistribute::minValue(unsigned int id) const
{
    CkuvAbstractDataStorage *s = storage();
    return s ? s->queryData(id).Min : CkuvVariant();
}

CkuvVariant CkuvDataDistribute::minValue(const std::string &nameId) const
{
    CkuvAbstractDataStorage *s = storage();
    return s ? s->queryData(nameId).Min : CkuvVariant();
}

std::vector<CkuvVariant> CkuvDataDistribute::maxValueList(const std::vector<unsigned int> &ids) const
{
    CkuvAbstractDataStorage *s = storage();
    return s ? s->queryFieldList(ids, "Max", CkuvAbstractDataStorage::DefaultField) : std::vector<CkuvVariant>();
}

std::vector<CkuvVariant> CkuvDataDistribute::minValueList(const std::vector<std::string> &nameIds) const
{
    CkuvAbstractDataStorage *s = storage();
    return s ? s->queryFieldList(nameIds, "Min", CkuvAbstractDataStorage::DefaultField) : std::vector<CkuvVariant>();
}

// Writes the Max field of the stored item; the next setValue on the same storage reads it through
// queryData and judges by it.
void CkuvDataDistribute::setMaxValue(unsigned int id, const CkuvVariant &value)
{
    if (CkuvAbstractDataStorage *s = storage())
        s->updateField(id, "Max", value, true);
}

void CkuvDataDistribute::setMinValue(unsigned int id, const CkuvVariant &value)
{
    if (CkuvAbstractDataStorage *s = storage())
        s->updateField(id, "Min", value, true);
}

void CkuvDataDistribute::setMaxValue(const std::string &nameId, const CkuvVariant &value)
{
    // updateField is called with an id, so the name is resolved first; the getters hand the name
    // to the storage as it is.
    if (CkuvAbstractDataStorage *s = storage())
        s->updateField(s->ID(nameId), "Max", value, true);
}

void CkuvDataDistribute::setMinValue(const std::string &nameId, const CkuvVariant &value)
{
    if (CkuvAbstractDataStorage *s = storage())
        s->updateField(s->ID(nameId), "Min", value, true);
}

void CkuvDataDistribute::setMaxValueList(const std::vector<unsigned int> &ids, const std::vector<CkuvVariant> &values)
{
    if (CkuvAbstractDataStorage *s = storage())
        s->updateFieldList(ids, "Max", values, true);
}

void CkuvDataDistribute::setMinValueList(const std::vector<unsigned int> &ids, const std::vector<CkuvVariant> &values)
{
    if (CkuvAbstractDataStorage *s = storage())
        s->updateFieldList(ids, "Min", values, true);
}

void CkuvDataDistribute::setMaxValueList(const std::vector<std::string> &nameIds, const std::vector<CkuvVariant> &values)
{
    if (CkuvAbstractDataStorage *s = storage())
        s->updateFieldList(s->IDList(nameIds), "Max", values, true);
}

void CkuvDataDistribute::setMinValueList(const std::vector<std::string> &nameIds, const std::vector<CkuvVariant> &values)
{
    if (CkuvAbstractDataStorage *s = storage())
        s->updateFieldList(s->IDList(nameIds), "Min", values, true);
}

CkuvDataDistributeFactory *CkuvDataDistributeFactory::m_factory = nullptr;
CkuvDataDistribute *CkuvDataDistributeFactory::m_data = nullptr;

namespace {
// Made once, under this lock, whichever thread asks first.
CkuvMutex &factoryMutex()
{
    // Allocated and never deleted, so the lock still exists when shutdown() is called late, from
    // the destructor of some static object.
    static CkuvMutex *mutex = new CkuvMutex;
    return *mutex;
}
} // namespace

CkuvDataDistributeFactory *CkuvDataDistributeFactory::instance()
{
    CkuvMutexLocker<CkuvMutex> locker(&factoryMutex());
    if (!m_factory)
        m_factory = new CkuvDataDistributeFactory;
    return m_factory;
}

// Both pointers are taken and cleared under the lock, so a get() running alongside makes a new
// distributor rather than returning the one being deleted. Pointers handed out before are dead
// afterwards. A second call deletes null, which does nothing.
void CkuvDataDistributeFactory::shutdown()
{
    CkuvDataDistributeFactory *factory;
    CkuvDataDistribute *data;
    {
        CkuvMutexLocker<CkuvMutex> locker(&factoryMutex());
        factory = m_factory;
        data = m_data;
        m_factory = nullptr;
        m_data = nullptr;
    }
    delete data;
    delete factory;
}

void CkuvDataDistributeFactory::ruinInstance()
{
    shutdown();
}

// Makes the factory itself instead of calling instance(), which would take the same lock again.
// The returned object stays owned here until shutdown().
CkuvDataDistribute *CkuvDataDistributeFactory::get()
{
    CkuvMutexLocker<CkuvMutex> locker(&factoryMutex());
    if (!m_factory)
        m_factory = new CkuvDataDistributeFactory;
    if (!m_data)
        m_data = new CkuvDataDistribute;
    return m_data;
}

} // namespace Zarvik
