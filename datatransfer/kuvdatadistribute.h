/*
 * Checks a value against its item's limits, stores it, sends it to the item's device and, for a
 * single value, logs the change. CkuvDataDistribute works on the storage picked by its operator
 * type; names are resolved to ids or handed on to the storage. CkuvDataDistributeFactory keeps one
 * shared distributor, but separate ones can be made and use the same storage factory.
 */
#pragma once
// The one way an edited value reaches the machine: storage, device, change log.

#include "datastorage/kuvabstractdatastorage.h"

#include <string>
#include <vector>

namespace Zarvik {

class CkuvDBStorageFactory;

class KUV_EXPORT CkuvDataDistribute {
public:
    typedef CkuvAbstractDataStorage::DataOperatorType DataOperatorType;
    // Upper bound on the entries of one setValueList call; a list of 101 is refused whole.
    enum { MaxListCount = 100 };

    CkuvDataDistribute();
    virtual ~CkuvDataDistribute() {}

    // Changes this object only, but the one from CkuvDataDistributeFactory::get() is shared, so
    // there the change reaches its other users too.
    void setDataOperatorType(DataOperatorType type) { m_type = type; }
    DataOperatorType dataOperatorType() const { return m_type; }

    // False when the value is refused (unknown id, outside the item's limits).
    bool setValue(unsigned int id, const CkuvVariant &value, bool merge = true, bool download = true);
    // merge goes on to the storage; download false stores without sending. False also comes back
    // when there is no storage or the send fails.
    bool setValue(const std::string &nameId, const CkuvVariant &value, bool merge = true, bool download = true);
    bool setValueList(const std::vector<unsigned int> &ids, const std::vector<CkuvVariant> &values, bool merge = true,
                      bool download = true);
    bool setValueList(const std::vector<std::string> &nameIds, const std::vector<CkuvVariant> &values,
                      bool merge = true, bool download = true);

    CkuvVariant value(unsigned int id) const;
    CkuvVariant value(const std::string &nameId) const;
    std::vector<CkuvVariant> valueList(const std::vector<unsigned int> &ids) const;
    std::vector<CkuvVariant> valueList(const std::vector<std::string> &nameIds) const;
    CkuvVariant maxValue(unsigned int id) const;
    CkuvVariant maxValue(const std::string &nameId) const;
    CkuvVariant minValue(unsigned int id) const;
    CkuvVariant minValue(const std::string &nameId) const;
    std::vector<CkuvVariant> maxValueList(const std::vector<unsigned int> &ids) const;
    std::vector<CkuvVariant> minValueList(const std::vector<std::string> &nameIds) const;
    void setMaxValue(unsigned int id, const CkuvVariant &value);
    void setMinValue(unsigned int id, const CkuvVariant &value);
    void setMaxValue(const std::string &nameId, const CkuvVariant &value);
    void setMinValue(const std::string &nameId, const CkuvVariant &value);
    void setMaxValueList(const std::vector<unsigned int> &ids, const std::vector<CkuvVariant> &values);
    void setMinValueList(const std::vector<unsigned int> &ids, const std::vector<CkuvVariant> &values);
    void setMaxValueList(const std::vector<std::string> &nameIds, const std::vector<CkuvVariant> &values);
    void setMinValueList(const std::vector<std::string> &nameIds, const std::vector<CkuvVariant> &values);

private:
    CkuvAbstractDataStorage *storage() const;
    // Not owned: fetched in the constructor and not deleted here.
    CkuvDBStorageFactory *m_factory;
    DataOperatorType m_type = CkuvAbstractDataStorage::SafeMemoryStorage;
};

class KUV_EXPORT CkuvDataDistributeFactory {
public:
    static CkuvDataDistributeFactory *instance();
    // Deletes the distributor made by get() and the factory.
    static void shutdown();
    static void ruinInstance(); // the same as shutdown()
    static CkuvDataDistribute *get();

private:
    static CkuvDataDistributeFactory *m_factory;
    // Made by the first get() and null again after shutdown().
    static CkuvDataDistribute *m_data;
};

} // namespace Zarvik
