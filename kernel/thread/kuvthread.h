#pragma once
// The framework's thread: an object whose run() is the thread body, with a
// priority, a stack size, its own event loop and its own posted events.

#include "kernel/kuvobject.h"

#include <pthread.h>

#include <climits>

namespace Zarvik {

class CkuvThreadPrivate;

class KUV_EXPORT CkuvThread : public CkuvObject {
public:
    KUV_DECLARE_PRIVATE(CkuvThread)

    enum Priority {
        IdlePriority = 0,
        LowestPriority = 1,
        LowPriority = 2,
        NormalPriority = 3,
        HighPriority = 4,
        HighestPriority = 5,
        TimeCriticalPriority = 6,
        InheritPriority = 7
    };

    explicit CkuvThread(CkuvObject *parent = nullptr);
    // Destroying a thread object whose thread still runs is a broken
    // invariant: the thread would run on freed memory.
    ~CkuvThread() override;

    void start(Priority priority = InheritPriority);
    void terminate();
    // False on time-out, which never comes before `time` ms have passed;
    // UINT_MAX waits without limit.
    bool wait(unsigned int time = UINT_MAX);
    void exit(int code = 0);
    void quit() { exit(0); }
    int exec();

    bool isRunning() const;
    bool isFinished() const;
    void setStackSize(int size);
    int stackSize() const;

    static CkuvThread *currentThread();
    static pthread_t currentThreadId();
    static int idealThreadCount();
    static void sleep(unsigned int s);
    static void msleep(unsigned int ms);
    static void usleep(unsigned int us);
    static void initialize();
    static void cleanup();
    static void setTerminationEnabled(bool enabled = true);

    // Platform priority of priority (0..6) for a policy whose range is
    // [min, max]; 5 maps to max, 0 to min.
    static int platformPriority(int priority, int min, int max);

protected:
    CkuvThread(CkuvThreadPrivate *dd, CkuvObject *parent);
    virtual void run() = 0;

private:
    friend class CkuvThreadPrivate;
};

// Per-thread values in numbered slots, for threads the framework knows.
class KUV_EXPORT CkuvThreadStorageData {
public:
    explicit CkuvThreadStorageData(void (*destructor)(void *));
    ~CkuvThreadStorageData();
    void **get() const;
    void **set(void *value);
    static void finish(void **array);
    int id() const { return m_id; }

private:
    int m_id;
};

} // namespace Zarvik
