/*
 * Supplies a storage that keeps no items: each update is dropped, and only the lock is real. The
 * updates here take no merge flag, so they are overloads beside the base's virtual functions and
 * not overrides; a call with the flag reaches the base, which drops it as well.
 */
#include "datastorage/kuvfiledatastorage.h"

namespace Zarvik {

// The queries, insertions, deletions, reset and loading of the base already
// answer empty and change nothing.

CkuvFileDataStorage::CkuvFileDataStorage(CkuvObject *parent) : CkuvAbstractDataStorage(parent)
{
    storeherits("CkuvFileDataStorage");
}

CkuvFileDataStorage::~CkuvFileDataStorage() {}

// Gives out the storage's own lock, so code that locks through the base pointer gets one here,
// where the base would give null.
CkuvMutex *CkuvFileDataStorage::mutex()
{
    return &m_mutex;
}

CkuvAbstractDataStorage::IdList CkuvFileDataStorage::comSourceList(const IdList &)
{
    return IdList();
}

CkuvAbstractDataStorage::IdList CkuvFileDataStorage::comSourceList(const NameList &)
{
    return IdList();
}

// Null stands for the previous value, as no item is ever held.
CkuvVariant CkuvFileDataStorage::updateValue(unsigned int, const CkuvVariant &)
{
    return CkuvVariant();
}

CkuvVariant CkuvFileDataStorage::updateValue(const std::string &, const CkuvVariant &)
{
    return CkuvVariant();
}

void CkuvFileDataStorage::updateField(unsigned int, const std::string &, const CkuvVariant &) {}
void CkuvFileDataStorage::updateField(const std::string &, const std::string &, const CkuvVariant &) {}
void CkuvFileDataStorage::updateData(const tagStorageData &) {}
void CkuvFileDataStorage::updateValueList(const IdList &, const ValueList &) {}
void CkuvFileDataStorage::updateFieldList(const IdList &, const std::string &, const ValueList &) {}
void CkuvFileDataStorage::updateValueList(const NameList &, const ValueList &) {}
void CkuvFileDataStorage::updateFieldList(const NameList &, const std::string &, const ValueList &) {}
void CkuvFileDataStorage::updateDataList(const DataList &) {}

// Called without an argument this answers true; called with a bool, the base's version answers
// false.
bool CkuvFileDataStorage::loadLocalDB()
{
    return true;
}

bool CkuvFileDataStorage::readDBFile(const std::string &)
{
    return true;
}

} // namespace Zarvik
