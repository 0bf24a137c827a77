// Threads: every call holds the item lock, but for queryValue(id), which
// reads the value slots without it; writers also queue their data-sensor
// events under it (see CkuvMemoryDataStorage).

#include "datastorage/kuvsafememorystorage.h"

namespace Zarvik {

// Every other call holds the wrapped storage's lock for its whole length.
typedef CkuvMutexLocker<CkuvMutex> Guard;

namespace {

// Holds the item lock for one change, data-sensor events queued included.
class WriteGuard {
public:
    // Called as the first statement of a changing method, so the whole change falls between
    // lockWrites() and unlockWrites(). The storage must outlive the guard, which keeps a bare
    // pointer to it.
    explicit WriteGuard(CkuvMemoryDataStorage *storage) : m_storage(storage) { m_storage->lockWrites(); }
    // Runs on each way out of the method, an exception included, so that every lockWrites() gets
    // its unlockWrites().
    ~WriteGuard() { m_storage->unlockWrites(); }
    // A copied guard would call unlockWrites() a second time for a single lockWrites(), so copying
    // does not compile.
    WriteGuard(const WriteGuard &) = delete;
    WriteGuard &operator=(const WriteGuard &) = delete;

private:
    CkuvMemoryDataStorage *m_storage;
};

} // namespace

CkuvSafeMemoryStorage::CkuvSafeMemoryStorage(CkuvObject *parent) : CkuvAbstractDataStorage(parent)
{
    storeherits("CkuvSafeMemoryStorage");
    // Created with a null parent, so its lifetime hangs on this object alone: the destructor here
    // deletes it. The parent argument goes to the base class and concerns the wrapper, not the
    // wrapped storage.
    m_storage = new CkuvMemoryDataStorage(nullptr);
}

CkuvSafeMemoryStorage::CkuvSafeMemoryStorage(const std::string &mirrorPath, CkuvObject *parent, int mirrorInterval)
    : CkuvAbstractDataStorage(parent)
{
    storeherits("CkuvSafeMemoryStorage");
    // The argument order differs from this constructor's: path, parent, interval. The null in the
    // middle keeps ownership with this object, as in the other constructor; path and interval go
    // on unchanged.
    m_storage = new CkuvMemoryDataStorage(mirrorPath, nullptr, mirrorInterval);
}

CkuvSafeMemoryStorage::~CkuvSafeMemoryStorage()
{
    // The lock is reached through the storage deleted here, so no guard can cover this step. Other
    // threads must have finished their calls on this object, and users of memoryStorage() must
    // have dropped the pointer, before destruction starts.
    delete m_storage;
}

std::string CkuvSafeMemoryStorage::nameID(unsigned int id) const
{
    Guard guard(m_storage->mutex());
    // The result is built before the guard is destroyed, so the string is complete by the time a
    // writer can get the lock. The same order holds for the other locked queries that return a
    // value.
    return m_storage->nameID(id);
}

unsigned int CkuvSafeMemoryStorage::ID(const std::string &name) const
{
    Guard guard(m_storage->mutex());
    // The id is current only while the lock is held. A caller that passes it to a second call
    // takes the lock twice, and the item may be deleted or replaced in between; the overloads
    // taking a name do both steps in one locked call.
    return m_storage->ID(name);
}

unsigned int CkuvSafeMemoryStorage::commSource(unsigned int id) const
{
    Guard guard(m_storage->mutex());
    return m_storage->commSource(id);
}

unsigned int CkuvSafeMemoryStorage::commSource(const std::string &name) const
{
    Guard guard(m_storage->mutex());
    return m_storage->commSource(name);
}

CkuvSafeMemoryStorage::NameList CkuvSafeMemoryStorage::nameIDList(const IdList &ids) const
{
    Guard guard(m_storage->mutex());
    // One lock covers the whole list, so the names belong to a single state of the storage. Asking
    // for 100 ids one by one would take the lock 100 times and could mix states from before and
    // after a change.
    return m_storage->nameIDList(ids);
}

CkuvSafeMemoryStorage::IdList CkuvSafeMemoryStorage::IDList(const NameList &names) const
{
    Guard guard(m_storage->mutex());
    return m_storage->IDList(names);
}

CkuvSafeMemoryStorage::IdList CkuvSafeMemoryStorage::commSourceList(const IdList &ids) const
{
    Guard guard(m_storage->mutex());
    return m_storage->commSourceList(ids);
}

void CkuvSafeMemoryStorage::insertData(const tagStorageData &data)
{
    WriteGuard guard(m_storage);
    // Changes go through WriteGuard and not through Guard: the plain locker takes only the mutex,
    // while lockWrites() and unlockWrites() also bracket the data-sensor events queued by the
    // change.
    m_storage->insertData(data);
}

void CkuvSafeMemoryStorage::insertDataList(const DataList &datas)
{
    WriteGuard guard(m_storage);
    // The list goes in under one lock, so a locked query finds the storage as it was before the
    // call or after it, not with half of the entries.
    m_storage->insertDataList(datas);
}

void CkuvSafeMemoryStorage::deleteData(unsigned int id)
{
    WriteGuard guard(m_storage);
    m_storage->deleteData(id);
}

void CkuvSafeMemoryStorage::deleteData(const std::string &name)
{
    WriteGuard guard(m_storage);
    m_storage->deleteData(name);
}

void CkuvSafeMemoryStorage::deleteDataList(const IdList &ids)
{
    WriteGuard guard(m_storage);
    m_storage->deleteDataList(ids);
}

void CkuvSafeMemoryStorage::deleteDataList(const NameList &names)
{
    WriteGuard guard(m_storage);
    m_storage->deleteDataList(names);
}

void CkuvSafeMemoryStorage::deleteDataList(unsigned int value, Operator op)
{
    WriteGuard guard(m_storage);
    m_storage->deleteDataList(value, op);
}

void CkuvSafeMemoryStorage::deleteDataListBetween(unsigned int low, unsigned int high)
{
    WriteGuard guard(m_storage);
    m_storage->deleteDataListBetween(low, high);
}

// The field name comes by value, unlike in the other field methods, because the signature has to
// match the base class's virtual for the override to hold.
void CkuvSafeMemoryStorage::deleteDataListByField(std::string field, FieldType type, const CkuvVariant &value, Operator op)
{
    WriteGuard guard(m_storage);
    m_storage->deleteDataListByField(field, type, value, op);
}

CkuvVariant CkuvSafeMemoryStorage::queryValue(unsigned int id) const
{
    // The frequent read takes no lock, so it does not hold up the writers.
    CkuvVariant value;
    // A true result means that value has been filled and the call ends without touching the mutex.
    // On false, whatever value holds is ignored and the question is put again under the lock, so
    // the locked path decides the answer in that case.
    if (m_storage->readValueUnlocked(id, &value))
        return value;
    Guard guard(m_storage->mutex());
    return m_storage->queryValue(id);
}

CkuvVariant CkuvSafeMemoryStorage::queryValue(const std::string &name) const
{
    Guard guard(m_storage->mutex());
    // The name overload goes straight to the lock; only the id overload tries the unlocked read
    // first. Code that reads one item often gets the shorter path by keeping its id.
    return m_storage->queryValue(name);
}

CkuvSafeMemoryStorage::ValueList CkuvSafeMemoryStorage::queryValueList(const IdList &ids) const
{
    Guard guard(m_storage->mutex());
    // Values read here come from one locked call, whereas a loop over queryValue(id) may read each
    // value at a different moment. Use the list where the values have to fit together.
    return m_storage->queryValueList(ids);
}

CkuvSafeMemoryStorage::ValueList CkuvSafeMemoryStorage::queryValueList(const NameList &names)
{
    Guard guard(m_storage->mutex());
    return m_storage->queryValueList(names);
}

tagStorageData CkuvSafeMemoryStorage::queryData(unsigned int id) const
{
    Guard guard(m_storage->mutex());
    // The record is returned by value, so the caller reads its fields after the lock is gone
    // without a later update changing them underneath.
    return m_storage->queryData(id);
}

tagStorageData CkuvSafeMemoryStorage::queryData(const std::string &name) const
{
    Guard guard(m_storage->mutex());
    return m_storage->queryData(name);
}

CkuvSafeMemoryStorage::DataList CkuvSafeMemoryStorage::queryDataList(const IdList &ids) const
{
    Guard guard(m_storage->mutex());
    return m_storage->queryDataList(ids);
}

CkuvSafeMemoryStorage::DataList CkuvSafeMemoryStorage::queryDataList(const NameList &names) const
{
    Guard guard(m_storage->mutex());
    return m_storage->queryDataList(names);
}

CkuvVariant CkuvSafeMemoryStorage::queryField(unsigned int id, const std::string &field, FieldType type) const
{
    Guard guard(m_storage->mutex());
    return m_storage->queryField(id, field, type);
}

CkuvVariant CkuvSafeMemoryStorage::queryField(const std::string &name, const std::string &field, FieldType type) const
{
    Guard guard(m_storage->mutex());
    return m_storage->queryField(name, field, type);
}

CkuvSafeMemoryStorage::ValueList CkuvSafeMemoryStorage::queryFieldList(const IdList &ids, const std::string &field, FieldType type) const
{
    Guard guard(m_storage->mutex());
    return m_storage->queryFieldList(ids, field, type);
}

CkuvSafeMemoryStorage::ValueList CkuvSafeMemoryStorage::queryFieldList(const NameList &names, const std::string &field, FieldType type) const
{
    Guard guard(m_storage->mutex());
    return m_storage->queryFieldList(names, field, type);
}

CkuvSafeMemoryStorage::ValueList CkuvSafeMemoryStorage::queryValueList(unsigned int value, Operator op) const
{
    Guard guard(m_storage->mutex());
    return m_storage->queryValueList(value, op);
}

CkuvSafeMemoryStorage::DataList CkuvSafeMemoryStorage::queryDataList(unsigned int value, Operator op) const
{
    Guard guard(m_storage->mutex());
    return m_storage->queryDataList(value, op);
}

CkuvSafeMemoryStorage::ValueList CkuvSafeMemoryStorage::queryValueListBetween(unsigned int low, unsigned int high) const
{
    Guard guard(m_storage->mutex());
    // The bounds go on as given: low and high are neither swapped nor checked at this level, so
    // their meaning, ends included, is settled by the wrapped storage.
    return m_storage->queryValueListBetween(low, high);
}

CkuvSafeMemoryStorage::DataList CkuvSafeMemoryStorage::queryDataListBetween(unsigned int low, unsigned int high) const
{
    Guard guard(m_storage->mutex());
    return m_storage->queryDataListBetween(low, high);
}

CkuvSafeMemoryStorage::ValueList CkuvSafeMemoryStorage::queryFieldList(unsigned int value, const std::string &field, FieldType type, Operator op) const
{
    Guard guard(m_storage->mutex());
    return m_storage->queryFieldList(value, field, type, op);
}

CkuvSafeMemoryStorage::ValueList CkuvSafeMemoryStorage::queryFieldListBetween(unsigned int low, unsigned int high, const std::string &field, FieldType type) const
{
    Guard guard(m_storage->mutex());
    return m_storage->queryFieldListBetween(low, high, field, type);
}

CkuvVariant CkuvSafeMemoryStorage::updateValue(unsigned int id, const CkuvVariant &value, bool merge)
{
    WriteGuard guard(m_storage);
    // Change and returned value belong to the same locked section, so no other locked writer gets
    // in between the two. A separate queryValue() after the update could already show another
    // thread's value.
    return m_storage->updateValue(id, value, merge);
}

CkuvVariant CkuvSafeMemoryStorage::updateValue(const std::string &name, const CkuvVariant &value, bool merge)
{
    WriteGuard guard(m_storage);
    // Finding the item by name and changing it happen under one lock, so the name cannot come to
    // mean another item halfway.
    return m_storage->updateValue(name, value, merge);
}

void CkuvSafeMemoryStorage::updateField(unsigned int id, const std::string &field, const CkuvVariant &value, bool merge)
{
    WriteGuard guard(m_storage);
    m_storage->updateField(id, field, value, merge);
}

void CkuvSafeMemoryStorage::updateField(const std::string &name, const std::string &field, const CkuvVariant &value, bool merge)
{
    WriteGuard guard(m_storage);
    m_storage->updateField(name, field, value, merge);
}

void CkuvSafeMemoryStorage::updateData(const tagStorageData &data, bool merge)
{
    WriteGuard guard(m_storage);
    m_storage->updateData(data, merge);
}

void CkuvSafeMemoryStorage::updateValueList(const IdList &ids, const ValueList &values, bool merge)
{
    WriteGuard guard(m_storage);
    // Both lists are handed on as they are; their lengths are not compared here. The lock spans
    // the whole batch, so a long one holds up the other locked calls until it ends.
    m_storage->updateValueList(ids, values, merge);
}

void CkuvSafeMemoryStorage::updateFieldList(const IdList &ids, const std::string &field, const ValueList &values, bool merge)
{
    WriteGuard guard(m_storage);
    m_storage->updateFieldList(ids, field, values, merge);
}

void CkuvSafeMemoryStorage::updateValueList(const NameList &names, const ValueList &values, bool merge)
{
    WriteGuard guard(m_storage);
    m_storage->updateValueList(names, values, merge);
}

void CkuvSafeMemoryStorage::updateFieldList(const NameList &names, const std::string &field, const ValueList &values, bool merge)
{
    WriteGuard guard(m_storage);
    m_storage->updateFieldList(names, field, values, merge);
}

void CkuvSafeMemoryStorage::updateDataList(const DataList &datas, bool merge)
{
    WriteGuard guard(m_storage);
    m_storage->updateDataList(datas, merge);
}

CkuvSafeMemoryStorage::ValueList CkuvSafeMemoryStorage::queryValueListByField(const std::string &field, FieldType type, const CkuvVariant &value, Operator op) const
{
    Guard guard(m_storage->mutex());
    return m_storage->queryValueListByField(field, type, value, op);
}

CkuvSafeMemoryStorage::DataList CkuvSafeMemoryStorage::queryDataListByField(const std::string &field, FieldType type, const CkuvVariant &value, Operator op) const
{
    Guard guard(m_storage->mutex());
    return m_storage->queryDataListByField(field, type, value, op);
}

void CkuvSafeMemoryStorage::reset()
{
    WriteGuard guard(m_storage);
    m_storage->reset();
}

void CkuvSafeMemoryStorage::readConfigFile(const std::string &path, bool restore)
{
    WriteGuard guard(m_storage);
    // The lock is held for the whole call, file reading included, so locked calls from other
    // threads wait until it returns. A read by id still goes on wherever readValueUnlocked()
    // succeeds.
    m_storage->readConfigFile(path, restore);
}

bool CkuvSafeMemoryStorage::hasLocalDB() const
{
    // Asked every second on the GUI thread: it must not wait for the storage's
    // lock nor for a mirror transaction, and the mirror's flag needs neither.
    return m_storage->hasLocalDB();
}

// Not const, unlike the overload taking ids, so it cannot be called through a const reference. It
// only needs Guard, as it queries and changes nothing through this class.
CkuvSafeMemoryStorage::IdList CkuvSafeMemoryStorage::commSourceList(const NameList &names)
{
    Guard guard(m_storage->mutex());
    return m_storage->commSourceList(names);
}

bool CkuvSafeMemoryStorage::loadLocalDB()
{
    // Loading counts as a change, hence WriteGuard and not Guard, although the method returns a
    // result like a query.
    WriteGuard guard(m_storage);
    return m_storage->loadLocalDB();
}

} // namespace Zarvik
