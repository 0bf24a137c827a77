#pragma once
// Windows: running the project's programs from a test (the C runtime's
// process calls), and the input-fifo keys of a test process. Included by
// kuvprograms.h in place of its POSIX helpers.

#include "kernel/tests/kuvtestposix.h"
#include "kernel/text/kuvstring.h"

#include <io.h>
#include <process.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

// The Win32 calls the C runtime does not offer; <windows.h> itself would
// bring its macros into the tests.
extern "C" __declspec(dllimport) int __stdcall TerminateProcess(void *process, unsigned int code);
extern "C" __declspec(dllimport) void *__stdcall OpenMutexW(unsigned long access, int inherit, const wchar_t *name);
extern "C" __declspec(dllimport) unsigned long __stdcall WaitForSingleObject(void *handle, unsigned long ms);
extern "C" __declspec(dllimport) int __stdcall ReleaseMutex(void *mutex);
extern "C" __declspec(dllimport) int __stdcall CloseHandle(void *handle);

namespace kuvtest {

// A started program: its process handle.
typedef std::intptr_t ProgramId;

inline std::string fifoToolPath() { return testProgramDir() + "/../bin/kuvfifotool.exe"; }

// A block of eight keys for this process (two fifos, at key and key + 4),
// picked by the process id. The fifo's named objects go with the processes
// that hold them, so a block is free when no process owns its fifos.
inline int claimKeyBlock(int base, int blocks = 8000)
{
    for (int i = 0; i < blocks; ++i) {
        const int key = base + ((_getpid() / 4 + i) % blocks) * 8;
        if (!Zarvik::kuv_shmfifo_owned(key, nullptr) && !Zarvik::kuv_shmfifo_owned(key + 4, nullptr))
            return key;
    }
    return -1;
}

// The fifo's objects go with their last handle: only a lock file is left.
inline void removeFifo(int key)
{
    char path[512];
    if (Zarvik::kuv_shmfifo_lock_path(key, path, int(sizeof path)))
        _unlink(path);
}

// The Windows tests run their programs as they are (Wine runs them alike).
inline std::vector<std::string> emulatorWords() { return {}; }
inline bool underEmulator() { return false; }
inline std::string emulatorPrefix() { return {}; }

// A UTF-8 text as the wide-character calls take it.
inline std::wstring wideText(const std::string &utf8)
{
    Zarvik::CkuvString text = Zarvik::CkuvString::fromUtf8(utf8.c_str(), int(utf8.size()));
    return std::wstring(reinterpret_cast<const wchar_t *>(text.utf16()), std::size_t(text.size()));
}

// Starts args[0] (".exe" added when missing) with args (UTF-8: the program
// gets them whole through the wide-character calls), its standard output
// on outFd when given (and its standard error on errFd); the program's id,
// -1 when it could not start.
inline ProgramId startProgram(std::vector<std::string> args, int outFd = -1, int errFd = -1)
{
    if (args[0].size() < 4 || args[0].compare(args[0].size() - 4, 4, ".exe") != 0)
        args[0] += ".exe";
    // The runtime joins the arguments with spaces: each one is quoted.
    std::vector<std::wstring> quoted;
    for (const std::string &a : args)
        quoted.push_back(L"\"" + wideText(a) + L"\"");
    std::vector<const wchar_t *> argv;
    for (const std::wstring &a : quoted)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    // The program inherits descriptors 1 and 2 as they are when it starts.
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = outFd != -1 ? _dup(1) : -1;
    const int savedErr = errFd != -1 ? _dup(2) : -1;
    if (outFd != -1)
        _dup2(outFd, 1);
    if (errFd != -1)
        _dup2(errFd, 2);
    const ProgramId id = _wspawnv(_P_NOWAIT, wideText(args[0]).c_str(), argv.data());
    if (savedOut != -1) {
        _dup2(savedOut, 1);
        _close(savedOut);
    }
    if (savedErr != -1) {
        _dup2(savedErr, 2);
        _close(savedErr);
    }
    return id;
}

// The exit code of a started program, -1 when it cannot be had.
inline int waitProgram(ProgramId id)
{
    int status = 0;
    if (id == -1 || _cwait(&status, id, 0) == -1)
        return -1;
    return status;
}

// Keeps the lock of the fifo of `key` (its named mutex) as a peer does,
// until release() or its end. A mutex belongs to the thread that took it:
// a thread of its own takes and lets go of it.
class FifoLockHolder {
public:
    explicit FifoLockHolder(int key)
        : m_thread([this, key] {
              const std::string name = "Local\\kuvfifo-" + std::to_string(key) + "-lock";
              enum : unsigned long { Synchronize = 0x00100000ul, ModifyState = 0x0001ul, Forever = 0xfffffffful };
              void *mutex = OpenMutexW(Synchronize | ModifyState, 0, std::wstring(name.begin(), name.end()).c_str());
              const unsigned long r = mutex ? WaitForSingleObject(mutex, Forever) : Forever;
              const bool held = r == 0 || r == 0x80; // taken, or abandoned by its last holder
              m_state = held ? Held : Refused;
              while (m_state == Held)
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              if (held)
                  ReleaseMutex(mutex);
              if (mutex)
                  CloseHandle(mutex);
          })
    {
        while (m_state == Starting)
            std::this_thread::yield();
    }
    ~FifoLockHolder() { release(); }
    bool held() const { return m_state == Held; }
    void release()
    {
        if (m_thread.joinable()) {
            m_state = Released;
            m_thread.join();
        }
    }

private:
    enum State { Starting, Held, Refused, Released };
    std::atomic<int> m_state{Starting};
    std::thread m_thread;
};

// Windows gives a test no signal to send another program: it is ended at
// once, with exit code 1.
inline void endProgram(ProgramId id) { TerminateProcess(reinterpret_cast<void *>(id), 1); }

} // namespace kuvtest
