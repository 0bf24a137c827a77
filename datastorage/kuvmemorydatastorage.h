#pragma once
// The storage that holds every machine data item in memory, by id and by
// name, and mirrors its changes once a second into "kuvmem.db".

#include "datastorage/kuvabstractdatastorage.h"
#include "datastorage/kuvmemorydb.h"
#include "kernel/messaging/kuvdatasensor.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace Zarvik {

class KUV_EXPORT CkuvMemoryDataStorage : public CkuvAbstractDataStorage {
public:
    explicit CkuvMemoryDataStorage(CkuvObject *parent = nullptr);
    // The same with the mirror on another file (tests, tools).
    CkuvMemoryDataStorage(const std::string &mirrorPath, CkuvObject *parent, int mirrorInterval);
    ~CkuvMemoryDataStorage() override;

    using CkuvAbstractDataStorage::commSourceList;
    using CkuvAbstractDataStorage::loadLocalDB;

    std::string nameID(unsigned int id) const override;
    unsigned int ID(const std::string &name) const override;
    unsigned int commSource(unsigned int id) const override;
    unsigned int commSource(const std::string &name) const override;
    CkuvVariant toStoreValue(unsigned char valueType, const CkuvVariant &value) const override;
    NameList nameIDList(const IdList &ids) const override;
    IdList IDList(const NameList &names) const override;
    IdList commSourceList(const IdList &ids) const override;
    void insertData(const tagStorageData &data) override;
    void insertDataList(const DataList &datas) override;
    void deleteData(unsigned int id) override;
    void deleteData(const std::string &name) override;
    void deleteDataList(const IdList &ids) override;
    void deleteDataList(const NameList &names) override;
    void deleteDataList(unsigned int value, Operator op) override;
    void deleteDataListBetween(unsigned int low, unsigned int high) override;
    void deleteDataListByField(std::string field, FieldType type, const CkuvVariant &value, Operator op) override;
    CkuvVariant queryValue(unsigned int id) const override;
    CkuvVariant queryValue(const std::string &name) const override;
    ValueList queryValueList(const IdList &ids) const override;
    ValueList queryValueList(const NameList &names) override;
    tagStorageData queryData(unsigned int id) const override;
    tagStorageData queryData(const std::string &name) const override;
    DataList queryDataList(const IdList &ids) const override;
    DataList queryDataList(const NameList &names) const override;
    CkuvVariant queryField(unsigned int id, const std::string &field, FieldType type) const override;
    CkuvVariant queryField(const std::string &name, const std::string &field, FieldType type) const override;
    ValueList queryFieldList(const IdList &ids, const std::string &field, FieldType type) const override;
    ValueList queryFieldList(const NameList &names, const std::string &field, FieldType type) const override;
    ValueList queryValueList(unsigned int value, Operator op) const override;
    DataList queryDataList(unsigned int value, Operator op) const override;
    ValueList queryValueListBetween(unsigned int low, unsigned int high) const override;
    DataList queryDataListBetween(unsigned int low, unsigned int high) const override;
    ValueList queryFieldList(unsigned int value, const std::string &field, FieldType type, Operator op) const override;
    ValueList queryFieldListBetween(unsigned int low, unsigned int high, const std::string &field,
                                    FieldType type) const override;
    CkuvVariant updateValue(unsigned int id, const CkuvVariant &value, bool merge) override;
    CkuvVariant updateValue(const std::string &name, const CkuvVariant &value, bool merge) override;
    void updateField(unsigned int id, const std::string &field, const CkuvVariant &value, bool merge) override;
    void updateField(const std::string &name, const std::string &field, const CkuvVariant &value, bool merge) override;
    void updateData(const tagStorageData &data, bool merge) override;
    // The batch entry point: every value stored, then every change posted.
    void updateValueList(const IdList &ids, const ValueList &values, bool merge) override;
    void updateFieldList(const IdList &ids, const std::string &field, const ValueList &values, bool merge) override;
    void updateValueList(const NameList &names, const ValueList &values, bool merge) override;
    void updateFieldList(const NameList &names, const std::string &field, const ValueList &values,
                         bool merge) override;
    void updateDataList(const DataList &datas, bool merge) override;
    ValueList queryValueListByField(const std::string &field, FieldType type, const CkuvVariant &value,
                                    Operator op) const override;
    DataList queryDataListByField(const std::string &field, FieldType type, const CkuvVariant &value,
                                  Operator op) const override;
    void reset() override;
    void readConfigFile(const std::string &path, bool restore) override;
    bool hasLocalDB() const override;
    // Threads: this class takes no lock of its own except in
    // syncToMemoryDB(); CkuvSafeMemoryStorage locks around every call.
    // mutex() guards the items: readers hold it. Writers hold writeMutex()
    // (taken first) for the whole change and mutex() only while they change
    // the items, so readers wait for stores only; under writeMutex() the
    // items may be read without mutex(). Events go to the data sensor with
    // mutex() released and writeMutex() held, so the events of one id keep
    // the order of the writes.
    CkuvMutex *mutex() override;
    CkuvMutex *writeMutex() { return &m_writeMutex; }
    // updateValue for a writer holding writeMutex() and not mutex():
    // conversion and comparison run unlocked, the store under mutex(), the
    // post after it.
    CkuvVariant writeValue(unsigned int id, const CkuvVariant &value, bool merge);
    // Between the two, posts wait in a list; postDeferred() sends them in
    // order (writeMutex() held, mutex() not).
    void deferPosts() { m_deferPosts = true; }
    void postDeferred();
    virtual IdList commSourceList(const NameList &names);
    virtual bool loadLocalDB();

    bool readJsonFile(const std::string &path);
    bool readDBFile(const std::string &path);
    bool createLocalDB();
    void syncToMemoryDB();

    CkuvMemoryDB *memoryDB() const { return m_memoryDB; }
    // The dictionary the last readConfigFile could not load; empty when it
    // loaded. The reason has been written to standard output.
    const std::string &configFailure() const { return m_configFailure; }
    const DataList &heldList() const { return m_held; }

protected:
    void timerEvent(CkuvTimerEvent *event) override;

private:
    typedef std::unordered_map<unsigned int, tagStorageData> IdIndex;
    typedef std::unordered_map<std::string, unsigned int> NameIndex;

    void init(const std::string &mirrorPath, int mirrorInterval);
    const tagStorageData *present(unsigned int id) const;
    tagStorageData *present(unsigned int id);
    void ensureIndexes();
    void fillIndexes(const DataList &records);
    // Posts the change of one id to the application's data sensor, or keeps
    // it for postDeferred().
    void post(unsigned int id, const CkuvVariant &value, bool merge);
    // The value as r's type stores it in *converted; true when it differs from r's.
    bool changedValue(const tagStorageData &r, const CkuvVariant &value, CkuvVariant *converted) const;
    // Stores a converted value and marks the item for the mirror.
    static void commitValue(tagStorageData &r, const CkuvVariant &converted);
    // Stores a changed value (under storeLock, if any) and posts it.
    CkuvVariant setValue(unsigned int id, const CkuvVariant &value, bool merge, CkuvMutex *storeLock);
    IdList selectByField(const std::string &field, const CkuvVariant &value, Operator op) const;

    IdList validID(unsigned int low, unsigned int high) const;
    IdList validID(unsigned int value, Operator op) const;
    IdList validIDByBlock(unsigned int value, Operator op) const;
    IdList validIDByDirty(unsigned int value, Operator op) const;

    IdIndex *m_ids = nullptr;
    NameIndex *m_names = nullptr;
    DataList m_held;
    CkuvMutex m_mutex;
    CkuvMutex m_writeMutex;
    bool m_deferPosts = false;
    std::vector<CkuvDataSensor::tagSensorValue> m_deferred;
    CkuvMemoryDB *m_memoryDB = nullptr;
    int m_timerId = -1;
    std::string m_configFailure;
};

} // namespace Zarvik
