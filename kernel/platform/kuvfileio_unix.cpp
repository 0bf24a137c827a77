#include "kernel/platform/kuvfileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Zarvik {

std::FILE *kuv_fopen(const char *path, const char *mode) { return std::fopen(path, mode); }

int kuv_open(const char *path, int flags, int mode)
{
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode_t(mode));
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int kuv_unlink(const char *path) { return ::unlink(path); }

int kuv_is_regular_file(const char *path)
{
    struct stat st;
    if (::stat(path, &st) != 0)
        return -1;
    return S_ISREG(st.st_mode) ? 1 : 0;
}

} // namespace Zarvik
