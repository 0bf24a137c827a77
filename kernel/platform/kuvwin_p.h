#pragma once
// Windows only: the Win32 headers and the conversions every Windows unit of
// the framework needs (UTF-16 paths, error texts).

#include "kernel/text/kuvstring.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <string>

namespace Zarvik {

// The path as the wide-character Win32 functions take it: UTF-16, with
// backslashes.
KUV_EXPORT std::wstring kuvWinPath(const CkuvString &path);
// Same, from UTF-8 bytes (the encoded file names of the framework).
KUV_EXPORT std::wstring kuvWinPath(const char *utf8);
// The path made ready for a call that looks a file up by name: without the
// separators after its last part, which the C runtime's stat refuses for a
// folder ("C:\Temp\" fails), but for the one a root needs ("C:\", "\",
// "\\server\share\" stay). true when it had such separators: then it names a
// folder or nothing, as on POSIX systems, and the caller answers ENOTDIR
// where its one look-up finds something else.
bool kuvWinTrimLookUpPath(std::wstring *wide);
// The attributes of what a path so trimmed names: a folder, else
// INVALID_FILE_ATTRIBUTES with errno ENOTDIR (or the look-up's).
DWORD kuvWinFolderAttributes(const std::wstring &trimmed);
// A UTF-16 text from the system, as the framework's string.
KUV_EXPORT CkuvString kuvWinString(const wchar_t *text, int size = -1);
// "C:/x", "C:\x", "\\server\share", "/x" and "\x" are absolute.
KUV_EXPORT bool kuvWinIsAbsolutePath(const CkuvString &path);
// The system's text for an error code, without the line end.
KUV_EXPORT CkuvString kuvWinErrorText(DWORD code);
// errno for a Win32 error code (ENOENT, EACCES, EEXIST, ...; EIO otherwise).
KUV_EXPORT int kuvWinErrno(DWORD code);

} // namespace Zarvik
