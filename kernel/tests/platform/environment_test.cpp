// The environment a program reads through kuv_getenv: what its parent gave
// it, in any script, and what the process set since. On Windows the C
// runtime's tables of a main() program are copies: the wide one is made from
// the code page's, which has lost what the page cannot hold, and neither
// sees what the system's calls set later.

#include "kernel/platform/kuvplatform.h"

#include "kernel/tests/kuvprograms.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace Zarvik;

namespace {

const char childVariable[] = "KUV_ENVIRONMENT_CHILD";
// A screenshot path in a folder named in Chinese: no Western code page has it.
const char shotPath[] = "C:\\\xE6\x88\xAA\xE5\x9B\xBE\\shot.png";

// What the started program checks (gtest's result is its exit status).
void checkAsChild()
{
    EXPECT_EQ(kuv_getenv("KUV_SCREENSHOT"), shotPath);
    EXPECT_EQ(kuv_getenv("KUV_ENVIRONMENT_UNSET"), "");
    // Set by the process after it read its environment.
#if defined(_WIN32)
    SetEnvironmentVariableW(L"KUV_SCREENSHOT", L"D:\\\u65b0\\shot.png");
#else
    ::setenv("KUV_SCREENSHOT", "D:\\\xE6\x96\xB0\\shot.png", 1);
#endif
    EXPECT_EQ(kuv_getenv("KUV_SCREENSHOT"), "D:\\\xE6\x96\xB0\\shot.png");
}

// Starts this test again as a program of its own whose environment is this
// one's with the screenshot path and the child's mark; its exit status.
int runChild()
{
    const std::string filter = "--gtest_filter=Environment.AChildReadsWhatItsParentGaveInAnyScript";
#if defined(_WIN32)
    std::wstring block;
    wchar_t *inherited = GetEnvironmentStringsW();
    for (const wchar_t *p = inherited; *p; p += wcslen(p) + 1)
        block.append(p).push_back(L'\0');
    FreeEnvironmentStringsW(inherited);
    for (const std::string &v : {std::string("KUV_SCREENSHOT=") + shotPath, std::string(childVariable) + "=1"})
        block.append(kuvtest::wideText(v)).push_back(L'\0');
    block.push_back(L'\0');
    wchar_t exe[MAX_PATH];
    if (!GetModuleFileNameW(nullptr, exe, MAX_PATH))
        return -1;
    std::wstring command = L"\"" + std::wstring(exe) + L"\" " + kuvtest::wideText(filter);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(exe, &command[0], nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, &block[0], nullptr,
                        &startup, &process))
        return -1;
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    return int(status);
#else
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child's only thread: its environment is its own to change.
        ::setenv("KUV_SCREENSHOT", shotPath, 1);
        ::setenv(childVariable, "1", 1);
        kuvtest::execProgram({kuvtest::testProgramPath(), filter});
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
#endif
}

} // namespace

TEST(Environment, AChildReadsWhatItsParentGaveInAnyScript)
{
    if (std::getenv(childVariable)) {
        checkAsChild();
        return;
    }
    EXPECT_EQ(runChild(), 0);
}
