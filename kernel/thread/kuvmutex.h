#pragma once
// Plain and recursive mutexes over POSIX threads. The platform lock lives on
// the heap so its type stays out of this header.

#include "kernel/kuvglobal.h"

namespace Zarvik {

class KUV_EXPORT CkuvMutex {
public:
    CkuvMutex();
    ~CkuvMutex();
    KUV_DISABLE_COPY(CkuvMutex)

    // Throws std::system_error with the platform code when the lock fails.
    void lock();
    bool tryLock();
    void unlock();

private:
    friend class CkuvWaitCondition;
    void *m_lock;
};

class KUV_EXPORT CkuvRecursiveMutex {
public:
    CkuvRecursiveMutex();
    ~CkuvRecursiveMutex();
    KUV_DISABLE_COPY(CkuvRecursiveMutex)

    void lock();
    bool tryLock();
    void unlock();

private:
    void *m_lock;
};

// Holds a lock for the life of a scope; works with either mutex.
template <typename Mutex>
class CkuvMutexLocker {
public:
    explicit CkuvMutexLocker(Mutex *m) : m_mutex(m)
    {
        if (m_mutex)
            m_mutex->lock();
    }
    ~CkuvMutexLocker() { unlock(); }
    void unlock()
    {
        if (m_mutex) {
            m_mutex->unlock();
            m_mutex = nullptr;
        }
    }
    CkuvMutexLocker(const CkuvMutexLocker &) = delete;
    CkuvMutexLocker &operator=(const CkuvMutexLocker &) = delete;

private:
    Mutex *m_mutex;
};

} // namespace Zarvik
