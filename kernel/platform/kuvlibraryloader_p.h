#pragma once
// The system's dynamic loader behind CkuvLibrary: dlopen on POSIX
// (kuvlibraryloader_unix.cpp), LoadLibrary on Windows (kuvlibraryloader_win.cpp).

#include "kernel/text/kuvstring.h"

namespace Zarvik {
namespace kuvloader {

// The file-name suffix of a loadable library (".so", ".dll").
extern const char *const librarySuffix;
// true when the name is absolute for the loader ("/x", "C:/x", "\\server\x").
bool isAbsolute(const CkuvString &fileName);
// A handle, or null with the reason kept for lastError().
void *open(const CkuvString &fileName);
bool close(void *handle);
// The symbol's address, or null with the reason kept for lastError().
void *symbol(void *handle, const char *name);
// The loader's text about the last failure of this thread (empty when none).
CkuvString lastError();

} // namespace kuvloader
} // namespace Zarvik
