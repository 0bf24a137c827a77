/*
 * Forwards both mutex classes to pthread calls on the object behind m_lock, which the constructors
 * allocate and the destructors destroy and free.
 */
#include "kernel/thread/kuvmutex.h"

#include <pthread.h>

#include <system_error>

namespace Zarvik {

namespace {
inline pthread_mutex_t *pm(void *p) { return static_cast<pthread_mutex_t *>(p); }

void lockOrThrow(void *p)
{
    int e = pthread_mutex_lock(pm(p));
    // pthread calls return their error code instead of setting errno, so e itself goes into the
    // exception.
    if (e != 0)
        throw std::system_error(e, std::generic_category(), "pthread_mutex_lock");
}
} // namespace

CkuvMutex::CkuvMutex() : m_lock(new pthread_mutex_t(PTHREAD_MUTEX_INITIALIZER)) {}

CkuvMutex::~CkuvMutex()
{
    pthread_mutex_destroy(pm(m_lock));
    delete pm(m_lock);
}

void CkuvMutex::lock() { lockOrThrow(m_lock); }
// False means any nonzero result, a lock already held (EBUSY) or another error.
bool CkuvMutex::tryLock() { return pthread_mutex_trylock(pm(m_lock)) == 0; }
void CkuvMutex::unlock() { pthread_mutex_unlock(pm(m_lock)); }

CkuvRecursiveMutex::CkuvRecursiveMutex() : m_lock(new pthread_mutex_t)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(pm(m_lock), &attr);
    // The initialised mutex no longer depends on the attributes, so they can go now.
    pthread_mutexattr_destroy(&attr);
}

CkuvRecursiveMutex::~CkuvRecursiveMutex()
{
    pthread_mutex_destroy(pm(m_lock));
    delete pm(m_lock);
}

void CkuvRecursiveMutex::lock() { lockOrThrow(m_lock); }
bool CkuvRecursiveMutex::tryLock() { return pthread_mutex_trylock(pm(m_lock)) == 0; }
void CkuvRecursiveMutex::unlock() { pthread_mutex_unlock(pm(m_lock)); }

} // namespace Zarvik
