#pragma once
// The shared record of one library file and the registry that holds it.

#include "kernel/kuvlibrary.h"

namespace Zarvik {

class KUV_EXPORT CkuvLibraryPrivate {
public:
    static CkuvLibraryPrivate *findOrCreate(const CkuvString &fileName);
    void release();

    bool load();
    bool unload();
    void *resolve(const char *symbol);

    bool load_sys();
    bool unload_sys();
    void *resolve_sys(const char *symbol);

    void *handle;
    CkuvString fileName;
    CkuvString qualifiedFileName;
    int libraryRefCount;
    int libraryUnloadCount;

private:
    explicit CkuvLibraryPrivate(const CkuvString &name);
    ~CkuvLibraryPrivate();
};

} // namespace Zarvik
