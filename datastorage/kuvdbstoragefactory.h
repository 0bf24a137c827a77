#pragma once
// Hands out one storage per kind, made on first request and kept for the
// life of the process.

#include "datastorage/kuvabstractdatastorage.h"

namespace Zarvik {

class KUV_EXPORT CkuvDBStorageFactory {
public:
    static CkuvDBStorageFactory *instance();
    static void ruinInstance();

    // 0 file storage, 1 memory storage, 2 safe-memory storage; else null.
    CkuvAbstractDataStorage *get(int type);

    static CkuvDBStorageFactory *m_factory;
    static CkuvAbstractDataStorage *m_dbstorage;
    static CkuvAbstractDataStorage *sm_dbstorage;
    static CkuvAbstractDataStorage *f_dbstorage;
};

} // namespace Zarvik
