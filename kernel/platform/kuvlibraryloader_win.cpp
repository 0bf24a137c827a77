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
    const std::wstring path = kuvWinPath(fileName);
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
