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

// The process's environment block itself: the C runtime's wide table of a
// main() program is made from its code-page copy, which has lost every
// character the code page lacks.
std::string kuv_getenv(const char *name)
{
    const std::wstring wide(name, name + std::strlen(name)); // ASCII
    std::vector<wchar_t> value(256);
    for (;;) {
        const DWORD n = GetEnvironmentVariableW(wide.c_str(), value.data(), DWORD(value.size()));
        if (n == 0)
            return std::string(); // unset, or set empty
        if (n < value.size()) {
            const CkuvByteArray utf8 = kuvWinString(value.data(), int(n)).toUtf8();
            return std::string(utf8.constData(), std::size_t(utf8.size()));
        }
        value.resize(n); // n counts the terminating zero here
    }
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
