/*
 * Forwards the whole storage interface to one owned CkuvMemoryDataStorage and adds the locking
 * around it. A query takes the wrapped storage's mutex, a change goes between its lockWrites() and
 * unlockWrites(), and the same method is then called on the wrapped object with the same
 * arguments. The methods do not call each other, so a call takes the lock at most once. Reading a
 * value by id tries an unlocked read first, and hasLocalDB() takes no lock at all. Each call is
 * atomic by itself; a sequence of calls is not.
 */
#pragma once
// The storage that the programs use: a memory storage called under its lock,
// so that several threads and the mirror's sync cycle can share it.

#include "datastorage/kuvmemorydatastorage.h"

namespace Zarvik {

// A new method here needs the guard that fits it: WriteGuard if it can change items, Guard if it
// only reads. It should call m_storage and not another method of this class, which would ask for
// the lock again while it is held.
class KUV_EXPORT CkuvSafeMemoryStorage : public CkuvAbstractDataStorage {
public:
    explicit CkuvSafeMemoryStorage(CkuvObject *parent = nullptr);
    // The same over a memory storage mirrored elsewhere (tests, tools).
    CkuvSafeMemoryStorage(const std::string &mirrorPath, CkuvObject *parent, int mirrorInterval);
    ~CkuvSafeMemoryStorage() override;

    using CkuvAbstractDataStorage::commSourceList;
    using CkuvAbstractDataStorage::loadLocalDB;

    std::string nameID(unsigned int id) const override;
    unsigned int ID(const std::string &name) const override;
    unsigned int commSource(unsigned int id) const override;
    unsigned int commSource(const std::string &name) const override;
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
    // The one query that may finish without the lock, so it can run beside a writer; the overload
    // taking a name cannot.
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
    ValueList queryFieldListBetween(unsigned int low, unsigned int high, const std::string &field, FieldType type) const override;
    // No default arguments are declared here, and these declarations hide the base's overloads of
    // the same name, so a call on this type has to state merge itself.
    CkuvVariant updateValue(unsigned int id, const CkuvVariant &value, bool merge) override;
    CkuvVariant updateValue(const std::string &name, const CkuvVariant &value, bool merge) override;
    void updateField(unsigned int id, const std::string &field, const CkuvVariant &value, bool merge) override;
    void updateField(const std::string &name, const std::string &field, const CkuvVariant &value, bool merge) override;
    void updateData(const tagStorageData &data, bool merge) override;
    void updateValueList(const IdList &ids, const ValueList &values, bool merge) override;
    void updateFieldList(const IdList &ids, const std::string &field, const ValueList &values, bool merge) override;
    void updateValueList(const NameList &names, const ValueList &values, bool merge) override;
    void updateFieldList(const NameList &names, const std::string &field, const ValueList &values, bool merge) override;
    void updateDataList(const DataList &datas, bool merge) override;
    ValueList queryValueListByField(const std::string &field, FieldType type, const CkuvVariant &value, Operator op) const override;
    DataList queryDataListByField(const std::string &field, FieldType type, const CkuvVariant &value, Operator op) const override;
    void reset() override;
    void readConfigFile(const std::string &path, bool restore) override;
    bool hasLocalDB() const override;
    // Declaring this name hides the base's overloads; the using declaration above brings them
    // back, so lists of ids and lists of names are both accepted on this type. The same goes for
    // loadLocalDB.
    virtual IdList commSourceList(const NameList &names);
    virtual bool loadLocalDB();

    // Calls made through this pointer bypass the guards of this class, so the caller has to do the
    // locking. The pointer stays owned by this object and is valid only as long as it lives.
    CkuvMemoryDataStorage *memoryStorage() const { return m_storage; }

private:
    // Set once in the constructor and deleted in the destructor, so the methods use it without a
    // null check. Being a pointer to non-const, it lets the const queries lock the mutex.
    CkuvMemoryDataStorage *m_storage;
};

} // namespace Zarvik
