#include "datastorage/kuvdbstoragefactory.h"

#include "datastorage/kuvfiledatastorage.h"
#include "datastorage/kuvmemorydatastorage.h"
#include "datastorage/kuvsafememorystorage.h"

#include <mutex>

namespace Zarvik {

CkuvDBStorageFactory *CkuvDBStorageFactory::m_factory = nullptr;
CkuvAbstractDataStorage *CkuvDBStorageFactory::m_dbstorage = nullptr;
CkuvAbstractDataStorage *CkuvDBStorageFactory::sm_dbstorage = nullptr;
CkuvAbstractDataStorage *CkuvDBStorageFactory::f_dbstorage = nullptr;

namespace {
// The PLC worker, the mirror and the GUI thread all ask for storages; each is
// made once, under this lock.
std::mutex &factoryMutex()
{
    static std::mutex *mutex = new std::mutex; // outlives the storages it guards
    return *mutex;
}
} // namespace

CkuvDBStorageFactory *CkuvDBStorageFactory::instance()
{
    std::lock_guard<std::mutex> locker(factoryMutex());
    if (!m_factory)
        m_factory = new CkuvDBStorageFactory;
    return m_factory;
}

void CkuvDBStorageFactory::ruinInstance()
{
    std::lock_guard<std::mutex> locker(factoryMutex());
    delete m_factory;
    m_factory = nullptr;
}

CkuvAbstractDataStorage *CkuvDBStorageFactory::get(int type)
{
    std::lock_guard<std::mutex> locker(factoryMutex());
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
