/*
 * Carries out POSIX-style calls on descriptors, files, polling and processors through Winsock,
 * Win32 and the C runtime. Narrow paths are widened by kuvWinPath before they reach a wide call,
 * and Win32 error codes are turned into errno. A descriptor from kuvWinOpen wraps a Win32 handle,
 * which pread takes back out to read at an offset. The assertions stop the build if the separately
 * declared socket types differ from Winsock's.
 */
#include "kernel/platform/kuvwin_p.h"

#include "kernel/platform/kuvfileio.h"

#include "kernel/platform/kuvposix_win_p.h"

#include <cstddef>
#include <cstring>
#include <string>

// The shared units see kuvposix_win_p.h's copy of these Winsock types.
static_assert(sizeof(pollfd) == sizeof(std::uintptr_t) * 2 && offsetof(pollfd, events) == sizeof(std::uintptr_t) &&
                  offsetof(pollfd, revents) == sizeof(std::uintptr_t) + 2,
              "pollfd as kuvposix_win_p.h declares it");
static_assert(POLLIN == 0x0300 && POLLPRI == 0x0400 && POLLOUT == 0x0010 && POLLERR == 1 && POLLHUP == 2 &&
                  POLLNVAL == 4 && FD_SETSIZE == 64,
              "the poll bits and set size kuvposix_win_p.h declares");
// The count is padded to pointer size before the 64 sockets: with 8-byte pointers, 65 * 8 = 520
// bytes.
static_assert(sizeof(fd_set) == sizeof(std::uintptr_t) * (FD_SETSIZE + 1) &&
                  offsetof(fd_set, fd_array) == sizeof(std::uintptr_t),
              "fd_set as kuvposix_win_p.h declares it");

// WSAPoll fails the whole call when POLLPRI is requested, so the bit is cleared first, in the
// caller's own array.
int poll(pollfd *fds, unsigned long count, int timeoutMs)
{
    for (unsigned long i = 0; i < count; ++i)
        fds[i].events &= short(~POLLPRI);
    const int r = WSAPoll(fds, count, timeoutMs);
    if (r == SOCKET_ERROR)
        errno = WSAGetLastError() == WSAEINTR ? EINTR : EINVAL;
    return r;
}

long sysconf(int name)
{
    if (name != _SC_NPROCESSORS_ONLN)
        return -1;
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return long(info.dwNumberOfProcessors);
}

int mkdir(const char *path, int) { return _wmkdir(Zarvik::kuvWinPath(path).c_str()); }

int lstat(const char *path, struct stat *st) { return Zarvik::kuv_stat(path, st); }

// Separators after a folder's name do not come back ("C:/Temp/" is "C:/Temp").
char *realpath(const char *path, char *resolved)
{
    std::wstring w = Zarvik::kuvWinPath(path);
    if (Zarvik::kuvWinTrimLookUpPath(&w)) {
        // Separators after it name a folder or nothing.
        if (Zarvik::kuvWinFolderAttributes(w) == INVALID_FILE_ATTRIBUTES)
            return nullptr;
    } else if (GetFileAttributesW(w.c_str()) == INVALID_FILE_ATTRIBUTES) {
        errno = ENOENT;
        return nullptr;
    }
    wchar_t buf[32768];
    const DWORD n = GetFullPathNameW(w.c_str(), DWORD(sizeof buf / sizeof buf[0]), buf, nullptr);
    // When the buffer is too small, the call returns the size it needs, so a result at or above
    // the capacity means nothing usable was written.
    if (n == 0 || n >= sizeof buf / sizeof buf[0]) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    Zarvik::CkuvByteArray utf8 = Zarvik::kuvWinString(buf, int(n)).toUtf8();
    for (int i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\\')
            utf8[i] = '/';
    }
    // A null resolved gives a malloc'd result that the caller frees; otherwise the caller's buffer
    // must hold the whole UTF-8 path and its zero.
    char *out = resolved ? resolved : static_cast<char *>(std::malloc(std::size_t(utf8.size()) + 1));
    if (!out) {
        errno = ENOMEM;
        return nullptr;
    }
    std::memcpy(out, utf8.constData(), std::size_t(utf8.size()) + 1);
    return out;
}

int truncate(const char *path, off_t size)
{
    const int fd = _wopen(Zarvik::kuvWinPath(path).c_str(), _O_RDWR | _O_BINARY);
    if (fd == -1)
        return -1;
    // _chsize_s returns an error code, not -1, hence the mapping.
    const int r = _chsize_s(fd, size) == 0 ? 0 : -1;
    _close(fd);
    return r;
}

int kuvWinOpen(const char *path, int flags, int mode)
{
    DWORD access = GENERIC_READ;
    if ((flags & (_O_WRONLY | _O_RDWR)) == _O_WRONLY)
        access = GENERIC_WRITE;
    else if (flags & _O_RDWR)
        access = GENERIC_READ | GENERIC_WRITE;
    // The order of the tests decides: with _O_CREAT, _O_EXCL wins over _O_TRUNC, so an existing
    // file makes the open fail and is not emptied. _O_CREAT alone gives OPEN_ALWAYS, which keeps
    // the contents.
    DWORD disposition = OPEN_EXISTING;
    if ((flags & _O_CREAT) && (flags & _O_EXCL))
        disposition = CREATE_NEW;
    else if ((flags & _O_CREAT) && (flags & _O_TRUNC))
        disposition = CREATE_ALWAYS;
    else if (flags & _O_CREAT)
        disposition = OPEN_ALWAYS;
    else if (flags & _O_TRUNC)
        disposition = TRUNCATE_EXISTING;
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, (flags & _O_NOINHERIT) ? FALSE : TRUE};
    const DWORD attributes = (mode & _S_IWRITE) || !(flags & _O_CREAT) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
    HANDLE h = CreateFileW(Zarvik::kuvWinPath(path).c_str(), access,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa, disposition, attributes, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = Zarvik::kuvWinErrno(GetLastError());
        return -1;
    }
    // On success the descriptor owns the handle, and _close releases both; on failure the handle
    // is still ours and is closed below.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), (flags & (_O_RDONLY | _O_WRONLY | _O_RDWR | _O_APPEND)) | _O_BINARY);
    if (fd == -1)
        CloseHandle(h);
    else if (flags & _O_APPEND)
        _lseeki64(fd, 0, SEEK_END);
    return fd;
}

ssize_t pread(int fd, void *buf, size_t count, off_t offset)
{
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    // The offset travels in two 32-bit halves: 0x100000002 gives Offset 2 and OffsetHigh 1.
    OVERLAPPED at = {};
    at.Offset = DWORD(Zarvik::kuint64(offset) & 0xffffffffu);
    at.OffsetHigh = DWORD(Zarvik::kuint64(offset) >> 32);
    DWORD got = 0;
    if (!ReadFile(h, buf, DWORD(count), &got, &at)) {
        const DWORD e = GetLastError();
        // A read at or past the end is reported as an error here, while pread's callers expect 0
        // bytes.
        if (e == ERROR_HANDLE_EOF)
            return 0;
        errno = Zarvik::kuvWinErrno(e);
        return -1;
    }
    return ssize_t(got);
}
