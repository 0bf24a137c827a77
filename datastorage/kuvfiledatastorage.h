/*
 * Declares a storage for callers that need a valid object and a lock but no data. Its updates lack
 * the merge flag of the base's, and the using declarations keep the base's forms callable beside
 * them, since a function declared here would otherwise hide all base functions of the same name.
 * The number of arguments thus decides which version runs.
 */
#pragma once
// A storage whose operations do nothing; it only has a lock of its own.

#include "datastorage/kuvabstractdatastorage.h"

namespace Zarvik {

class KUV_EXPORT CkuvFileDataStorage : public CkuvAbstractDataStorage {
public:
    explicit CkuvFileDataStorage(CkuvObject *parent = nullptr);
    ~CkuvFileDataStorage() override;

    using CkuvAbstractDataStorage::loadLocalDB;
    using CkuvAbstractDataStorage::updateData;
    using CkuvAbstractDataStorage::updateDataList;
    using CkuvAbstractDataStorage::updateField;
    using CkuvAbstractDataStorage::updateFieldList;
    using CkuvAbstractDataStorage::updateValue;
    using CkuvAbstractDataStorage::updateValueList;

    CkuvMutex *mutex() override;

    // The name has one m, so this does not override commSourceList of the base; each keeps its own
    // answer.
    virtual IdList comSourceList(const IdList &ids);
    virtual IdList comSourceList(const NameList &names);
    virtual CkuvVariant updateValue(unsigned int id, const CkuvVariant &value);
    virtual CkuvVariant updateValue(const std::string &name, const CkuvVariant &value);
    virtual void updateField(unsigned int id, const std::string &field, const CkuvVariant &value);
    virtual void updateField(const std::string &name, const std::string &field, const CkuvVariant &value);
    virtual void updateData(const tagStorageData &data);
    virtual void updateValueList(const IdList &ids, const ValueList &values);
    virtual void updateFieldList(const IdList &ids, const std::string &field, const ValueList &values);
    virtual void updateValueList(const NameList &names, const ValueList &values);
    virtual void updateFieldList(const NameList &names, const std::string &field, const ValueList &values);
    virtual void updateDataList(const DataList &datas);
    // Callable only through this class or one derived from it: the base knows just the form with a
    // bool.
    virtual bool loadLocalDB();

    bool readDBFile(const std::string &path);

private:
    // Lives inside the object, so a pointer from mutex() ends with the storage.
    CkuvMutex m_mutex;
};

} // namespace Zarvik
