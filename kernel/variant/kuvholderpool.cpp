// Threads: take() and give() run on any thread. A pool's own list is used by
// its thread alone; its list of returns is pushed onto by other threads with
// a compare-and-swap and emptied whole by the owner (no block is taken off it
// singly, so no block comes back under a stale head). The registry's lock
// guards the pools that wait for a thread and the count of pools made.

#include "kernel/variant/kuvholderpool_p.h"

#include <new>

#if KUV_HOLDER_POOL
#include "kernel/platform/kuvperthread_p.h"
#include "kernel/thread/kuvmutex.h"

#include <atomic>
#include <cstdint>
#endif

namespace Zarvik {

#if KUV_HOLDER_POOL

namespace {

struct Pool;

// A block is its pool (null: the block came from the allocator) and, a
// header's length on, the user's bytes; free blocks are linked through those.
const std::size_t HeaderSize = 16;
const std::size_t BlockSize = HeaderSize + CkuvHolderPool::Capacity;
static_assert(BlockSize == 64, "a block fills one cache line");
static_assert(alignof(std::max_align_t) <= HeaderSize, "the user's bytes are aligned for any scalar");

struct FreeBlock {
    FreeBlock *next;
};

struct Pool {
    FreeBlock *own = nullptr;                      // its thread's
    std::atomic<FreeBlock *> returned{nullptr};    // pushed by other threads
    std::size_t carved = 0;                        // its thread's
    std::size_t nextChunk = 16;                    // blocks; doubles up to 1024
    void *chunks = nullptr;                        // its thread's; kept for good
    Pool *waiting = nullptr;                       // under the registry's lock
};

Pool *&poolOf(void *user)
{
    return *reinterpret_cast<Pool **>(static_cast<char *>(user) - HeaderSize);
}

struct Registry {
    CkuvMutex lock;
    Pool *waiting = nullptr; // under lock
    int made = 0;            // under lock
};

Registry &registry()
{
    // Never destroyed: blocks are given back while the process ends.
    static Registry *r = new Registry;
    return *r;
}

// The fast paths read these from the static thread block (no call in a
// shared library).
#if defined(__ELF__)
#define KUV_HOLDER_TLS __attribute__((tls_model("initial-exec")))
#else
#define KUV_HOLDER_TLS
#endif
thread_local Pool *mine KUV_HOLDER_TLS = nullptr;
// Set once the thread's pool went back to the registry as the thread ends:
// later takes on it use the allocator.
thread_local bool handedBack KUV_HOLDER_TLS = false;

struct PoolReturner {
    ~PoolReturner()
    {
        Pool *p = mine;
        mine = nullptr;
        handedBack = true;
        if (!p)
            return;
        Registry &r = registry();
        CkuvMutexLocker<CkuvMutex> locker(&r.lock);
        p->waiting = r.waiting;
        r.waiting = p;
    }
};

Pool *attach()
{
    if (handedBack)
        return nullptr;
    Pool *p;
    {
        Registry &r = registry();
        CkuvMutexLocker<CkuvMutex> locker(&r.lock);
        p = r.waiting;
        if (p) {
            r.waiting = p->waiting;
            p->waiting = nullptr;
        } else {
            p = new Pool;
            ++r.made;
        }
    }
    kuvPerThread<PoolReturner>(); // hands the pool back when the thread ends
    mine = p;
    return p;
}

// The returned blocks if any, else a new chunk's.
FreeBlock *refill(Pool *p)
{
    if (p->returned.load(std::memory_order_relaxed))
        if (FreeBlock *back = p->returned.exchange(nullptr, std::memory_order_acquire))
            return back;
    const std::size_t n = p->nextChunk;
    if (p->nextChunk < 1024)
        p->nextChunk *= 2;
    // The chunk's first word links it to the pool's earlier ones; blocks
    // start on a cache line.
    char *chunk = static_cast<char *>(::operator new(n * BlockSize + 2 * BlockSize));
    *reinterpret_cast<void **>(chunk) = p->chunks;
    p->chunks = chunk;
    char *first = chunk + BlockSize - reinterpret_cast<std::uintptr_t>(chunk) % BlockSize;
    FreeBlock *head = nullptr;
    for (std::size_t i = n; i-- > 0;) {
        char *block = first + i * BlockSize;
        *reinterpret_cast<Pool **>(block) = p;
        FreeBlock *b = reinterpret_cast<FreeBlock *>(block + HeaderSize);
        b->next = head;
        head = b;
    }
    p->carved += n;
    return head;
}

} // namespace

void *CkuvHolderPool::take()
{
    Pool *p = mine;
    if (__builtin_expect(!p, 0)) {
        p = attach();
        if (!p) {
            char *block = static_cast<char *>(::operator new(BlockSize));
            *reinterpret_cast<Pool **>(block) = nullptr;
            return block + HeaderSize;
        }
    }
    FreeBlock *b = p->own;
    if (__builtin_expect(!b, 0))
        b = refill(p);
    p->own = b->next;
    return b;
}

void CkuvHolderPool::give(void *user)
{
    Pool *p = poolOf(user);
    if (__builtin_expect(!p, 0)) {
        ::operator delete(static_cast<char *>(user) - HeaderSize);
        return;
    }
    FreeBlock *b = static_cast<FreeBlock *>(user);
    if (p == mine) {
        b->next = p->own;
        p->own = b;
        return;
    }
    FreeBlock *head = p->returned.load(std::memory_order_relaxed);
    do {
        b->next = head;
    } while (!p->returned.compare_exchange_weak(head, b, std::memory_order_release, std::memory_order_relaxed));
}

std::size_t CkuvHolderPool::blocksOfThisThread()
{
    return mine ? mine->carved : 0;
}

int CkuvHolderPool::poolsMade()
{
    Registry &r = registry();
    CkuvMutexLocker<CkuvMutex> locker(&r.lock);
    return r.made;
}

#else

void *CkuvHolderPool::take()
{
    return ::operator new(Capacity);
}

void CkuvHolderPool::give(void *user)
{
    ::operator delete(user);
}

std::size_t CkuvHolderPool::blocksOfThisThread()
{
    return 0;
}

int CkuvHolderPool::poolsMade()
{
    return 0;
}

#endif

} // namespace Zarvik
