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

// Starts the system's sockets once for the process (Winsock wants it before
// any call; POSIX systems need nothing); false when they cannot be started.
KUV_EXPORT bool kuv_start_sockets();

// Gives the calling thread the system's lowest scheduling priority, for work
// that must not take time from the others.
KUV_EXPORT void kuv_lower_thread_priority();

} // namespace Zarvik
