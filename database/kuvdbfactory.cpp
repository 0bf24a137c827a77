// Threads: any thread may ask for a connection. The factory's lock guards
// its table of connections only; each connection has its own lock.

#include "database/kuvdbfactory.h"

#include "kernel/thread/kuvmutex.h"

#include <filesystem>
#include <system_error>

namespace Zarvik {

CkuvDBFactory *CkuvDBFactory::m_instance = nullptr;
CkuvSqliteDB *CkuvDBFactory::m_fileDB = nullptr;
CkuvSqliteDB *CkuvDBFactory::m_memoryDB = nullptr;
std::map<std::string, CkuvSqliteDB *> *CkuvDBFactory::m_fileDBs = nullptr;

namespace {

CkuvMutex &factoryMutex()
{
    static CkuvMutex *mutex = new CkuvMutex; // lives as long as the connections
    return *mutex;
}

// Key of a file connection: the absolute, normalised path, so that
// "database.db" and "./database.db" name one file.
std::string fileKey(const std::string &path)
{
    if (path.empty() || path[0] == ':' || path.compare(0, 5, "file:") == 0)
        return path;
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    if (error)
        return path;
    const auto canonical = std::filesystem::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal().string() : canonical.string();
}

} // namespace

CkuvDBFactory::CkuvDBFactory() = default;
CkuvDBFactory::~CkuvDBFactory() = default;

CkuvDBFactory *CkuvDBFactory::instance()
{
    CkuvMutexLocker<CkuvMutex> locker(&factoryMutex());
    if (!m_instance)
        m_instance = new CkuvDBFactory;
    return m_instance;
}

void CkuvDBFactory::shutdown()
{
    CkuvDBFactory *factory;
    std::map<std::string, CkuvSqliteDB *> *files;
    CkuvSqliteDB *memory;
    {
        CkuvMutexLocker<CkuvMutex> locker(&factoryMutex());
        factory = m_instance;
        files = m_fileDBs;
        memory = m_memoryDB;
        m_instance = nullptr;
        m_fileDBs = nullptr;
        m_memoryDB = m_fileDB = nullptr;
    }
    if (files)
        for (auto &entry : *files)
            delete entry.second;
    delete files;
    delete memory;
    delete factory;
}

CkuvSqliteDB *CkuvDBFactory::get(DBType type, const std::string &path)
{
    CkuvMutexLocker<CkuvMutex> locker(&factoryMutex());
    switch (type) {
    case FileDatabase: {
        if (!m_fileDBs)
            m_fileDBs = new std::map<std::string, CkuvSqliteDB *>;
        CkuvSqliteDB *&db = (*m_fileDBs)[fileKey(path)];
        if (!db) {
            db = new CkuvSqliteDB;
            db->open(path);
            if (!m_fileDB)
                m_fileDB = db;
        }
        return db;
    }
    case MemoryDatabase:
        if (!m_memoryDB) {
            m_memoryDB = new CkuvSqliteDB;
            m_memoryDB->open();
        }
        return m_memoryDB;
    }
    return nullptr;
}

} // namespace Zarvik
