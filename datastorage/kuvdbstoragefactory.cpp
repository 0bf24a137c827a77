// Threads: the PLC worker, the mirror and the GUI thread all ask for
// storages. The factory's lock guards its pointers only: a storage is made
// under it, and shutdown() takes the storages out under it and deletes them
// after releasing it (a storage's end joins its mirror thread).

#include "datastorage/kuvdbstoragefactory.h"

#include "datastorage/kuvfiledatastorage.h"
#include "datastorage/kuvmemorydatastorage.h"
#include "datastorage/kuvsafememorystorage.h"
#include "kernel/thread/kuvmutex.h"

namespace Zarvik {

CkuvDBStorageFactory *CkuvDBStorageFactory::m_factory = nullptr;
CkuvAbstractDataStorage *CkuvDBStorageFactory::m_dbstorage = nullptr;
CkuvAbstractDataStorage *CkuvDBStorageFactory::sm_dbstorage = nullptr;
CkuvAbstractDataStorage *CkuvDBStorageFactory::f_dbstorage = nullptr;

namespace {
CkuvMutex &factoryMutex()
{
    static CkuvMutex *mutex = new CkuvMutex; // outlives the storages it guards
    return *mutex;
}
} // namespace

CkuvDBStorageFactory *CkuvDBStorageFactory::instance()
{
    CkuvMutexLocker<CkuvMutex> locker(&factoryMutex());
    if (!m_factory)
        m_factory = new CkuvDBStorageFactory;
    return m_factory;
}

void CkuvDBStorageFactory::shutdown()
{
    CkuvDBStorageFactory *factory;
    CkuvAbstractDataStorage *made[3];
    {
        CkuvMutexLocker<CkuvMutex> locker(&factoryMutex());
        factory = m_factory;
        // The safe storage first: it wraps a memory storage of its own.
        made[0] = sm_dbstorage;
        made[1] = m_dbstorage;
        made[2] = f_dbstorage;
        m_factory = nullptr;
        sm_dbstorage = m_dbstorage = f_dbstorage = nullptr;
    }
    // Each memory storage hands its last changes to its mirror, which writes
    // them before its thread is joined.
    for (CkuvAbstractDataStorage *storage : made)
        delete storage;
    delete factory;
}

void CkuvDBStorageFactory::ruinInstance()
{
    CkuvDBStorageFactory *factory;
    {
        CkuvMutexLocker<CkuvMutex> locker(&factoryMutex());
        factory = m_factory;
        m_factory = nullptr;
    }
    // The storages stay, reachable from the statics: the next factory hands
    // out the same ones, and shutdown() deletes them.
    delete factory;
}

CkuvAbstractDataStorage *CkuvDBStorageFactory::get(int type)
{
    // The kind's underlying type is int: every number is a kind, unknown ones give null.
    return get(static_cast<CkuvAbstractDataStorage::DataOperatorType>(type));
}

CkuvAbstractDataStorage *CkuvDBStorageFactory::get(CkuvAbstractDataStorage::DataOperatorType type)
{
    CkuvMutexLocker<CkuvMutex> locker(&factoryMutex());
    switch (type) {
    case CkuvAbstractDataStorage::FileStorage:
        if (!f_dbstorage)
            f_dbstorage = new CkuvFileDataStorage(nullptr);
        return f_dbstorage;
    case CkuvAbstractDataStorage::MemoryStorage:
        if (!m_dbstorage)
            m_dbstorage = new CkuvMemoryDataStorage(nullptr);
        return m_dbstorage;
    case CkuvAbstractDataStorage::SafeMemoryStorage:
        if (!sm_dbstorage)
            sm_dbstorage = new CkuvSafeMemoryStorage(nullptr);
        return sm_dbstorage;
    default:
        return nullptr;
    }
}

} // namespace Zarvik
