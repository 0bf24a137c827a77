/*
 * Defines the record in which an item travels and the interface through which storages are read
 * and changed. Items are addressed by number or by name, singly, as lists, by comparison with an
 * id or by a field, and the overloads for each form stand side by side. A caller holds a base
 * pointer and the virtual calls reach the concrete storage; where that has no override, the base's
 * empty default answers. Lists of keys and lists of values are parallel: entry i of one belongs to
 * entry i of the other. The mold-set ids are static and shared by all storages.
 */
#pragma once
// One machine data item and the interface every data storage implements.

#include "kernel/kuvglobal.h"
#include "kernel/thread/kuvmutex.h"
#include "kernel/kuvobject.h"
#include "kernel/variant/kuvvariant.h"

#include <array>
#include <string>
#include <vector>

namespace Zarvik {

// Copied by value between storages, mirror and callers, so a copy does not follow later changes. A
// default-made record is the answer for a missing item.
struct tagStorageData {
    unsigned int ID = 0; // 0: no item
    std::string NameID;
    unsigned char CommSource = 0;
    unsigned char DBSource = 0;
    unsigned char RW = 0;
    unsigned char Block = 0;
    // Chooses the type in which the memory storage keeps the four variants below: 3 gives a signed
    // 64-bit integer, 8 a double, 10 a string. A code it does not know turns converted values into
    // null.
    unsigned char ValueT = 0;
    CkuvVariant Value;
    // reset() of the memory storage copies this into Value.
    CkuvVariant DefValue;
    CkuvVariant Max;
    CkuvVariant Min;
    // Drives the sync with the mirror. An item inserted and then changed stays at 1, because the
    // mirror has no row to update yet; an item at 3 is hidden from ordinary lookups although its
    // record still exists.
    unsigned char Dirty = 0; // 0 in step, 1 inserted, 2 changed, 3 deleted
    std::array<CkuvVariant, 8> Extra;
};

// No member is pure virtual, so a storage need only override what it supports. Overriding one
// overload hides the others of that name in the derived class unless it repeats them with a using
// declaration.
class KUV_EXPORT CkuvAbstractDataStorage : public CkuvObject {
public:
    // Any int may be passed: unknown kinds give no storage, unknown operators
    // select nothing.
    enum DataOperatorType : int { FileStorage = 0, MemoryStorage = 1, SafeMemoryStorage = 2 };
    // Numbering starts at 1, so a zero is no operator. The item's side stands on the left: Less
    // with value 5 selects ids below 5.
    enum Operator : int { Equal = 1, NotEqual = 2, Less = 3, Greater = 4, LessEqual = 5, GreaterEqual = 6 };
    enum FieldType : int { DefaultField = 0 };

    typedef std::vector<unsigned int> IdList;
    typedef std::vector<std::string> NameList;
    typedef std::vector<CkuvVariant> ValueList;
    typedef std::vector<tagStorageData> DataList;

    explicit CkuvAbstractDataStorage(CkuvObject *parent = nullptr);
    ~CkuvAbstractDataStorage() override;

    virtual std::string nameID(unsigned int id) const;
    virtual unsigned int ID(const std::string &name) const;
    virtual unsigned int commSource(unsigned int id) const;
    virtual unsigned int commSource(const std::string &name) const;
    // Turns a value into the type an item of valueType is kept in, so that stored values can be
    // compared with each other.
    virtual CkuvVariant toStoreValue(unsigned char valueType, const CkuvVariant &value) const;
    virtual NameList nameIDList(const IdList &ids) const;
    virtual IdList IDList(const NameList &names) const;
    virtual IdList commSourceList(const IdList &ids) const;
    virtual IdList commSourceList(const NameList &names) const;
    virtual void insertData(const tagStorageData &data);
    virtual void insertDataList(const DataList &datas);
    virtual void deleteData(unsigned int id);
    virtual void deleteData(const std::string &name);
    virtual void deleteDataList(const IdList &ids);
    virtual void deleteDataList(const NameList &names);
    virtual void deleteDataList(unsigned int value, Operator op);
    virtual void deleteDataListBetween(unsigned int low, unsigned int high);
    virtual void deleteDataListByField(std::string field, FieldType type, const CkuvVariant &value, Operator op);
    virtual CkuvVariant queryValue(unsigned int id) const;
    virtual CkuvVariant queryValue(const std::string &name) const;
    virtual ValueList queryValueList(const IdList &ids) const;
    // Unlike the other queries this one is not const, and an override has to leave it so: with
    // const added it would be a different function.
    virtual ValueList queryValueList(const NameList &names);
    virtual tagStorageData queryData(unsigned int id) const;
    virtual tagStorageData queryData(const std::string &name) const;
    virtual DataList queryDataList(const IdList &ids) const;
    virtual DataList queryDataList(const NameList &names) const;
    virtual CkuvVariant queryField(unsigned int id, const std::string &field, FieldType type) const;
    virtual CkuvVariant queryField(const std::string &name, const std::string &field, FieldType type) const;
    virtual ValueList queryFieldList(const IdList &ids, const std::string &field, FieldType type) const;
    virtual ValueList queryFieldList(const NameList &names, const std::string &field, FieldType type) const;
    virtual ValueList queryValueList(unsigned int value, Operator op) const;
    virtual DataList queryDataList(unsigned int value, Operator op) const;
    virtual ValueList queryValueListBetween(unsigned int low, unsigned int high) const;
    virtual DataList queryDataListBetween(unsigned int low, unsigned int high) const;
    virtual ValueList queryFieldList(unsigned int value, const std::string &field, FieldType type, Operator op) const;
    virtual ValueList queryFieldListBetween(unsigned int low, unsigned int high, const std::string &field,
                                            FieldType type) const;
    // Returns the value held before the call. merge is passed on to whoever is told of the change
    // and does not affect what is stored.
    virtual CkuvVariant updateValue(unsigned int id, const CkuvVariant &value, bool merge);
    virtual CkuvVariant updateValue(const std::string &name, const CkuvVariant &value, bool merge);
    virtual void updateField(unsigned int id, const std::string &field, const CkuvVariant &value, bool merge);
    virtual void updateField(const std::string &name, const std::string &field, const CkuvVariant &value, bool merge);
    virtual void updateData(const tagStorageData &data, bool merge);
    virtual void updateValueList(const IdList &ids, const ValueList &values, bool merge);
    virtual void updateFieldList(const IdList &ids, const std::string &field, const ValueList &values, bool merge);
    virtual void updateValueList(const NameList &names, const ValueList &values, bool merge);
    virtual void updateFieldList(const NameList &names, const std::string &field, const ValueList &values,
                                 bool merge);
    virtual void updateDataList(const DataList &datas, bool merge);
    virtual ValueList queryValueListByField(const std::string &field, FieldType type, const CkuvVariant &value,
                                            Operator op) const;
    virtual DataList queryDataListByField(const std::string &field, FieldType type, const CkuvVariant &value,
                                          Operator op) const;
    virtual void reset();
    // With restore true the memory storage may put the mirror's last values over the dictionary's;
    // with false the dictionary's values stand when it was loaded.
    virtual void readConfigFile(const std::string &path, bool restore);
    virtual bool loadLocalDB(bool);
    virtual bool hasLocalDB() const;
    // The storage keeps ownership of the lock, and the pointer is of use only as long as the
    // storage lives.
    virtual CkuvMutex *mutex();

    static IdList &moldSetIDList();
    static void setMoldSetIDList(const IdList &ids);

    // Public and unguarded: code that uses it directly and code that uses the two functions above
    // work on the same list.
    static IdList m_moldSetIDList;
};

} // namespace Zarvik
