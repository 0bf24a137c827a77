/*
 * Gives every operation of the storage interface a default that does nothing: queries answer with
 * an empty string, 0, a null variant, an empty record or an empty list, and changes are dropped
 * without a report. A concrete storage overrides what it supports and inherits the rest, so a call
 * through the base is valid for any storage. Two things differ: toStoreValue hands its value back,
 * and the mold-set id list is real state, static and so shared by all storages. Nothing here takes
 * a lock.
 */
#include "datastorage/kuvabstractdatastorage.h"

namespace Zarvik {

// One list for the whole program, belonging to no single storage; it starts empty and outlives
// each of them.
CkuvAbstractDataStorage::IdList CkuvAbstractDataStorage::m_moldSetIDList;

CkuvAbstractDataStorage::CkuvAbstractDataStorage(CkuvObject *parent) : CkuvObject(parent)
{
    storeherits("CkuvAbstractDataStorage");
}

CkuvAbstractDataStorage::~CkuvAbstractDataStorage() {}

std::string CkuvAbstractDataStorage::nameID(unsigned int) const
{
    return std::string();
}

// 0 is the id that stands for no item, so this answer can be passed on to an id query and gives
// nothing there either.
unsigned int CkuvAbstractDataStorage::ID(const std::string &) const
{
    return 0;
}

// 0 is also a value that an item's CommSource can hold, so the answer alone does not tell a
// missing item from a source of 0.
unsigned int CkuvAbstractDataStorage::commSource(unsigned int) const
{
    return 0;
}

unsigned int CkuvAbstractDataStorage::commSource(const std::string &) const
{
    return 0;
}

// The value type is ignored and the value comes back unchanged. A storage that keeps typed values
// must override this, as otherwise nothing is converted.
CkuvVariant CkuvAbstractDataStorage::toStoreValue(unsigned char, const CkuvVariant &value) const
{
    return value;
}

// The list defaults are empty whatever the number of keys. An overriding storage may instead give
// one entry per key, so a caller should check the size before it indexes the result by key
// position.
CkuvAbstractDataStorage::NameList CkuvAbstractDataStorage::nameIDList(const IdList &) const
{
    return {};
}

CkuvAbstractDataStorage::IdList CkuvAbstractDataStorage::IDList(const NameList &) const
{
    return {};
}

CkuvAbstractDataStorage::IdList CkuvAbstractDataStorage::commSourceList(const IdList &) const
{
    return {};
}

CkuvAbstractDataStorage::IdList CkuvAbstractDataStorage::commSourceList(const NameList &) const
{
    return {};
}

// Changes without an override are silently ignored: the return type is void, so a caller cannot
// tell from the call whether the item was taken.
void CkuvAbstractDataStorage::insertData(const tagStorageData &)
{
}

void CkuvAbstractDataStorage::insertDataList(const DataList &)
{
}

void CkuvAbstractDataStorage::deleteData(unsigned int)
{
}

void CkuvAbstractDataStorage::deleteData(const std::string &)
{
}

void CkuvAbstractDataStorage::deleteDataList(const IdList &)
{
}

void CkuvAbstractDataStorage::deleteDataList(const NameList &)
{
}

void CkuvAbstractDataStorage::deleteDataList(unsigned int, Operator)
{
}

void CkuvAbstractDataStorage::deleteDataListBetween(unsigned int, unsigned int)
{
}

void CkuvAbstractDataStorage::deleteDataListByField(std::string, FieldType, const CkuvVariant &, Operator)
{
}

// A null variant stands for no value; it does not say whether the item is unknown or the storage
// keeps none.
CkuvVariant CkuvAbstractDataStorage::queryValue(unsigned int) const
{
    return CkuvVariant();
}

CkuvVariant CkuvAbstractDataStorage::queryValue(const std::string &) const
{
    return CkuvVariant();
}

CkuvAbstractDataStorage::ValueList CkuvAbstractDataStorage::queryValueList(const IdList &) const
{
    return {};
}

CkuvAbstractDataStorage::ValueList CkuvAbstractDataStorage::queryValueList(const NameList &)
{
    return {};
}

// The default record has ID 0, which is how a caller recognises that no item was found.
tagStorageData CkuvAbstractDataStorage::queryData(unsigned int) const
{
    return tagStorageData();
}

tagStorageData CkuvAbstractDataStorage::queryData(const std::string &) const
{
    return tagStorageData();
}

CkuvAbstractDataStorage::DataList CkuvAbstractDataStorage::queryDataList(const IdList &) const
{
    return {};
}

CkuvAbstractDataStorage::DataList CkuvAbstractDataStorage::queryDataList(const NameList &) const
{
    return {};
}

CkuvVariant CkuvAbstractDataStorage::queryField(unsigned int, const std::string &, FieldType) const
{
    return CkuvVariant();
}

CkuvVariant CkuvAbstractDataStorage::queryField(const std::string &, const std::string &, FieldType) const
{
    return CkuvVariant();
}

CkuvAbstractDataStorage::ValueList CkuvAbstractDataStorage::queryFieldList(const IdList &, const std::string &, FieldType) const
{
    return {};
}

CkuvAbstractDataStorage::ValueList CkuvAbstractDataStorage::queryFieldList(const NameList &, const std::string &, FieldType) const
{
    return {};
}

CkuvAbstractDataStorage::ValueList CkuvAbstractDataStorage::queryValueList(unsigned int, Operator) const
{
    return {};
}

CkuvAbstractDataStorage::DataList CkuvAbstractDataStorage::queryDataList(unsigned int, Operator) const
{
    return {};
}

CkuvAbstractDataStorage::ValueList CkuvAbstractDataStorage::queryValueListBetween(unsigned int, unsigned int) const
{
    return {};
}

CkuvAbstractDataStorage::DataList CkuvAbstractDataStorage::queryDataListBetween(unsigned int, unsigned int) const
{
    return {};
}

CkuvAbstractDataStorage::ValueList CkuvAbstractDataStorage::queryFieldList(unsigned int, const std::string &, FieldType, Operator) const
{
    return {};
}

CkuvAbstractDataStorage::ValueList CkuvAbstractDataStorage::queryFieldListBetween(unsigned int, unsigned int, const std::string &, FieldType) const
{
    return {};
}

// updateValue returns the value held before the change. With no item there is none, hence the null
// variant, and neither the new value nor the merge flag is looked at.
CkuvVariant CkuvAbstractDataStorage::updateValue(unsigned int, const CkuvVariant &, bool)
{
    return CkuvVariant();
}

CkuvVariant CkuvAbstractDataStorage::updateValue(const std::string &, const CkuvVariant &, bool)
{
    return CkuvVariant();
}

void CkuvAbstractDataStorage::updateField(unsigned int, const std::string &, const CkuvVariant &, bool)
{
}

void CkuvAbstractDataStorage::updateField(const std::string &, const std::string &, const CkuvVariant &, bool)
{
}

void CkuvAbstractDataStorage::updateData(const tagStorageData &, bool)
{
}

void CkuvAbstractDataStorage::updateValueList(const IdList &, const ValueList &, bool)
{
}

void CkuvAbstractDataStorage::updateFieldList(const IdList &, const std::string &, const ValueList &, bool)
{
}

void CkuvAbstractDataStorage::updateValueList(const NameList &, const ValueList &, bool)
{
}

void CkuvAbstractDataStorage::updateFieldList(const NameList &, const std::string &, const ValueList &, bool)
{
}

void CkuvAbstractDataStorage::updateDataList(const DataList &, bool)
{
}

CkuvAbstractDataStorage::ValueList CkuvAbstractDataStorage::queryValueListByField(const std::string &, FieldType, const CkuvVariant &, Operator) const
{
    return {};
}

CkuvAbstractDataStorage::DataList CkuvAbstractDataStorage::queryDataListByField(const std::string &, FieldType, const CkuvVariant &, Operator) const
{
    return {};
}

void CkuvAbstractDataStorage::reset()
{
}

void CkuvAbstractDataStorage::readConfigFile(const std::string &, bool)
{
}

// False says that nothing was loaded. The flag has no effect here.
bool CkuvAbstractDataStorage::loadLocalDB(bool)
{
    return false;
}

bool CkuvAbstractDataStorage::hasLocalDB() const
{
    return false;
}

// Null means that the storage offers no lock. Code that works on any storage has to allow for this
// before it locks.
CkuvMutex * CkuvAbstractDataStorage::mutex()
{
    return nullptr;
}

// The reference leads to the shared list itself, so a change made through it is seen by every
// later caller, and setMoldSetIDList changes what an earlier reference shows.
CkuvAbstractDataStorage::IdList &CkuvAbstractDataStorage::moldSetIDList()
{
    return m_moldSetIDList;
}

// Replaces the whole list; ids that are not in the new one are gone.
void CkuvAbstractDataStorage::setMoldSetIDList(const IdList &ids)
{
    m_moldSetIDList = ids;
}

} // namespace Zarvik
