// The lock wait both systems share; each gives its one try.
#include "kernel/platform/kuvfileio.h"

#include "kernel/kuvelapsedtimer.h"
#include "kernel/platform/kuvsystem_p.h"

namespace Zarvik {

int kuv_lock_whole_file(int fd, bool exclusive, int timeoutMs)
{
    CkuvElapsedTimer waited;
    waited.start();
    long long pauseMs = 1;
    for (;;) {
        const int r = kuv_try_lock_whole_file(fd, exclusive);
        if (r != 1)
            return r;
        const long long left = timeoutMs - waited.elapsed();
        if (left <= 0)
            return 1;
        // Short at first (a writer holds it for one rewrite), then about every 50 ms.
        kuv_sleep_ns(static_cast<unsigned long long>(left < pauseMs ? left : pauseMs) * 1000000ULL);
        if (pauseMs < 50)
            pauseMs *= 2;
    }
}

} // namespace Zarvik
