// Service stops on Windows. The console's break and close events come to a
// control handler; log-off and shutdown come to it only in a process without
// windows, so a hidden window of its own thread answers the session's end as
// well. Both ask the program to end as an interrupt does and answer only
// once it has ended in order (at most EndBoundMs): the system ends the
// process as soon as they return. Threads: the GUI thread hooks and unhooks;
// the system's handler thread and the session window's thread call in.

#include "window/platform/kuvservicestop_p.h"

#include "kernel/platform/kuvwin_p.h"

#include <atomic>
#include <csignal>

namespace Zarvik {
namespace kuvservicestop {

namespace {
// What the system allows a program that ends at log-off before it ends it anyway.
const DWORD EndBoundMs = 20000;
const wchar_t *const SessionClass = L"KuvSessionEnd";

std::atomic<void (*)(int)> stopHandler{nullptr};
std::atomic<bool> stopAsked{false};
// Set when the program has ended in order (unhook), manual reset.
HANDLE ended = nullptr;
HANDLE sessionThread = nullptr;
DWORD sessionThreadId = 0;
// Whether the session window exists (written before its thread says ready).
bool sessionWindowMade = false;

// Asks the program to end, once, and waits until it has.
void endInOrder()
{
    void (*handler)(int) = stopHandler.load();
    if (!handler)
        return;
    if (!stopAsked.exchange(true))
        handler(SIGTERM);
    WaitForSingleObject(ended, EndBoundMs);
}

// Ctrl+C is the C runtime's SIGINT; a break is an interrupt; a close,
// log-off or shutdown ends the process when this returns.
BOOL WINAPI onControl(DWORD event)
{
    if (event == CTRL_C_EVENT)
        return FALSE;
    void (*handler)(int) = stopHandler.load();
    if (!handler)
        return FALSE;
    if (event == CTRL_BREAK_EVENT)
        handler(SIGTERM);
    else
        endInOrder();
    return TRUE;
}

LRESULT CALLBACK sessionProc(HWND window, UINT message, WPARAM wp, LPARAM lp)
{
    switch (message) {
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        if (wp)
            endInOrder();
        return 0;
    default:
        return DefWindowProcW(window, message, wp, lp);
    }
}

DWORD WINAPI runSessionWindow(void *ready)
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &sessionProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = SessionClass;
    RegisterClassExW(&wc);
    // Top-level and never shown: the session's end is told to every
    // top-level window.
    HWND window = CreateWindowExW(0, SessionClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    if (!window)
        kuvDebug("CkuvMCReceiver: no window for the session's end (error %lu): log-off ends the program unasked",
                 GetLastError());
    sessionWindowMade = window != nullptr;
    SetEvent(static_cast<HANDLE>(ready));
    if (!window)
        return 1;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    DestroyWindow(window);
    return 0;
}
} // namespace

bool hook(void (*handler)(int))
{
    if (!ended)
        ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ResetEvent(ended);
    stopAsked = false;
    stopHandler = handler;
    if (!sessionThread) {
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        sessionThread = CreateThread(nullptr, 0, &runSessionWindow, ready, 0, &sessionThreadId);
        if (sessionThread)
            WaitForSingleObject(ready, INFINITE);
        CloseHandle(ready);
    }
    return SetConsoleCtrlHandler(&onControl, TRUE) != 0 && sessionWindowMade;
}

void unhook()
{
    SetConsoleCtrlHandler(&onControl, FALSE);
    stopHandler = nullptr;
    if (ended)
        SetEvent(ended);
    if (sessionThread) {
        PostThreadMessageW(sessionThreadId, WM_QUIT, 0, 0);
        WaitForSingleObject(sessionThread, INFINITE);
        CloseHandle(sessionThread);
        sessionThread = nullptr;
    }
}

void keepOffThisThread() {}

void wake(int fd)
{
    const char c = 0;
    send(SOCKET(fd), &c, 1, 0);
}

} // namespace kuvservicestop
} // namespace Zarvik
