// A unit that includes the standard thread headers before any header of the
// framework, and waits through their inline functions: each wait must reach
// the kernel's calls that take the framework's timespec (on Windows the
// thread library's own take the C runtime's, 32-bit seconds on i386), or a
// 500 ms sleep lasts no time at all.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "kernel/kuvstring.h"

int main()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::mutex m;
    std::condition_variable c;
    std::unique_lock<std::mutex> lock(m);
    c.wait_for(lock, std::chrono::milliseconds(1));
    std::timed_mutex t;
    const bool locked = t.try_lock_for(std::chrono::milliseconds(1));
    std::printf("%s %s\n", Zarvik::CkuvString::fromUtf8("waited").toUtf8().constData(), locked ? "locked" : "busy");
    return 0;
}
