#pragma once
// Hands out one storage per kind, made on first request and kept until
// shutdown(), which deletes them (programs call it at exit).

#include "datastorage/kuvabstractdatastorage.h"

namespace Zarvik {

class KUV_EXPORT CkuvDBStorageFactory {
public:
    static CkuvDBStorageFactory *instance();
    // Deletes every storage made (memory storages write their last changes
    // to their mirror, whose thread is joined) and the factory. Called by the
    // thread that made the storages, once nothing uses them; a later get()
    // makes new ones.
    static void shutdown();
    // Deletes the factory only: the storages stay, and a new factory hands
    // out the same ones.
    static void ruinInstance();

    // 0 file storage, 1 memory storage, 2 safe-memory storage; else null.
    CkuvAbstractDataStorage *get(CkuvAbstractDataStorage::DataOperatorType type);
    // The same kinds by number.
    CkuvAbstractDataStorage *get(int type);

    static CkuvDBStorageFactory *m_factory;
    static CkuvAbstractDataStorage *m_dbstorage;
    static CkuvAbstractDataStorage *sm_dbstorage;
    static CkuvAbstractDataStorage *f_dbstorage;
};

} // namespace Zarvik
