#include "kernel/platform/kuvfileio.h"

#include "kernel/platform/kuvwin_p.h"

#include "kernel/platform/kuvposix_win_p.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Zarvik {

namespace {

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Whether the path's first end characters are a share's root,
// "\\server\share", also behind the long-path prefix ("\\?\UNC\server\share").
bool isShareRoot(const std::wstring &path, std::size_t end)
{
    if (end < 2 || !isSeparator(path[0]) || !isSeparator(path[1]))
        return false;
    std::size_t at = 2;
    if (end > 8 && (path[2] == L'?' || path[2] == L'.') && isSeparator(path[3]) &&
        _wcsnicmp(&path[4], L"UNC", 3) == 0 && isSeparator(path[7]))
        at = 8;
    const std::size_t server = at;
    while (at < end && !isSeparator(path[at]))
        ++at;
    if (at == server || at + 1 >= end)
        return false;
    for (++at; at < end; ++at) {
        if (isSeparator(path[at]))
            return false;
    }
    return true;
}

// The length of the path without the separators after its last part, but
// for the one a root keeps: "C:" alone is the drive's working folder.
std::size_t lookUpEnd(const std::wstring &path)
{
    std::size_t end = path.size();
    while (end > 0 && isSeparator(path[end - 1]))
        --end;
    if (end < path.size() && (end == 0 || path[end - 1] == L':' || isShareRoot(path, end)))
        ++end;
    return end;
}

// What a path with separators after it names, from what one look-up found:
// a folder, else nothing (ENOTDIR).
bool folderOrNothing(bool trimmed, bool folder)
{
    if (trimmed && !folder) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

} // namespace

bool kuvWinTrimLookUpPath(std::wstring *wide)
{
    const std::size_t end = lookUpEnd(*wide);
    if (end == wide->size())
        return false;
    wide->resize(end);
    return true;
}

DWORD kuvWinFolderAttributes(const std::wstring &trimmed)
{
    const DWORD attributes = GetFileAttributesW(trimmed.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        errno = kuvWinErrno(GetLastError());
    else if (!folderOrNothing(true, attributes & FILE_ATTRIBUTE_DIRECTORY))
        return INVALID_FILE_ATTRIBUTES;
    return attributes;
}

bool kuv_is_root_path(const CkuvString &path)
{
    const std::wstring wide = kuvWinPath(path);
    return !wide.empty() && isSeparator(wide.back()) && lookUpEnd(wide) == wide.size();
}

CkuvByteArray kuv_encode_file_name(const CkuvString &name) { return name.toUtf8(); }
CkuvString kuv_decode_file_name(const CkuvByteArray &bytes) { return CkuvString::fromUtf8(bytes.constData(), bytes.size()); }

std::FILE *kuv_fopen(const char *path, const char *mode)
{
    std::wstring wideMode(mode, mode + std::strlen(mode)); // ASCII
    wideMode += L'N'; // not inherited
    return _wfopen(kuvWinPath(path).c_str(), wideMode.c_str());
}

int kuv_open(const char *path, int flags, int mode) { return kuvWinOpen(path, flags | O_CLOEXEC, mode); }

int kuv_unlink(const char *path) { return _wunlink(kuvWinPath(path).c_str()); }

int kuv_chmod(const char *path, int mode) { return _wchmod(kuvWinPath(path).c_str(), mode); }

void kuv_give_new_file_mode(const char *) {}

// struct stat is the runtime's _stat64 on both targets (64-bit sizes and
// times; i386 has it through the definitions of the build).
static_assert(sizeof(((struct stat *)nullptr)->st_mtime) == 8 && sizeof(((struct stat *)nullptr)->st_size) == 8,
              "struct stat must be the runtime's _stat64");
int kuv_stat(const char *path, struct stat *st)
{
    std::wstring wide = kuvWinPath(path);
    const bool trimmed = kuvWinTrimLookUpPath(&wide);
    if (_wstat64(wide.c_str(), st) != 0)
        return -1;
    return folderOrNothing(trimmed, S_ISDIR(st->st_mode)) ? 0 : -1;
}

int kuv_access(const char *path, int mode)
{
    std::wstring wide = kuvWinPath(path);
    if (!kuvWinTrimLookUpPath(&wide))
        return _waccess(wide.c_str(), mode);
    // The runtime's answer from the attributes that tell a folder too: it
    // exists, and may be written unless it is read-only.
    const DWORD attributes = kuvWinFolderAttributes(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return -1;
    if ((mode & W_OK) && (attributes & FILE_ATTRIBUTE_READONLY)) {
        errno = EACCES;
        return -1;
    }
    return 0;
}

kint64 kuv_mtime_ns(const struct stat &st) { return kint64(st.st_mtime) * 1000000000; }

bool kuv_lockable_file(int) { return true; }

bool kuv_replaceable_while_open() { return false; }

// LockFileEx locks belong to the handle: other handles on the file, in this
// process too, are kept out.
int kuv_try_lock_whole_file(int fd, bool exclusive)
{
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    OVERLAPPED at = {};
    const DWORD how = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (LockFileEx(h, how, 0, MAXDWORD, MAXDWORD, &at))
        return 0;
    const DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
        return 1;
    // A share or file system without locking says so here.
    errno = error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ? ENOLCK : kuvWinErrno(error);
    return -1;
}

// Windows' stat answers no inode, and another device number than fstat: the
// volume and file index of both handles tell.
bool kuv_still_named_by(int fd, const char *path)
{
    HANDLE named = CreateFileW(kuvWinPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    if (named == INVALID_HANDLE_VALUE)
        return true;
    BY_HANDLE_FILE_INFORMATION held, now;
    const bool known = GetFileInformationByHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &held) &&
                       GetFileInformationByHandle(named, &now);
    CloseHandle(named);
    return !known || (held.dwVolumeSerialNumber == now.dwVolumeSerialNumber &&
                      held.nFileIndexHigh == now.nFileIndexHigh && held.nFileIndexLow == now.nFileIndexLow);
}

int kuv_sync_folder(const char *) { return 0; }

int kuv_mkdir(const char *path) { return _wmkdir(kuvWinPath(path).c_str()); }

int kuv_rmdir(const char *path) { return _wrmdir(kuvWinPath(path).c_str()); }

int kuv_chdir(const char *path) { return _wchdir(kuvWinPath(path).c_str()); }

// With '/' between the parts, as the framework's other folders.
CkuvByteArray kuv_current_folder()
{
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        const DWORD n = GetCurrentDirectoryW(DWORD(buf.size()), buf.data());
        if (n == 0) {
            errno = kuvWinErrno(GetLastError());
            return CkuvByteArray();
        }
        if (n < buf.size()) {
            CkuvByteArray utf8 = kuvWinString(buf.data(), int(n)).toUtf8();
            for (int i = 0; i < utf8.size(); ++i) {
                if (utf8.at(i) == '\\')
                    utf8[i] = '/';
            }
            return utf8;
        }
        buf.resize(n);
    }
}

bool kuv_folder_entries(const char *path, std::vector<CkuvByteArray> *names, int *closeError)
{
    _WDIR *dir = _wopendir(kuvWinPath(path).c_str());
    if (!dir)
        return false;
    while (const struct _wdirent *entry = _wreaddir(dir))
        names->push_back(kuvWinString(entry->d_name).toUtf8());
    const int closed = _wclosedir(dir);
    if (closeError)
        *closeError = closed == 0 ? 0 : errno;
    return true;
}

int kuv_mkstemp(char *templ)
{
    const std::size_t len = std::strlen(templ);
    if (len < 6 || std::strcmp(templ + len - 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return -1;
    }
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned long long seed = GetTickCount64() ^ (unsigned long long)GetCurrentProcessId() << 32 ^
                              reinterpret_cast<std::uintptr_t>(templ);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        unsigned long long v = seed;
        for (std::size_t i = len - 6; i < len; ++i) {
            templ[i] = letters[v % 62];
            v /= 62;
        }
        const int fd = kuvWinOpen(templ, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd != -1 || errno != EEXIST)
            return fd;
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    }
    errno = EEXIST;
    return -1;
}

bool kuv_is_absolute_path(const CkuvString &path) { return kuvWinIsAbsolutePath(path); }

CkuvString kuv_owner_name(unsigned, bool) { return CkuvString(); }

namespace {

// Whether the path's last part names one of the system's devices: CON, PRN,
// AUX, NUL, COM0-9, LPT0-9 (with the superscript digits 1-3), CONIN$ and
// CONOUT$, whatever the case, the extension ("com1.png") or the spaces before
// it; and any path in the device namespaces (\\.\, and \\?\ but for a drive
// or share). Opening one reaches the device in every folder, and some devices
// act as they are opened.
bool isDeviceName(const std::wstring &path)
{
    if (path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1]) && (path[2] == L'.' || path[2] == L'?') &&
        isSeparator(path[3])) {
        // \\?\ names a file by a drive ("\\?\C:\...") or a share ("\\?\UNC\..."),
        // anything else there and all of \\.\ are devices.
        if (path[2] == L'.')
            return true;
        const std::wstring rest = path.substr(4);
        const bool drive = rest.size() >= 2 && rest[1] == L':';
        const bool share = rest.size() >= 4 && (rest[0] == L'U' || rest[0] == L'u') &&
                           (rest[1] == L'N' || rest[1] == L'n') && (rest[2] == L'C' || rest[2] == L'c') &&
                           (rest[3] == L'\\' || rest[3] == L'/');
        if (!drive && !share)
            return true;
    }
    // The last part, without the separators after it ("nul\"), a drive
    // ("C:nul"), a stream or device colon ("COM1:") and the extension.
    std::size_t end = path.size();
    while (end > 0 && isSeparator(path[end - 1]))
        --end;
    std::size_t start = end == 0 ? std::wstring::npos : path.find_last_of(L"\\/", end - 1);
    start = start == std::wstring::npos ? 0 : start + 1;
    if (start == 0 && end >= 2 && path[1] == L':')
        start = 2;
    std::wstring name = path.substr(start, end - start);
    name = name.substr(0, name.find_first_of(L".:"));
    while (!name.empty() && name.back() == L' ')
        name.pop_back();
    for (wchar_t &c : name) {
        if (c >= L'a' && c <= L'z')
            c = wchar_t(c - L'a' + L'A');
    }
    if (name == L"CON" || name == L"PRN" || name == L"AUX" || name == L"NUL" || name == L"CONIN$" ||
        name == L"CONOUT$")
        return true;
    if (name.size() != 4 || (name.compare(0, 3, L"COM") != 0 && name.compare(0, 3, L"LPT") != 0))
        return false;
    const wchar_t digit = name[3];
    return (digit >= L'0' && digit <= L'9') || digit == L'\u00b9' || digit == L'\u00b2' || digit == L'\u00b3';
}

} // namespace

