#pragma once
// Files named by UTF-8 paths, for units that use the C runtime's file calls
// directly (kuvfileio_unix.cpp, kuvfileio_win.cpp): Windows reaches names
// outside its code page only through its wide-character calls. Failures
// return what the POSIX call returns, with errno set.

#include "kernel/kuvglobal.h"

#include <cstdio>

namespace Zarvik {

// fopen() with the same modes.
KUV_EXPORT std::FILE *kuv_fopen(const char *path, const char *mode);
// open() with open(2)'s flags, never inherited by child programs; on Windows
// others may read, write, rename and delete the file while it is open, as
// on POSIX systems. close() closes it.
KUV_EXPORT int kuv_open(const char *path, int flags, int mode);
KUV_EXPORT int kuv_unlink(const char *path);
// 1 for a regular file, 0 for anything else that exists, -1 when there is
// nothing (or nothing reachable) at the path.
KUV_EXPORT int kuv_is_regular_file(const char *path);

} // namespace Zarvik
