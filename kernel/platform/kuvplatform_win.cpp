#include "kernel/platform/kuvplatform.h"

#include "kernel/platform/kuvwin_p.h"

#include <shellapi.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Zarvik {

int kuv_replace_file(const char *from, const char *to)
{
    if (MoveFileExW(kuvWinPath(from).c_str(), kuvWinPath(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    errno = kuvWinErrno(GetLastError());
    return -1;
}

std::vector<std::string> kuv_utf8_arguments(int argc, char **argv)
{
    int n = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &n);
    if (!wide || n != argc) {
        if (wide)
            LocalFree(wide);
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> args;
    for (int i = 0; i < n; ++i) {
        const CkuvByteArray utf8 = kuvWinString(wide[i]).toUtf8();
        args.emplace_back(utf8.constData(), std::size_t(utf8.size()));
    }
    LocalFree(wide);
    return args;
}

std::string kuv_portable_path(const std::string &path)
{
    std::string p = path;
    for (char &c : p) {
        if (c == '\\')
            c = '/';
    }
    return p;
}

std::string kuv_getenv(const char *name)
{
    const std::wstring wide(name, name + std::strlen(name)); // ASCII
    const wchar_t *value = _wgetenv(wide.c_str());
    if (!value)
        return std::string();
    const CkuvByteArray utf8 = kuvWinString(value).toUtf8();
    return std::string(utf8.constData(), std::size_t(utf8.size()));
}

bool kuv_start_sockets()
{
    // It stays up until the process ends.
    static const bool ok = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ok;
}

void kuv_lower_thread_priority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST); }

void kuv_keep_freed_memory(int, int) {}

} // namespace Zarvik
