#pragma once
// The storage that holds every machine data item in memory, by id and by
// name, and mirrors its changes once a second into "kuvmem.db".

#include "datastorage/kuvabstractdatastorage.h"
#include "datastorage/kuvmemorydb.h"
#include "kernel/messaging/kuvdatasensor.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zarvik {

class CkuvValueSlots;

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
    // Loads the dictionary; the mirror is rebuilt through
    // CkuvMemoryDB::rebuildLater(), or read back (restore).
    void readConfigFile(const std::string &path, bool restore) override;
    bool hasLocalDB() const override;
    // Threads: called bare, this class is for one thread; it then takes its
    // lock only in syncToMemoryDB() and to queue its data-sensor events.
    // CkuvSafeMemoryStorage holds mutex() around every call (writers through
    // lockWrites()) but readValueUnlocked(). mutex() guards the items and the queue of data-sensor
    // events that a write fills while it changes them, so the events of one
    // id keep the order of the writes; the data sensor takes the queue in
    // (its lock, then mutex()) before it touches its own pending events.
    CkuvMutex *mutex() override;
    // Takes mutex() for a change made through this storage's operations;
    // unlockWrites() releases it and, after a change was queued, attaches
    // the feed to the data sensor (which may make the sensor).
    void lockWrites();
    void unlockWrites();
    // Reads id's value without the lock, from any thread, while writers hold
    // it: true with *value as queryValue(id) gives it at some moment of the
    // call; false when the value is not held in place (a text, say) and the
    // caller must ask queryValue(id) under mutex().
    bool readValueUnlocked(unsigned int id, CkuvVariant *value) const;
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
    const DataList &heldList() const { return *m_held; }

protected:
    void timerEvent(CkuvTimerEvent *event) override;

private:
    // A record with its slot in the sensor feed's queue (see
    // CkuvDataSensorFeed). The slot comes first, in the cache line of the
    // hash node's key, so that a write touches no extra line for it.
    struct FeedMark {
        kuint64 feedMark = 0;
    };
    struct Item : FeedMark, tagStorageData {
        Item() = default;
        Item(const tagStorageData &r) : tagStorageData(r) {}
    };
    typedef std::unordered_map<unsigned int, Item> IdIndex;
    typedef std::unordered_map<std::string, unsigned int> NameIndex;

    void init(const std::string &mirrorPath, int mirrorInterval);
    const Item *present(unsigned int id) const;
    Item *present(unsigned int id);
    void ensureIndexes();
    void fillIndexes(const DataList &records);
    // Queues the change of r's value for the application's data sensor.
    void post(Item &r, bool merge);
    // Every change of an item's value or of whether it is present ends here,
    // so that the lock-free reads follow the items.
    void publish(const tagStorageData &r);
    void publishAll();
    // Stores the value as r's type stores it and marks the item for the
    // mirror, when it is not null and differs from r's; true when stored.
    bool storeValue(tagStorageData &r, const CkuvVariant &value);
    IdList selectByField(const std::string &field, const CkuvVariant &value, Operator op) const;

    IdList validID(unsigned int low, unsigned int high) const;
    IdList validID(unsigned int value, Operator op) const;
    IdList validIDByBlock(unsigned int value, Operator op) const;
    IdList validIDByDirty(unsigned int value, Operator op) const;

    IdIndex *m_ids = nullptr;
    NameIndex *m_names = nullptr;
    CkuvValueSlots *m_slots;                 // its slots written under m_mutex, read without it
    // What the mirror was last built from; shared with a rebuild under way,
    // so it is replaced, never changed in place.
    std::shared_ptr<const DataList> m_held = std::make_shared<const DataList>();
    // What a writer changes on every write starts a cache line of its own:
    // the lock-free readers (which read m_slots) must not pull it away.
    alignas(64) CkuvMutex m_mutex;
    bool m_writeLocked = false;              // under m_mutex: a writer holds it
    bool m_posted = false;                   // under m_mutex: the writer queued an event
    CkuvDataSensorFeed m_feed{&m_mutex};     // destroyed before m_mutex
    CkuvMemoryDB *m_memoryDB = nullptr;
    int m_timerId = -1;
    std::string m_configFailure;
};

} // namespace Zarvik
