// Threads: every function runs on any thread (see the header for the pools'
// lists). The registry's lock guards the pools that wait for a thread and
// the count of pools made.

#include "kernel/thread/kuvblockpool_p.h"

#if KUV_BLOCK_POOL
#include "kernel/platform/kuvsystem_p.h"
#include "kernel/thread/kuvmutex.h"

#include <pthread.h>

#include <cstdint>
#include <new>
#endif

namespace Zarvik {

#if KUV_BLOCK_POOL

__thread CkuvBlockPoolSlots kuvBlockPoolSlots KUV_TLS_INITIAL_EXEC;

namespace {

static_assert(CkuvBlockPool::Header >= sizeof(void *) && CkuvBlockPool::Header % CkuvBlockPool::Alignment == 0,
              "the header names the pool and keeps the user's bytes aligned");
static_assert(kuvBlockClassBytes[CkuvBlockPool::Classes - 1] == CkuvBlockPool::LargestBlock,
              "the last class holds the largest block");

// Pools in use whose thread is looked for before a new pool is made.
const int InUseChecks = 4;

struct PoolRegistry {
    PoolRegistry()
    {
        for (CkuvBlockPoolData &ring : inUse)
            ring.prevInUse = ring.nextInUse = &ring;
    }
    CkuvMutex lock;
    CkuvBlockPoolData *waiting[CkuvBlockPool::Classes] = {}; // under lock
    // Under lock: per class, a ring of the pools that threads use, oldest
    // first, with this element as its head.
    CkuvBlockPoolData inUse[CkuvBlockPool::Classes];
    int inUseCount[CkuvBlockPool::Classes] = {};
    int made = 0; // under lock
    std::atomic<std::size_t> carvedBytes{0};
    // Named by blocks from the allocator; no thread's pool.
    CkuvBlockPoolData nobody;

