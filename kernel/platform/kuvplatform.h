#pragma once
// The few services whose system calls differ between POSIX and Windows and
// that programs use directly (kuvplatform_unix.cpp, kuvplatform_win.cpp).

#include "kernel/kuvglobal.h"

#include <string>
#include <vector>

namespace Zarvik {

// rename() that replaces an existing file on every system (UTF-8 names);
// 0, or -1 with errno set.
KUV_EXPORT int kuv_replace_file(const char *from, const char *to);

// The program's arguments as UTF-8 (Windows hands programs its code page's
// bytes; the wide command line has them whole).
KUV_EXPORT std::vector<std::string> kuv_utf8_arguments(int argc, char **argv);

// A file name as the framework writes it: '/' between the parts (Windows
// takes both separators).
KUV_EXPORT std::string kuv_portable_path(const std::string &path);

// A variable of the environment as the file calls take names (kernel/
// platform/kuvfileio.h): getenv's bytes on POSIX systems; on Windows UTF-8
// of the wide value (getenv gives its code page's bytes). Empty when unset.
KUV_EXPORT std::string kuv_getenv(const char *name);

// Starts the system's sockets once for the process (Winsock wants it before
// any call; POSIX systems need nothing); false when they cannot be started.
KUV_EXPORT bool kuv_start_sockets();

// Gives the calling thread the system's lowest scheduling priority, for work
// that must not take time from the others.
KUV_EXPORT void kuv_lower_thread_priority();

// Makes the C library keep freed memory for reuse: blocks below mapBytes come
// from the heap, and at most trimBytes of free memory at its top stay with the
// process. Nothing where the C library has no such settings.
KUV_EXPORT void kuv_keep_freed_memory(int mapBytes, int trimBytes);

} // namespace Zarvik
