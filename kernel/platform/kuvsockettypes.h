#pragma once
// The system's types of descriptor waiting that public headers name
// (pollfd, fd_set, timeval): Winsock's on Windows, the POSIX headers'
// elsewhere.

#if defined(_WIN32)
#include <winsock2.h>
#else
#include <poll.h>
#include <sys/select.h>
#include <sys/time.h>
#endif
