#include "kernel/platform/kuvthreadjoin_p.h"

#include "kernel/platform/kuvwin_p.h"

#include <climits>

namespace Zarvik {

void *kuv_thread_end_watch(pthread_t thread)
{
    // A copy of the system's handle, taken now: the thread library is not
    // asked about a thread in its exit work, which it may do under its own
    // lock while the system's loader lock is held.
    HANDLE own = static_cast<HANDLE>(pthread_gethandle(thread));
    HANDLE copy = nullptr;
    if (!own || !DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, SYNCHRONIZE, FALSE, 0))
        return nullptr;
    return copy;
}

bool kuv_thread_join(pthread_t thread, void *watch, unsigned long ms)
{
    // The handle is signalled once the thread is gone, its thread-local
    // objects and the libraries' thread-end calls included; the join then
    // only frees the thread library's record. Without one only an unlimited
    // join can tell.
    if (watch) {
        const DWORD limit = ms == ULONG_MAX ? INFINITE : (ms >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(ms));
        if (WaitForSingleObject(static_cast<HANDLE>(watch), limit) == WAIT_TIMEOUT)
            return false;
    } else if (ms != ULONG_MAX) {
        return false;
    }
    pthread_join(thread, nullptr);
    if (watch)
        CloseHandle(static_cast<HANDLE>(watch));
    return true;
}

} // namespace Zarvik
