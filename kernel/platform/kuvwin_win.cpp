/*
 * Bridges the framework's strings and error codes to the Win32 API, so that other Windows code can
 * pass UTF-16 paths in, get system texts back as framework strings, and report failures through
 * errno values.
 */
#include "kernel/platform/kuvwin_p.h"

#include <cerrno>

namespace Zarvik {

std::wstring kuvWinPath(const CkuvString &path)
{
    // The copy keeps the UTF-16 buffer alive until w has been filled from it. On Windows wchar_t
    // is 16 bits wide, so the units can be taken over one to one.
    CkuvString copy = path;
    const kuint16 *u = copy.utf16();
    std::wstring w(reinterpret_cast<const wchar_t *>(u), std::size_t(copy.size()));
    for (wchar_t &c : w) {
        if (c == L'/')
            c = L'\\';
    }
    return w;
}

std::wstring kuvWinPath(const char *utf8) { return kuvWinPath(CkuvString::fromUtf8(utf8)); }

CkuvString kuvWinString(const wchar_t *text, int size)
{
    return CkuvString::fromUtf16(reinterpret_cast<const unsigned short *>(text), size);
}

bool kuvWinIsAbsolutePath(const CkuvString &path)
{
    if (path.size() >= 1 && (path.at(0) == CkuvChar('/') || path.at(0) == CkuvChar('\\')))
        return true;
    return path.size() >= 3 && path.at(0).isLetter() && path.at(1) == CkuvChar(':') &&
           (path.at(2) == CkuvChar('/') || path.at(2) == CkuvChar('\\'));
}

CkuvString kuvWinErrorText(DWORD code)
{
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the call allocate the text and store its address here,
    // which is why the address of the pointer is passed as if it were the buffer. It must be
    // released with LocalFree.
    wchar_t *buffer = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    CkuvString text;
    if (n && buffer)
        text = kuvWinString(buffer, int(n)).trimmed();
    if (buffer)
        LocalFree(buffer);
    // Codes the system has no text for still give a readable result, for example "Windows error
    // 12345".
    if (text.isEmpty())
        text = CkuvString::fromLatin1("Windows error ") + CkuvString::number(int(code));
    return text;
}

int kuvWinErrno(DWORD code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_MOD_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return EEXIST;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_NAME:
        return EINVAL;
    case ERROR_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

} // namespace Zarvik
