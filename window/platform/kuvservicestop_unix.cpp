/*
 * Takes over SIGTERM with sigaction, keeps the former action for unhook to put back, and wakes the
 * GUI thread through a descriptor.
 */
#include "window/platform/kuvservicestop_p.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace Zarvik {
namespace kuvservicestop {

namespace {
struct sigaction previous;
bool hooked = false;
} // namespace

// Call unhook before hooking again: a second hook would overwrite previous with the first handler.
bool hook(void (*handler)(int))
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    hooked = ::sigaction(SIGTERM, &action, &previous) == 0;
    return hooked;
}

void unhook()
{
    if (hooked)
        ::sigaction(SIGTERM, &previous, nullptr);
    hooked = false;
}

void keepOffThisThread()
{
    // Threads started afterwards by this one inherit the mask.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void wake(int fd)
{
    const char c = 0;
    ssize_t r = ::write(fd, &c, 1);
    (void)r;
}

} // namespace kuvservicestop
} // namespace Zarvik
