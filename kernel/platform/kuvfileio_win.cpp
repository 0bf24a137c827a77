#include "kernel/platform/kuvfileio.h"

#include "kernel/platform/kuvposix_win_p.h"

#include <cstring>

namespace Zarvik {

std::FILE *kuv_fopen(const char *path, const char *mode)
{
    const std::wstring wideMode(mode, mode + std::strlen(mode)); // ASCII
    return _wfopen(kuvWinPath(path).c_str(), wideMode.c_str());
}

int kuv_open(const char *path, int flags, int mode) { return kuvWinOpen(path, flags | O_CLOEXEC, mode); }

int kuv_unlink(const char *path) { return _wunlink(kuvWinPath(path).c_str()); }

int kuv_is_regular_file(const char *path)
{
    const DWORD attributes = GetFileAttributesW(kuvWinPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        errno = kuvWinErrno(GetLastError());
        return -1;
    }
    return attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT) ? 0 : 1;
}

} // namespace Zarvik
