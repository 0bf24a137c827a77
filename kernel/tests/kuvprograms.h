#pragma once
// Where the build puts things beside the test programs, and running one of
// the project's programs from a test.

#include <limits.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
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

// The whole of a file, empty when it cannot be read.
inline std::string readFile(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The input-fifo tool in <build>/bin.
inline std::string fifoToolPath() { return testProgramDir() + "/../bin/kuvfifotool"; }

// The input-fifo key for the panels a test process starts: handed to them
// (and to kuvfifotool) through the environment variable KUV_FIFO_KEY, so
// that they never meet a panel running on the machine or another test's.
// Keys key .. key + 2 are taken; slots give a process more than one.
inline int programFifoKey(int slot = 0) { return 0x4b580000 + (int(::getpid()) % 8000) * 8 + slot * 4; }

// Removes the fifo of `key` (segment and semaphores) and its lock file, as a
// killed panel leaves them.
inline void removeFifo(int key)
{
    const int shmid = ::shmget(key, 0, 0);
    if (shmid != -1)
        ::shmctl(shmid, IPC_RMID, nullptr);
    for (int k = key; k <= key + 2; ++k) {
        const int semid = ::semget(k, 1, 0);
        if (semid != -1)
            ::semctl(semid, 0, IPC_RMID);
    }
    ::unlink(("/tmp/kuvfifo-" + std::to_string(key) + ".lock").c_str());
}

// Starts args[0] with args, its standard output on outFd when given (and its
// standard error on errFd); the pid.
inline pid_t startProgram(std::vector<std::string> args, int outFd = -1, int errFd = -1)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (outFd != -1)
            ::dup2(outFd, 1);
        if (errFd != -1)
            ::dup2(errFd, 2);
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
