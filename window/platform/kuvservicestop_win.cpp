#include "window/platform/kuvservicestop_p.h"

#include "kernel/platform/kuvwin_p.h"

#include <atomic>
#include <csignal>

namespace Zarvik {
namespace kuvservicestop {

namespace {
std::atomic<void (*)(int)> stopHandler{nullptr};

// Runs on a thread of its own. Ctrl+C is the C runtime's SIGINT; the other
// events end the program in order. The system ends the process when this
// returns from a close, log-off or shutdown, so it waits for the program
// to end first (the system's own limit still applies).
BOOL WINAPI onControl(DWORD event)
{
    if (event == CTRL_C_EVENT)
        return FALSE;
    void (*handler)(int) = stopHandler.load();
    if (!handler)
        return FALSE;
    handler(SIGTERM);
    if (event != CTRL_BREAK_EVENT)
        Sleep(10000);
    return TRUE;
}
} // namespace

bool hook(void (*handler)(int))
{
    stopHandler = handler;
    return SetConsoleCtrlHandler(&onControl, TRUE) != 0;
}

void unhook()
{
    SetConsoleCtrlHandler(&onControl, FALSE);
    stopHandler = nullptr;
}

void keepOffThisThread() {}

void wake(int fd)
{
    const char c = 0;
    send(SOCKET(fd), &c, 1, 0);
}

} // namespace kuvservicestop
} // namespace Zarvik
