#pragma once
// Windows only: the POSIX calls the file, settings and time units use that
// the MinGW-w64 C runtime lacks, over the Win32 API. Included in place of the
// POSIX headers, after the C runtime's own <io.h>, <fcntl.h>, <sys/stat.h>,
// <dirent.h> and <unistd.h>.

#include "kernel/platform/kuvwin_p.h"

#include <dirent.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#ifndef O_CLOEXEC
#define O_CLOEXEC _O_NOINHERIT
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef S_ISLNK
#define S_ISLNK(m) 0
#endif
#ifndef S_ISSOCK
#define S_ISSOCK(m) 0
#endif
#ifndef F_GETFD
#define F_GETFD 1
#define F_GETFL 3
#define F_SETFL 4
#endif

typedef long suseconds_t;

// poll() over sockets (Winsock's WSAPoll, which refuses POLLPRI); errno
// carries the failure.
inline int poll(pollfd *fds, unsigned long count, int timeoutMs)
{
    for (unsigned long i = 0; i < count; ++i)
        fds[i].events &= short(~POLLPRI);
    const int r = WSAPoll(fds, count, timeoutMs);
    if (r == SOCKET_ERROR)
        errno = WSAGetLastError() == WSAEINTR ? EINTR : EINVAL;
    return r;
}

inline struct tm *localtime_r(const time_t *t, struct tm *out) { return localtime_s(out, t) == 0 ? out : nullptr; }
inline struct tm *gmtime_r(const time_t *t, struct tm *out) { return gmtime_s(out, t) == 0 ? out : nullptr; }

#ifndef _SC_NPROCESSORS_ONLN
#define _SC_NPROCESSORS_ONLN 84
#endif
// Only the processor count is answered.
inline long sysconf(int name)
{
    if (name != _SC_NPROCESSORS_ONLN)
        return -1;
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return long(info.dwNumberOfProcessors);
}

// Reads at an offset (the descriptor's position is not kept).
KUV_EXPORT ssize_t pread(int fd, void *buf, size_t count, off_t offset);

// Directories have no mode on Windows.
inline int mkdir(const char *path, int) { return _wmkdir(Zarvik::kuvWinPath(path).c_str()); }
// No links on Windows: a file is never one.
inline int lstat(const char *path, struct stat *st) { return _wstat64(Zarvik::kuvWinPath(path).c_str(), st); }
inline int symlink(const char *, const char *)
{
    errno = ENOSYS;
    return -1;
}
inline ssize_t readlink(const char *, char *, size_t)
{
    errno = EINVAL;
    return -1;
}
// The absolute path with '/' separators, or null when the file is absent.
KUV_EXPORT char *realpath(const char *path, char *resolved);
inline int fchmod(int, int) { return 0; }
KUV_EXPORT int truncate(const char *path, off_t size);
// The GNU form: the text, in buf or static.
inline char *strerror_r(int errnum, char *buf, size_t size)
{
    strerror_s(buf, size, errnum);
    return buf;
}
inline int fsync(int fd) { return _commit(fd); }
// open() with the sharing every POSIX open has: others may read, write,
// rename and delete the file while it is open.
KUV_EXPORT int kuvWinOpen(const char *path, int flags, int mode);
// Descriptor flags: only validity is answered.
inline int fcntl(int fd, int, ...) { return _get_osfhandle(fd) == -1 ? (errno = EBADF, -1) : 0; }