// The path's target is looked at through a handle that reads attributes only:
// links and other reparse points (a synced folder's placeholders) are
// followed to what they name, as stat does on POSIX systems, and the handle
// tells a disk file from a device, pipe or console. Device names are refused
// before anything opens them.
int kuv_is_regular_file(const char *path)
{
    std::wstring wide = kuvWinPath(path);
    if (isDeviceName(wide))
        return 0;
    // Separators after it: a folder, which is no regular file, or nothing.
    if (kuvWinTrimLookUpPath(&wide))
        return kuvWinFolderAttributes(wide) == INVALID_FILE_ATTRIBUTES ? -1 : 0;
    HANDLE h = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = kuvWinErrno(GetLastError());
        return -1;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool regular = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
                         !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
    CloseHandle(h);
    return regular ? 1 : 0;
}

// The volume and file index are the file's identity (stat has no inode
// here); the write and creation times keep 100 ns.
std::string kuv_file_identity(int fd)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &info))
        return std::string();
    auto both = [](DWORD high, DWORD low) { return std::to_string((std::uint64_t(high) << 32) | low); };
    return std::to_string(info.dwVolumeSerialNumber) + ' ' + both(info.nFileIndexHigh, info.nFileIndexLow) + ' ' +
           both(info.nFileSizeHigh, info.nFileSizeLow) + ' ' +
           both(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime) + ' ' +
           both(info.ftCreationTime.dwHighDateTime, info.ftCreationTime.dwLowDateTime);
}

// The file index needs an open handle: size and the write and creation times
// (a file put in by a rename brings its own) in 100 ns.
std::string kuv_path_identity(const char *path)
{
    std::wstring wide = kuvWinPath(path);
    const bool trimmed = kuvWinTrimLookUpPath(&wide);
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &info) ||
        !folderOrNothing(trimmed, info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::string();
    auto both = [](DWORD high, DWORD low) { return std::to_string((std::uint64_t(high) << 32) | low); };
    return both(info.nFileSizeHigh, info.nFileSizeLow) + ' ' +
           both(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime) + ' ' +
           both(info.ftCreationTime.dwHighDateTime, info.ftCreationTime.dwLowDateTime);
}

} // namespace Zarvik
