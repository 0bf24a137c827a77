#pragma once
// Pools of locks keyed by an address: many objects share a few locks without
// each carrying its own.

#include "kernel/thread/kuvmutex.h"

#include <atomic>

namespace Zarvik {

template <typename Lock>
class KUV_EXPORT CkuvMutexPoolBase {
public:
    explicit CkuvMutexPoolBase(int size);
    ~CkuvMutexPoolBase();
    CkuvMutexPoolBase(const CkuvMutexPoolBase &) = delete;
    CkuvMutexPoolBase &operator=(const CkuvMutexPoolBase &) = delete;

    // The lock of the slot the address falls into, made on first use. The
    // same address always gives the same lock; the address must not be null.
    Lock *get(const void *address);
    // Out of line: the Windows library exports the instantiated members only.
    int size() const;

private:
    Lock m_own;
    std::atomic<Lock *> *m_slots;
    int m_count;
};

class KUV_EXPORT CkuvMutexPool : public CkuvMutexPoolBase<CkuvMutex> {
public:
    explicit CkuvMutexPool(int size);
    static CkuvMutexPool *instance();
    static CkuvMutex *globalInstanceGet(const void *address);
};

class KUV_EXPORT CkuvRecursiveMutexPool : public CkuvMutexPoolBase<CkuvRecursiveMutex> {
public:
    explicit CkuvRecursiveMutexPool(int size);
    static CkuvRecursiveMutexPool *instance();
    static CkuvRecursiveMutex *globalInstanceGet(const void *address);
};

// Null until the first CkuvThread::initialize (the application's start-up)
// sets it, once; it never changes after. Threads started later see it set.
extern KUV_EXPORT CkuvRecursiveMutexPool *kuv_global_recursivemutexpool;

extern template class CkuvMutexPoolBase<CkuvMutex>;
extern template class CkuvMutexPoolBase<CkuvRecursiveMutex>;

} // namespace Zarvik
