/*
 * Opens a shared library through kuvloader and looks up addresses in it, trying a few spellings of
 * the requested name. Front objects hold a counted record found by file name in one process-wide
 * map, and libraryLock guards that map and the counts while records are taken and released.
 * setFileName obtains the record; load, or the first resolve, then opens the handle kept in it.
 * Closing takes unload calls that bring a separate count down, while dropping a record leaves the
 * library open.
 */
#include "kernel/kuvlibrary.h"
#include "kernel/kuvlibrary_p.h"
#include "kernel/platform/kuvlibraryloader_p.h"

#include "kernel/file/kuvfile.h"
#include "kernel/file/kuvfileinfo.h"
#include "kernel/kuvmap.h"
#include "kernel/thread/kuvwritereadlock.h"

namespace Zarvik {

namespace {

CkuvWriteReadLock libraryLock;

struct LibraryMap {
    CkuvMap<CkuvString, CkuvLibraryPrivate *> map;
};

// Made on first use, gone at exit; records still attached then are leaked
// with their handles, as the libraries stay loaded anyway.
CkuvMap<CkuvString, CkuvLibraryPrivate *> &libraryMap()
{
    static LibraryMap m;
    return m.map;
}

} // namespace

// Enters itself in the map, so it must run under libraryLock, which findOrCreate holds. Both
// counts start at 1 for the first holder.
CkuvLibraryPrivate::CkuvLibraryPrivate(const CkuvString &name)
    : handle(nullptr), fileName(name), libraryRefCount(1), libraryUnloadCount(1)
{
    libraryMap().insert(name, this);
}

// Runs from release with libraryLock held. The handle is not closed, so dropping the record does
// not take away addresses already resolved.
CkuvLibraryPrivate::~CkuvLibraryPrivate()
{
    CkuvMap<CkuvString, CkuvLibraryPrivate *> &m = libraryMap();
    auto it = m.find(fileName);
    if (it != m.end() && it.value() == this)
        m.erase(it);
}

CkuvLibraryPrivate *CkuvLibraryPrivate::findOrCreate(const CkuvString &fileName)
{
    // Held across lookup and insertion, so two threads asking for one name cannot both make a
    // record.
    CkuvWriteLocker locker(&libraryLock);
    CkuvMap<CkuvString, CkuvLibraryPrivate *> &m = libraryMap();
    auto it = m.find(fileName);
    if (it != m.end()) {
        CkuvLibraryPrivate *p = it.value();
        ++p->libraryRefCount;
        ++p->libraryUnloadCount;
        return p;
    }
    return new CkuvLibraryPrivate(fileName);
}

// libraryUnloadCount is left as it is, so a holder that goes without unloading keeps the library
// open for the rest.
void CkuvLibraryPrivate::release()
{
    CkuvWriteLocker locker(&libraryLock);
    if (--libraryRefCount == 0)
        delete this;
}

bool CkuvLibraryPrivate::load()
{
    if (handle)
        return true;
    if (fileName.isEmpty())
        return false;
    return load_sys();
}

bool CkuvLibraryPrivate::unload()
{
    if (!handle)
        return true;
    // With two holders the first call takes 2 to 1 and returns false; the second finds 1 and goes
    // on to close.
    if (libraryUnloadCount-- != 1)
        return false;
    if (!unload_sys())
        return false;
    handle = nullptr;
    return true;
}

void *CkuvLibraryPrivate::resolve(const char *symbol)
{
    if (!handle && !load())
        return nullptr;
    return resolve_sys(symbol);
}

// For "foo" the order is foo, foo plus suffix, libfoo, libfoo plus suffix. A prefix or suffix the
// name already has is not added again.
bool CkuvLibraryPrivate::load_sys()
{
    const CkuvFileInfo info(fileName);
    CkuvString path = info.path();
    const CkuvString name = info.fileName();
    // A bare name stays bare, so the loader is not tied to the current directory; "./foo" starts
    // with a dot and keeps its path.
    if (path == CkuvString(".") && !fileName.startsWith(CkuvChar('.')))
        path = CkuvString();
    else
        path += CkuvChar('/');

    static const char *const prefixes[] = {"", "lib"};
    static const char *const suffixes[] = {"", kuvloader::librarySuffix};
    const bool absolute = kuvloader::isAbsolute(fileName);
    bool stop = false;
    for (const char *prefix : prefixes) {
        if (handle || stop)
            break;
        const CkuvString pre = CkuvString(prefix);
        if (!pre.isEmpty() && name.startsWith(pre))
            continue;
        for (const char *suffix : suffixes) {
            const CkuvString suf = CkuvString(suffix);
            if (!suf.isEmpty() && name.endsWith(suf))
                continue;
            const CkuvString candidate = path + pre + name + suf;
            handle = kuvloader::open(candidate);
            if (handle) {
                qualifiedFileName = candidate;
                break;
            }
            // The file is there but the loader refuses it: other names won't help.
            if (absolute && CkuvFile::exists(candidate)) {
                stop = true;
                break;
            }
        }
    }
    if (!handle) {
        kuvDebug("CkuvLibrary::load_sys: Cannot load %s (%s)", fileName.toUtf8().constData(),
                 kuvloader::lastError().toUtf8().constData());
        return false;
    }
    return true;
}

bool CkuvLibraryPrivate::unload_sys()
{
    if (kuvloader::close(handle))
        return true;
    kuvDebug("CkuvLibrary::unload_sys: Cannot unload %s (%s)", fileName.toUtf8().constData(),
             kuvloader::lastError().toUtf8().constData());
    return false;
}

void *CkuvLibraryPrivate::resolve_sys(const char *symbol)
{
    void *address = kuvloader::symbol(handle, symbol);
    if (!address)
        kuvDebug("CkuvLibrary::resolve_sys: Symbol \"%s\" undefined in %s (%s)", symbol,
                 fileName.toUtf8().constData(), kuvloader::lastError().toUtf8().constData());
    return address;
}

CkuvLibrary::CkuvLibrary(CkuvObject *parent) : CkuvObject(parent), m_lib(nullptr), m_didLoad(false)
{
    m_className = "CkuvLibrary";
    storeherits("CkuvLibrary");
}

CkuvLibrary::CkuvLibrary(const CkuvString &fileName, CkuvObject *parent) : CkuvLibrary(parent)
{
    setFileName(fileName);
}

CkuvLibrary::~CkuvLibrary()
{
    if (m_lib)
        m_lib->release();
}

void CkuvLibrary::setFileName(const CkuvString &fileName)
{
    if (m_lib) {
        m_lib->release();
        m_lib = nullptr;
        m_didLoad = false;
    }
    m_lib = CkuvLibraryPrivate::findOrCreate(fileName);
    // Another object may have opened the record already; counting that as this object's load lets
    // its unload take part in the count.
    if (m_lib->handle)
        m_didLoad = true;
}

CkuvString CkuvLibrary::fileName() const
{
    if (!m_lib)
        return CkuvString();
    return m_lib->qualifiedFileName.isEmpty() ? m_lib->fileName : m_lib->qualifiedFileName;
}

bool CkuvLibrary::load()
{
    if (!m_lib)
        return false;
    // After a failed attempt this returns false without trying again, until unload or setFileName
    // clears the flag.
    if (m_didLoad)
        return m_lib->handle != nullptr;
    m_didLoad = true;
    return m_lib->load();
}

bool CkuvLibrary::unload()
{
    if (!m_didLoad)
        return false;
    m_didLoad = false;
    return m_lib->unload();
}

bool CkuvLibrary::isLoaded() const
{
    return m_lib && m_lib->handle;
}

void *CkuvLibrary::resolve(const char *symbol)
{
    if (!m_lib)
        return nullptr;
    return m_lib->resolve(symbol);
}

void *CkuvLibrary::resolve(const CkuvString &fileName, const char *symbol)
{
    // The temporary drops its record on return without closing the library, so the returned
    // address outlives it.
    CkuvLibrary library(fileName);
    return library.resolve(symbol);
}

bool CkuvLibrary::isLibrary(const CkuvString &)
{
    return false;
}

} // namespace Zarvik
