/*
 * Spreads addresses over a fixed array of atomic lock pointers. get() reads a slot without locking
 * and takes m_own only to fill an empty one. A filled slot keeps its lock until the pool's
 * destructor deletes it.
 */
#include "kernel/thread/kuvmutexpool.h"

#include <cstdint>

namespace Zarvik {

CkuvRecursiveMutexPool *kuv_global_recursivemutexpool = nullptr;

template <typename Lock>
CkuvMutexPoolBase<Lock>::CkuvMutexPoolBase(int size)
    : m_slots(new std::atomic<Lock *>[size]), m_count(size)
{
    for (int i = 0; i < size; ++i)
        m_slots[i].store(nullptr, std::memory_order_relaxed);
}

template <typename Lock>
CkuvMutexPoolBase<Lock>::~CkuvMutexPoolBase()
{
    m_own.lock();
    for (int i = 0; i < m_count; ++i)
        delete m_slots[i].load(std::memory_order_relaxed);
    delete[] m_slots;
    m_own.unlock();
}

template <typename Lock>
int CkuvMutexPoolBase<Lock>::size() const
{
    return m_count;
}

// With 128 slots, address 4660 gives 1165 % 128 = 13, and so does 5172. A thread holding one
// address's plain mutex must therefore not lock another's that may share it.
template <typename Lock>
Lock *CkuvMutexPoolBase<Lock>::get(const void *address)
{
    KUV_ASSERT(address != 0);
    // Addresses are at least 4-byte aligned; the low bits say nothing.
    const kuint32 index = (kuint32(reinterpret_cast<std::uintptr_t>(address)) >> 2) % kuint32(m_count);
    Lock *l = m_slots[index].load(std::memory_order_acquire);
    if (l)
        return l;
    m_own.lock();
    // Another thread may have filled the slot before m_own was taken; a second lock would break
    // the one-lock-per-address rule.
    l = m_slots[index].load(std::memory_order_relaxed);
    if (!l) {
        l = new Lock;
        // Release pairs with the acquire load above, so a reader finds the lock fully constructed.
        m_slots[index].store(l, std::memory_order_release);
    }
    m_own.unlock();
    return l;
}

template class CkuvMutexPoolBase<CkuvMutex>;
template class CkuvMutexPoolBase<CkuvRecursiveMutex>;

CkuvMutexPool::CkuvMutexPool(int size) : CkuvMutexPoolBase<CkuvMutex>(size) {}

CkuvMutexPool *CkuvMutexPool::instance()
{
    static CkuvMutexPool pool(128);
    return &pool;
}

CkuvMutex *CkuvMutexPool::globalInstanceGet(const void *address) { return instance()->get(address); }

CkuvRecursiveMutexPool::CkuvRecursiveMutexPool(int size) : CkuvMutexPoolBase<CkuvRecursiveMutex>(size) {}

CkuvRecursiveMutexPool *CkuvRecursiveMutexPool::instance()
{
    static CkuvRecursiveMutexPool pool(128);
    return &pool;
}

CkuvRecursiveMutex *CkuvRecursiveMutexPool::globalInstanceGet(const void *address)
{
    return instance()->get(address);
}

} // namespace Zarvik
