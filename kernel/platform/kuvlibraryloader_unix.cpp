/*
 * Wraps dlopen, dlsym and dlclose; the reason for a failure stays in dlerror's state until
 * lastError() fetches it.
 */
#include "kernel/platform/kuvlibraryloader_p.h"

#include "kernel/file/kuvfile.h"

#include <dlfcn.h>

namespace Zarvik {
namespace kuvloader {

const char *const librarySuffix = ".so";

bool isAbsolute(const CkuvString &fileName) { return fileName.startsWith(CkuvChar('/')); }

void *open(const CkuvString &fileName) { return dlopen(CkuvFile::encodeName(fileName).constData(), RTLD_LAZY); }

bool close(void *handle) { return dlclose(handle) == 0; }

void *symbol(void *handle, const char *name)
{
    // Drops an older error, so that lastError() afterwards speaks of this lookup.
    dlerror();
    return dlsym(handle, name);
}

CkuvString lastError()
{
    // Reading clears it: a second call in a row gives an empty string.
    const char *e = dlerror();
    return e ? CkuvString::fromLocal8Bit(e) : CkuvString();
}

} // namespace kuvloader
} // namespace Zarvik
