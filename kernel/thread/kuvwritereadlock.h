#pragma once
// Read-write lock with writer precedence: once a writer waits, new readers
// wait too. Not recursive; it does not record which thread holds it.

#include "kernel/kuvglobal.h"

namespace Zarvik {

class CkuvWriteReadLockPrivate;

class KUV_EXPORT CkuvWriteReadLock {
public:
    CkuvWriteReadLock();
    ~CkuvWriteReadLock();
    KUV_DISABLE_COPY(CkuvWriteReadLock)

    void lockForRead();
    void lockForWrite();
    bool tryLockForRead();
    bool tryLockForWrite();
    void unlock();

    // Compare-and-set on the access count (0 free, n readers, -1 a writer).
    bool testAndSet(int expected, int value);

private:
    friend class CkuvWaitCondition;
    int accessCount() const;
    CkuvWriteReadLockPrivate *d;
};

// Holds a read-write lock for the life of a scope.
class CkuvReadLocker {
public:
    explicit CkuvReadLocker(CkuvWriteReadLock *l) : m_lock(l) { m_lock->lockForRead(); }
    ~CkuvReadLocker() { m_lock->unlock(); }
    CkuvReadLocker(const CkuvReadLocker &) = delete;
    CkuvReadLocker &operator=(const CkuvReadLocker &) = delete;

private:
    CkuvWriteReadLock *m_lock;
};

class CkuvWriteLocker {
public:
    explicit CkuvWriteLocker(CkuvWriteReadLock *l) : m_lock(l) { m_lock->lockForWrite(); }
    ~CkuvWriteLocker() { m_lock->unlock(); }
    CkuvWriteLocker(const CkuvWriteLocker &) = delete;
    CkuvWriteLocker &operator=(const CkuvWriteLocker &) = delete;

private:
    CkuvWriteReadLock *m_lock;
};

} // namespace Zarvik
