#pragma once
// The process-wide sqlite connections: one per database file path, and one in memory.

#include "database/kuvsqlitedb.h"
#include "kernel/kuvglobal.h"

#include <map>
#include <string>

namespace Zarvik {

class KUV_EXPORT CkuvDBFactory {
public:
    // Any other number gives no database.
    enum DBType : int { FileDatabase = 0, MemoryDatabase = 1 };

    CkuvDBFactory();
    ~CkuvDBFactory();

    static CkuvDBFactory *instance();

    // FileDatabase: the connection on the file at path, opened on the first
    // request for that file and shared by every later one (paths naming the
    // same file share it). MemoryDatabase: the one in-memory connection.
    // Other types give null. The factory owns the connections.
    static CkuvSqliteDB *get(DBType type, const std::string &path = std::string());
    // Closes and deletes every connection handed out, and the factory. Called
    // once nothing uses them (the threads that write are joined); a later
    // get() opens anew.
    static void shutdown();

private:
    static CkuvDBFactory *m_instance;
    static CkuvSqliteDB *m_fileDB;   // the first file connection handed out
    static CkuvSqliteDB *m_memoryDB;
    static std::map<std::string, CkuvSqliteDB *> *m_fileDBs;
};

} // namespace Zarvik
