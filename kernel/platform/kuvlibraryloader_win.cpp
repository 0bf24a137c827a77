#include "kernel/platform/kuvlibraryloader_p.h"

#include "kernel/platform/kuvwin_p.h"

namespace Zarvik {
namespace kuvloader {

namespace {
thread_local DWORD lastCode = 0;
} // namespace

const char *const librarySuffix = ".dll";

bool isAbsolute(const CkuvString &fileName) { return kuvWinIsAbsolutePath(fileName); }

void *open(const CkuvString &fileName)
{
    // The library's own folder is searched for the DLLs it imports; no
    // error box when a file is not a loadable image. The mode is this
    // thread's: other threads keep theirs while the library loads.
    DWORD oldMode = 0;
    const bool modeSet = SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &oldMode) != 0;
    // LoadLibrary adds ".dll" to a name without a suffix, so that another
    // file than the candidate would load (the candidates add the suffix
    // themselves); a trailing dot keeps the name as it stands.
    std::wstring path = kuvWinPath(fileName);
    const std::size_t slash = path.find_last_of(L"/\\");
    if (path.find(L'.', slash == std::wstring::npos ? 0 : slash + 1) == std::wstring::npos)
        path += L'.';
    const DWORD flags = kuvWinIsAbsolutePath(fileName) ? LOAD_WITH_ALTERED_SEARCH_PATH : 0;
    HMODULE h = LoadLibraryExW(path.c_str(), nullptr, flags);
    lastCode = h ? 0 : GetLastError();
    if (modeSet)
        SetThreadErrorMode(oldMode, nullptr);
    return reinterpret_cast<void *>(h);
}

bool close(void *handle)
{
    const bool ok = FreeLibrary(static_cast<HMODULE>(handle)) != 0;
    lastCode = ok ? 0 : GetLastError();
    return ok;
}

void *symbol(void *handle, const char *name)
{
    FARPROC p = GetProcAddress(static_cast<HMODULE>(handle), name);
    lastCode = p ? 0 : GetLastError();
    return reinterpret_cast<void *>(p);
}

CkuvString lastError() { return lastCode ? kuvWinErrorText(lastCode) : CkuvString(); }

} // namespace kuvloader
} // namespace Zarvik
