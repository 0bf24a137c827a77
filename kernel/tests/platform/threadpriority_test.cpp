// Lowering a thread's priority touches that thread only.

#include "kernel/platform/kuvplatform.h"

#include <gtest/gtest.h>

#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

using namespace Zarvik;

namespace {

// The calling thread's own priority: its nice value on Linux, its thread
// priority on Windows.
int ownPriority()
{
#if defined(_WIN32)
    return GetThreadPriority(GetCurrentThread());
#else
    return getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
#endif
}

#if defined(_WIN32)
const int lowest = THREAD_PRIORITY_LOWEST;
#else
const int lowest = 19;
#endif

} // namespace

TEST(PlatformThreadPriority, LoweringTakesTheLowestForTheCallingThreadOnly)
{
    const int before = ownPriority();
    if (before == lowest)
        GTEST_SKIP() << "the test runs at the lowest priority already";
    int lowered = 0;
    std::thread worker([&lowered] {
        kuv_lower_thread_priority();
        lowered = ownPriority();
    });
    worker.join();
    EXPECT_EQ(lowered, lowest);
    EXPECT_EQ(ownPriority(), before);
}
