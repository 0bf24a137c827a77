// The end of the user's session (log-off, shutdown) ends a windowed program
// in order before the program answers it. POSIX systems send SIGTERM, which
// Input.ServiceStopEndsTheLoopInOrder covers; Windows tells every top-level
// window, and the system ends the process as soon as the answer comes.

#include "kuvwindowtest.h"
#include "window/kuvmcreceiver.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#endif

#include <atomic>
#include <thread>

using namespace Zarvik;
using kuvtest::WindowSystem;

namespace {

#if defined(_WIN32)
// The process's hidden window that takes the session's end.
HWND sessionWindow()
{
    struct Search {
        HWND found = nullptr;
    } search;
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (process == GetCurrentProcessId() && std::wstring(name) == L"KuvSessionEnd") {
                reinterpret_cast<Search *>(data)->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}
#endif

TEST(SessionEnd, TheProgramEndsInOrderBeforeItAnswers)
{
#if defined(_WIN32)
    WindowSystem ws(200, 100);
    HWND window = sessionWindow();
    // Under Wine the prefix needs a graphics driver (scripts/cross-windows.sh
    // sets the null one): without one no top-level window is made.
    ASSERT_NE(window, nullptr) << "no hidden top-level window of the class KuvSessionEnd";
    EXPECT_EQ(SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    EXPECT_FALSE(CkuvMCReceiver::interruptRequested());
    std::atomic<bool> answered{false};
    std::thread system([&] {
        SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        answered = true;
    });
    // The loop ends as on an interrupt; the answer waits for the program's end.
    EXPECT_EQ(CkuvApplication::exec(), 0);
    EXPECT_FALSE(answered);
    ws.app.reset();
    system.join();
    EXPECT_TRUE(answered);
#else
    GTEST_SKIP() << "the session's end is SIGTERM here (Input.ServiceStopEndsTheLoopInOrder)";
#endif
}

} // namespace
