#pragma once
// Joining a thread with a limit: the thread's end, exit work included, on
// POSIX systems (kuvthreadjoin_unix.cpp) and on Windows (kuvthreadjoin_win.cpp).

#include <pthread.h>

namespace Zarvik {

// What the end of a thread just started is awaited by besides its handle,
// taken while the thread library can still be asked about it (null where
// the join itself takes a limit).
void *kuv_thread_end_watch(pthread_t thread);

// Joins thread, waiting for at most ms milliseconds (0: not at all, ULONG_MAX:
// no limit) for it to be gone. True once joined (the handle and the watch are
// spent), false while it still runs at the limit. The limit is measured on
// the monotonic clock: a setting of the system clock moves it not at all.
bool kuv_thread_join(pthread_t thread, void *watch, unsigned long ms);

} // namespace Zarvik
