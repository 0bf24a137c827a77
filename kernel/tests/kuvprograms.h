#pragma once
// Where the build puts things beside the test programs, and running one of
// the project's programs from a test.

#include "kernel/messaging/kuvshmfifo.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace kuvtest {

// The whole of a file, empty when it cannot be read.
inline std::string readFile(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace kuvtest

#if defined(_WIN32)
#include "kernel/tests/kuvprograms_win.h"
#else

#include <elf.h>
#include <limits.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kuvtest {

// The path of the running test program, empty when it cannot be told.
inline std::string testProgramPath()
{
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    return n <= 0 ? std::string() : std::string(exe, std::size_t(n));
}

// The folder of the running test program (<build>/tests).
inline std::string testProgramDir()
{
    const std::string exe = testProgramPath();
    return exe.empty() ? "." : exe.substr(0, exe.rfind('/'));
}

// The input-fifo tool in <build>/bin.
inline std::string fifoToolPath() { return testProgramDir() + "/../bin/kuvfifotool"; }

// Claims a block of eight System V keys for this process: two fifos (slot
// 0 at key, slot 1 at key + 4, each taking its key and the two after it)
// and the claim itself, a semaphore at key + 7 made exclusively (IPC_EXCL),
// whose last operation names this process. Blocks are tried from one that
// the process id picks; a block another living process claimed, or whose
// fifo keys are in use, is passed over; a claim whose process is gone is
// taken over. The claim is removed when this process exits. The first key
// of the block; -1 when the whole range is taken.
inline int claimKeyBlock(int base, int blocks = 8000)
{
    for (int i = 0; i < blocks; ++i) {
        const int key = base + ((int(::getpid()) + i) % blocks) * 8;
        int semid = ::semget(key + 7, 1, IPC_CREAT | IPC_EXCL | 0600);
        if (semid == -1 && errno == EEXIST) {
            // Taken over only from a process that is gone (a pid of 0: the
            // claim is being made right now).
            const int stale = ::semget(key + 7, 1, 0);
            const int owner = stale == -1 ? 0 : ::semctl(stale, 0, GETPID);
            if (owner <= 0 || ::kill(owner, 0) == 0 || errno != ESRCH)
                continue;
            ::semctl(stale, 0, IPC_RMID);
            semid = ::semget(key + 7, 1, IPC_CREAT | IPC_EXCL | 0600);
        }
        if (semid == -1)
            continue;
        struct sembuf mark = {0, 1, 0};
        ::semop(semid, &mark, 1); // GETPID names this process from now on
        bool inUse = false;
        for (int k = key; k < key + 7 && !inUse; ++k)
            inUse = ::shmget(k, 0, 0) != -1 || ::semget(k, 1, 0) != -1;
        if (inUse) {
            // Left by a fifo of a test process that died? Only when no
            // process owns the fifos is the block taken back.
            bool owned = false;
            for (int k = key; k < key + 7 && !owned; k += 4)
                owned = Zarvik::kuv_shmfifo_owned(k, nullptr);
            if (owned) {
                ::semctl(semid, 0, IPC_RMID);
                continue;
            }
        }
        static std::vector<std::pair<pid_t, int>> claims;
        static const bool hooked = std::atexit([] {
            for (const auto &c : claims)
                if (c.first == ::getpid())
                    ::semctl(c.second, 0, IPC_RMID);
        }) == 0;
        (void)hooked;
        claims.push_back({::getpid(), semid});
        return key;
    }
    return -1;
}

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

// The emulator that runs this build's programs (KUV_EMULATOR, e.g. "qemu-arm -L /"
// in a cross build's test run), its words; none when the programs run natively.
// Read while the process starts, before tests set variables beside threads.
inline const std::string kuvTestEmulatorText = [] {
    const char *e = ::getenv("KUV_EMULATOR");
    return std::string(e ? e : "");
}();

inline std::vector<std::string> emulatorWords()
{
    std::vector<std::string> words;
    std::istringstream in(kuvTestEmulatorText);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// True when the tests run under an emulator (some things cannot be done there).
inline bool underEmulator() { return !emulatorWords().empty(); }

// The machine an ELF file is built for, 0 when it is not one.
inline int elfMachine(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char h[EI_NIDENT + 4] = {};
    if (!in.read(reinterpret_cast<char *>(h), sizeof h) || h[EI_MAG0] != ELFMAG0 || h[EI_MAG1] != ELFMAG1 ||
        h[EI_MAG2] != ELFMAG2 || h[EI_MAG3] != ELFMAG3)
        return 0;
    // e_machine follows e_type, both in the file's own byte order.
    const bool little = h[EI_DATA] == ELFDATA2LSB;
    return little ? h[EI_NIDENT + 2] | h[EI_NIDENT + 3] << 8 : h[EI_NIDENT + 2] << 8 | h[EI_NIDENT + 3];
}

// The command line with the emulator put before the first program built for
// this test program's machine (after a host launcher such as setpriv).
inline std::vector<std::string> emulatedCommand(std::vector<std::string> args)
{
    const std::vector<std::string> emulator = emulatorWords();
    if (emulator.empty())
        return args;
    const int own = elfMachine(testProgramPath());
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (elfMachine(args[i]) == own) {
            args.insert(args.begin() + std::ptrdiff_t(i), emulator.begin(), emulator.end());
            break;
        }
    }
    return args;
}

// The emulator's words as a prefix of a shell command, empty when native.
inline std::string emulatorPrefix()
{
    std::string prefix;
    for (const std::string &w : emulatorWords())
        prefix += w + " ";
    return prefix;
}

// Replaces the process (a forked child) by the program args[0] with args;
// exits with 127 when it cannot.
[[noreturn]] inline void execProgram(std::vector<std::string> args)
{
    args = emulatedCommand(std::move(args));
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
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
        execProgram(std::move(args));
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

// Keeps the lock of the fifo of `key` (its semaphore, key + 2) as a peer
// process does, until release() or its end.
class FifoLockHolder {
public:
    explicit FifoLockHolder(int key) : m_id(::semget(key + 2, 1, 0))
    {
        struct sembuf take = {0, -1, 0};
        m_held = m_id != -1 && ::semop(m_id, &take, 1) == 0;
    }
    ~FifoLockHolder() { release(); }
    bool held() const { return m_held; }
    // How many wait for the lock now.
    int waiters() const { return ::semctl(m_id, 0, GETNCNT); }
    void release()
    {
        struct sembuf give = {0, 1, 0};
        if (m_held)
            ::semop(m_id, &give, 1);
        m_held = false;
    }

private:
    int m_id;
    bool m_held = false;
};

} // namespace kuvtest
#endif

namespace kuvtest {

// The input-fifo key for the panels a test process starts: handed to them
// (and to kuvfifotool) through the environment variable KUV_FIFO_KEY, so
// that they never meet a panel running on the machine or another test's.
// Keys key .. key + 2 are taken; slots 0 and 1 give a process two fifos.
inline int programFifoKey(int slot = 0)
{
    static const int block = claimKeyBlock(0x4b580000);
    return block + slot * 4;
}

// Runs `work` on a thread of its own while `holder` keeps a fifo's lock,
// then lets go of the lock and waits for the work. false when the work had
// not ended after `seconds` with the lock kept: a watchdog against a wait
// for the lock without end, not a timing.
template <typename F>
bool endsWhileLockKept(FifoLockHolder &holder, F work, int seconds = 30)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool ended = done;
    holder.release();
    worker.join();
    return ended;
}

} // namespace kuvtest
