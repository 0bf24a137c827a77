/*
 * Serves the platform calls straight from the C library and the kernel; arguments, paths and
 * variables pass through as the bytes they are.
 */
#include "kernel/platform/kuvplatform.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Zarvik {

int kuv_replace_file(const char *from, const char *to) { return std::rename(from, to); }

std::vector<std::string> kuv_utf8_arguments(int argc, char **argv) { return std::vector<std::string>(argv, argv + argc); }

std::string kuv_portable_path(const std::string &path) { return path; }

std::string kuv_getenv(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool kuv_start_sockets() { return true; }

// The thread's own kernel id limits the change to the caller; 19 is the weakest nice value.
void kuv_lower_thread_priority()
{
    // Linux keeps a nice value per thread.
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 19);
}

void kuv_keep_freed_memory(int mapBytes, int trimBytes)
{
#if defined(__GLIBC__)
    // Setting either threshold also stops glibc from adjusting them by itself as blocks are freed.
    mallopt(M_MMAP_THRESHOLD, mapBytes);
    mallopt(M_TRIM_THRESHOLD, trimBytes);
#else
    (void)mapBytes;
    (void)trimBytes;
#endif
}

} // namespace Zarvik
