#pragma once
// The system's types of descriptor waiting that public headers name
// (pollfd, fd_set, timeval): on Windows only declared, Winsock's own types
// by their names (a unit that fills them includes Winsock, or the kernel's
// copy in kuvposix_win_p.h), so that the public headers bring no Win32
// header and none of its macros; the POSIX headers' elsewhere.

#if defined(_WIN32)
struct pollfd;
struct fd_set;
struct timeval;
#else
#include <poll.h>
#include <sys/select.h>
#include <sys/time.h>
#endif
