#pragma once
// The POSIX calls the kernel's shared units make (descriptors, files, poll,
// time, processors): the system's own headers on POSIX systems, the
// framework's forms over the Win32 API on Windows (kuvposix_win_p.h).

#if defined(_WIN32)
#include "kernel/platform/kuvposix_win_p.h"
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif
