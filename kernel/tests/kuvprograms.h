#pragma once
// Where the build puts things beside the test programs, and running one of
// the project's programs from a test.

#include <limits.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace kuvtest {

// The folder of the running test program (<build>/tests).
inline std::string testProgramDir()
{
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return ".";
    std::string dir(exe, std::size_t(n));
    return dir.substr(0, dir.rfind('/'));
}

// The input-fifo tool in <build>/bin.
inline std::string fifoToolPath() { return testProgramDir() + "/../bin/kuvfifotool"; }

// Starts args[0] with args, its standard output on outFd when given; the pid.
inline pid_t startProgram(std::vector<std::string> args, int outFd = -1)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (outFd != -1)
            ::dup2(outFd, 1);
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// The exit status of a started program, -1 when it did not exit normally.
inline int waitProgram(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace kuvtest
