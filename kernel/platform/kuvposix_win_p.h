#pragma once
// Windows only: the POSIX calls the file, settings and time units use that
// the MinGW-w64 C runtime lacks. Included in place of the POSIX headers, after
// the C runtime's own <io.h>, <fcntl.h>, <sys/stat.h>, <dirent.h> and
// <unistd.h>. No Win32 header comes with it: the shared units that include it
// keep their names (windows.h's macros rename CreateFile, GetObject, ERROR,
// ...); the calls that need the Win32 API are defined in kuvposix_win.cpp.

#include "kernel/kuvglobal.h"

#include <dirent.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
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

// Winsock's descriptor sets, poll entries and select(), declared as Winsock
// declares them (same names, layout and linkage), for the units that wait on
// sockets without its header. A platform unit that includes Winsock
// (kuvwin_p.h) does so first and keeps Winsock's own declarations.
#ifndef _WINSOCK2API_
#ifndef FD_SETSIZE
#define FD_SETSIZE 64
#endif
typedef struct fd_set {
    unsigned int fd_count;
    std::uintptr_t fd_array[FD_SETSIZE];
} fd_set;
struct pollfd {
    std::uintptr_t fd;
    short events;
    short revents;
};
#define POLLRDNORM 0x0100
#define POLLRDBAND 0x0200
#define POLLIN (POLLRDNORM | POLLRDBAND)
#define POLLPRI 0x0400
#define POLLWRNORM 0x0010
#define POLLOUT POLLWRNORM
#define POLLWRBAND 0x0020
#define POLLERR 0x0001
#define POLLHUP 0x0002
#define POLLNVAL 0x0004
extern "C" {
__declspec(dllimport) int __stdcall select(int nfds, fd_set *readfds, fd_set *writefds, fd_set *exceptfds,
                                           timeval *const timeout);
int __stdcall __WSAFDIsSet(std::uintptr_t fd, fd_set *set);
}
#define FD_ZERO(set) (((fd_set *)(set))->fd_count = 0)
#define FD_ISSET(fd, set) __WSAFDIsSet((std::uintptr_t)(fd), (fd_set *)(set))
#define FD_SET(fd, set)                                                                                                \
    do {                                                                                                               \
        unsigned int kuvAt = 0;                                                                                        \
        while (kuvAt < ((fd_set *)(set))->fd_count && ((fd_set *)(set))->fd_array[kuvAt] != (std::uintptr_t)(fd))     \
            ++kuvAt;                                                                                                   \
        if (kuvAt == ((fd_set *)(set))->fd_count && kuvAt < FD_SETSIZE) {                                              \
            ((fd_set *)(set))->fd_array[kuvAt] = (std::uintptr_t)(fd);                                                 \
            ((fd_set *)(set))->fd_count++;                                                                             \
        }                                                                                                              \
    } while (0)
#endif

// poll() over sockets (Winsock's WSAPoll, which refuses POLLPRI); errno
// carries the failure.
KUV_EXPORT int poll(pollfd *fds, unsigned long count, int timeoutMs);

inline struct tm *localtime_r(const time_t *t, struct tm *out) { return localtime_s(out, t) == 0 ? out : nullptr; }
inline struct tm *gmtime_r(const time_t *t, struct tm *out) { return gmtime_s(out, t) == 0 ? out : nullptr; }

#ifndef _SC_NPROCESSORS_ONLN
#define _SC_NPROCESSORS_ONLN 84
#endif
// Only the processor count is answered.
KUV_EXPORT long sysconf(int name);

// Reads at an offset (the descriptor's position is not kept).
KUV_EXPORT ssize_t pread(int fd, void *buf, size_t count, off_t offset);

// Directories have no mode on Windows.
KUV_EXPORT int mkdir(const char *path, int mode);
// No links on Windows: a file is never one.
KUV_EXPORT int lstat(const char *path, struct stat *st);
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
