#include "kernel/platform/kuvfileio.h"

#include "kernel/platform/kuvposix_win_p.h"

#include <cstring>

namespace Zarvik {

CkuvByteArray kuv_encode_file_name(const CkuvString &name) { return name.toUtf8(); }
CkuvString kuv_decode_file_name(const CkuvByteArray &bytes) { return CkuvString::fromUtf8(bytes.constData(), bytes.size()); }

std::FILE *kuv_fopen(const char *path, const char *mode)
{
    const std::wstring wideMode(mode, mode + std::strlen(mode)); // ASCII
    return _wfopen(kuvWinPath(path).c_str(), wideMode.c_str());
}

int kuv_open(const char *path, int flags, int mode) { return kuvWinOpen(path, flags | O_CLOEXEC, mode); }

int kuv_unlink(const char *path) { return _wunlink(kuvWinPath(path).c_str()); }

// struct stat is the runtime's _stati64 on both targets (64-bit sizes).
int kuv_stat(const char *path, struct stat *st) { return _wstati64(kuvWinPath(path).c_str(), st); }

int kuv_access(const char *path, int mode) { return _waccess(kuvWinPath(path).c_str(), mode); }

kint64 kuv_mtime_ns(const struct stat &st) { return kint64(st.st_mtime) * 1000000000; }

bool kuv_lockable_file(int) { return true; }

void kuv_lock_whole_file(int fd, bool exclusive)
{
    OVERLAPPED at = {};
    LockFileEx(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, MAXDWORD,
               MAXDWORD, &at);
}

// Windows' stat answers no inode, and another device number than fstat: the
// volume and file index of both handles tell.
bool kuv_still_named_by(int fd, const char *path)
{
    HANDLE named = CreateFileW(kuvWinPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    if (named == INVALID_HANDLE_VALUE)
        return true;
    BY_HANDLE_FILE_INFORMATION held, now;
    const bool known = GetFileInformationByHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &held) &&
                       GetFileInformationByHandle(named, &now);
    CloseHandle(named);
    return !known || (held.dwVolumeSerialNumber == now.dwVolumeSerialNumber &&
                      held.nFileIndexHigh == now.nFileIndexHigh && held.nFileIndexLow == now.nFileIndexLow);
}

int kuv_sync_folder(const char *) { return 0; }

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
