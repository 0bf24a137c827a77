#pragma once
// The POSIX calls the tests' helpers use, for the Windows builds of the tests,
// and kuvtest::truncateFile on every system.

#if defined(_WIN32)
// The C runtime only: the Win32 headers' macros (near, far, min, ...) would
// meet the tests' names.
#include <direct.h>
#include <io.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utime.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

// A new folder from the template's trailing XXXXXX.
inline char *mkdtemp(char *templ)
{
    const std::size_t len = std::strlen(templ);
    if (len < 6)
        return nullptr;
    static std::mt19937 rng(std::random_device{}());
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = len - 6; i < len; ++i)
            templ[i] = letters[rng() % 36];
        std::error_code ec;
        if (std::filesystem::create_directory(templ, ec))
            return templ;
    }
    return nullptr;
}
inline int setenv(const char *name, const char *value, int overwrite)
{
    if (!overwrite && std::getenv(name))
        return 0;
    return _putenv_s(name, value);
}
inline int unsetenv(const char *name) { return _putenv_s(name, ""); }
inline struct tm *localtime_r(const time_t *t, struct tm *out) { return localtime_s(out, t) == 0 ? out : nullptr; }
inline struct tm *gmtime_r(const time_t *t, struct tm *out) { return gmtime_s(out, t) == 0 ? out : nullptr; }
// Folders have no mode on Windows.
inline int mkdir(const char *path, int) { return _mkdir(path); }
inline int pipe(int fds[2]) { return _pipe(fds, 65536, _O_BINARY); }
// Whole seconds only; the runtime's 64-bit times.
#define AT_FDCWD (-100)
inline int utimensat(int, const char *path, const struct timespec times[2], int)
{
    struct __utimbuf64 t = {times[0].tv_sec, times[1].tv_sec};
    return _utime64(path, &t);
}

namespace kuvtest {
// The path of the running test program, empty when it cannot be told.
inline std::string testProgramPath() { return _pgmptr ? std::string(_pgmptr) : std::string(); }

// The folder of the running test program (<build>/tests).
inline std::string testProgramDir()
{
    const std::string dir = testProgramPath();
    const std::size_t slash = dir.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
}
} // namespace kuvtest

// true when the tests run under Wine (scripts/kuv-wine.sh sets it): a test
// that cannot run there skips itself with the reason.
inline bool kuvUnderWine()
{
    const char *v = std::getenv("KUV_UNDER_WINE");
    return v && *v == '1';
}
namespace kuvtest {
// truncate() with a 64-bit size (the runtime's own takes 32 bits).
inline int truncateFile(const char *path, long long size) { return truncate64(path, size); }
} // namespace kuvtest
#else
#include <unistd.h>

inline bool kuvUnderWine() { return false; }
namespace kuvtest {
inline int truncateFile(const char *path, long long size) { return ::truncate(path, off_t(size)); }
} // namespace kuvtest
#endif