    // Both under lock.
    void use(CkuvBlockPoolData *p)
    {
        CkuvBlockPoolData &ring = inUse[p->cls];
        p->prevInUse = ring.prevInUse;
        p->nextInUse = &ring;
        ring.prevInUse->nextInUse = p;
        ring.prevInUse = p;
        ++inUseCount[p->cls];
    }
    void unuse(CkuvBlockPoolData *p)
    {
        p->prevInUse->nextInUse = p->nextInUse;
        p->nextInUse->prevInUse = p->prevInUse;
        p->prevInUse = p->nextInUse = nullptr;
        --inUseCount[p->cls];
    }
    // A pool of class c whose thread has ended, or null. The pools looked at
    // go to the ring's end, so that each call looks at others.
    CkuvBlockPoolData *takeOrphan(int c)
    {
        const int checks = inUseCount[c] < InUseChecks ? inUseCount[c] : InUseChecks;
        for (int i = 0; i < checks; ++i) {
            CkuvBlockPoolData *p = inUse[c].nextInUse;
            unuse(p);
            if (!kuv_system_thread_lives(p->owner))
                return p;
            use(p);
        }
        return nullptr;
    }
};

// In a child of fork() the calling thread has another id: its pools are
// marked with it before anything in the child looks for ended threads.
void renameThreadAfterFork();

PoolRegistry &poolRegistry()
{
    // Never destroyed: blocks are given back while the process ends.
    static PoolRegistry *r = [] {
        pthread_atfork(nullptr, nullptr, &renameThreadAfterFork);
        return new PoolRegistry;
    }();
    return *r;
}

void renameThreadAfterFork()
{
    // The child's only thread; the registry's lock is not needed.
    CkuvBlockPoolSlots &s = kuvBlockPoolSlots;
    s.systemId = kuv_system_thread_id();
    for (CkuvBlockPoolData *p : s.pool)
        if (p)
            p->owner = s.systemId;
}

// Hands the thread's pools back to the registry when the thread ends.
void returnPools(void *)
{
    CkuvBlockPoolSlots &s = kuvBlockPoolSlots;
    s.ended = true;
    PoolRegistry &r = poolRegistry();
    CkuvMutexLocker<CkuvMutex> locker(&r.lock);
    for (int c = 0; c < CkuvBlockPool::Classes; ++c) {
        if (CkuvBlockPoolData *p = s.pool[c]) {
            s.pool[c] = nullptr;
            r.unuse(p);
            p->waiting = r.waiting[c];
            r.waiting[c] = p;
        }
    }
}

// The hook is a thread key's value, not a thread_local object: a thread
// whose first block is taken in another key's destructor has destroyed its
// thread_local objects already, and one made then is never destroyed; a key
// given a value in a key's destructor is destroyed in the next round.
pthread_key_t returnerKey()
{
    static const pthread_key_t key = [] {
        pthread_key_t k;
        pthread_key_create(&k, &returnPools);
        return k;
    }();
    return key;
}

CkuvBlockPoolData *attachPool(int c)
{
    CkuvBlockPoolSlots &s = kuvBlockPoolSlots;
    if (s.ended)
        return nullptr;
    if (!s.hooked) {
        // In the last round of the key destructors this hook never runs:
        // the pools are then taken over once the thread is gone.
        pthread_setspecific(returnerKey(), &s);
        s.hooked = true;
        s.systemId = kuv_system_thread_id();
    }
    CkuvBlockPoolData *p;
    {
        PoolRegistry &r = poolRegistry();
        CkuvMutexLocker<CkuvMutex> locker(&r.lock);
        p = r.waiting[c];
        if (p) {
            r.waiting[c] = p->waiting;
            p->waiting = nullptr;
        } else if (!(p = r.takeOrphan(c))) {
            p = new CkuvBlockPoolData;
            p->cls = c;
            ++r.made;
        }
        p->owner = s.systemId;
        r.use(p);
    }
    s.pool[c] = p;
    return p;
}

// The returned blocks if any, else a new chunk's; null when no memory could
// be had.
CkuvBlockPoolFree *refillPool(CkuvBlockPoolData *p)
{
    if (p->returned.load(std::memory_order_relaxed))
        if (CkuvBlockPoolFree *back = p->returned.exchange(nullptr, std::memory_order_acquire))
            return back;
    const std::size_t stride = kuvBlockClassBytes[p->cls];
    const std::size_t n = p->nextChunk;
    // The chunk's first word links it to the pool's earlier ones; blocks
    // start on a cache line (a block of 64 bytes fills one).
    const std::size_t bytes = n * stride + 64;
    char *chunk = static_cast<char *>(std::malloc(bytes));
    if (!chunk)
        return nullptr;
    if (p->nextChunk < 1024)
        p->nextChunk *= 2;
    *reinterpret_cast<void **>(chunk) = p->chunks;
    p->chunks = chunk;
    char *first = chunk + 64 - reinterpret_cast<std::uintptr_t>(chunk) % 64;
    CkuvBlockPoolFree *head = nullptr;
    for (std::size_t i = n; i-- > 0;) {
        char *block = first + i * stride;
        *reinterpret_cast<CkuvBlockPoolData **>(block) = p;
        CkuvBlockPoolFree *b = reinterpret_cast<CkuvBlockPoolFree *>(block + CkuvBlockPool::Header);
        b->next = head;
        head = b;
    }
    p->carved += n;
    poolRegistry().carvedBytes.fetch_add(bytes, std::memory_order_relaxed);
    return head;
}

} // namespace

void *CkuvBlockPool::takeSlowly(int c)
{
    CkuvBlockPoolData *p = kuvBlockPoolSlots.pool[c];
    if (!p)
        p = attachPool(c);
    if (!p) {
        // The thread ended: a block of the class from the allocator.
        char *block = static_cast<char *>(std::malloc(kuvBlockClassBytes[c]));
        if (!block)
            return nullptr;
        *reinterpret_cast<CkuvBlockPoolData **>(block) = &poolRegistry().nobody;
        return block + Header;
    }
    CkuvBlockPoolFree *b = p->own;
    if (!b) {
        b = refillPool(p);
        if (!b)
            return nullptr;
    }
    p->own = b->next;
    return b;
}

void CkuvBlockPool::giveAway(void *user)
{
    CkuvBlockPoolData *p = kuvBlockOwner(user);
    if (p == &poolRegistry().nobody) {
        std::free(static_cast<char *>(user) - Header);
        return;
    }
    CkuvBlockPoolFree *b = static_cast<CkuvBlockPoolFree *>(user);
    CkuvBlockPoolFree *head = p->returned.load(std::memory_order_relaxed);
    do {
        b->next = head;
    } while (!p->returned.compare_exchange_weak(head, b, std::memory_order_release, std::memory_order_relaxed));
}

#if KUV_BLOCK_POOL_SWITCHED
bool kuvBlockPoolOn()
{
    // Decided once, before the first block: blocks made while off have their
    // exact sizes and no header.
    static const bool on = [] {
        const char *v = std::getenv("KUV_BLOCK_POOL");
        return v && v[0] == '1';
    }();
    return on;
}
#endif

bool CkuvBlockPool::active()
{
    return kuvBlockPoolOn();
}

std::size_t CkuvBlockPool::bytesCarved()
{
    return poolRegistry().carvedBytes.load(std::memory_order_relaxed);
}

std::size_t CkuvBlockPool::blocksOfThisThread()
{
    std::size_t n = 0;
    for (CkuvBlockPoolData *p : kuvBlockPoolSlots.pool)
        n += p ? p->carved : 0;
    return n;
}

int CkuvBlockPool::poolsMade()
{
    PoolRegistry &r = poolRegistry();
    CkuvMutexLocker<CkuvMutex> locker(&r.lock);
    return r.made;
}

#else

void *CkuvBlockPool::takeSlowly(int)
{
    return nullptr;
}

void CkuvBlockPool::giveAway(void *p)
{
    std::free(p);
}

bool CkuvBlockPool::active()
{
    return false;
}

std::size_t CkuvBlockPool::bytesCarved()
{
    return 0;
}

std::size_t CkuvBlockPool::blocksOfThisThread()
{
    return 0;
}

int CkuvBlockPool::poolsMade()
{
    return 0;
}

#endif

} // namespace Zarvik
