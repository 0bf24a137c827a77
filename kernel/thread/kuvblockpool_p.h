#pragma once
// Small blocks kept per thread for reuse, for every small block that is made
// and dropped in bulk: texts (a conversion makes its result, the caller reads
// it and drops it), the shared holders of variant values and the items of
// large models. The general allocator's work on such blocks (and its merging
// of the freed ones when a large table goes) cost several times the work the
// blocks were made for.
//
// The rule: every thread takes blocks from pools of its own, one per size
// class, without a lock. Each block names, in the word before its user's
// bytes, the pool it came from. A block given back on its pool's thread joins
// that pool's list; one given back on another thread (values and items travel
// between threads) goes back to its pool: it is pushed onto the pool's list
// of returns, without a lock, and the owner takes that list in whole when its
// own runs dry. So a pool holds at most as many blocks as its threads had in
// use at once, however the blocks travel. When a thread ends, its pools wait
// in the registry (under the registry's lock) for the next thread that needs
// them; returns keep reaching them meanwhile, and blocks taken on the thread
// after that come from the allocator. A thread whose first block is taken in
// the last round of the thread-key destructors gets no hook at its end: its
// pools stay on the registry's list of pools in use, and a thread that needs
// a new pool takes them over once the system knows their thread no more. Chunks are kept until the process ends.
// Requests beyond the largest class go to the allocator.
//
// Windows builds have no pools (thread-end hooks run in no fixed order there
// with the emulated thread storage). Under AddressSanitizer the pools are off
// (blocks of the exact size straight from the allocator, so that overflows
// and uses after free are reported) unless the environment has
// KUV_BLOCK_POOL=1 when the first block is made: tests then run with them,
// where a block too small for its class shows as an overflow.
//
// Threads: take(), give() and resize() run on any thread; a pool's own list
// is its thread's alone, its list of returns is pushed onto by other threads
// with a compare-and-swap and emptied whole by the owner (no block is taken
// off it singly, so none comes back under a stale head).

#include "kernel/kuvglobal.h"
#include "kernel/kuvsanitizer_p.h"
#include "kernel/platform/kuvsystem_p.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#if KUV_BLOCK_POOL && KUV_ADDRESS_SANITIZER
#define KUV_BLOCK_POOL_SWITCHED 1
#else
#define KUV_BLOCK_POOL_SWITCHED 0
#endif

namespace Zarvik {

class KUV_EXPORT CkuvBlockPool {
public:
    // The word before each block's user bytes; the user bytes are aligned to
    // it.
    static constexpr std::size_t Header = 8;
    static constexpr std::size_t Alignment = 8;
    // Classes step by a quarter of each power of two from 32 bytes (header
    // included) on.
    static constexpr int Classes = 17;
    static constexpr std::size_t LargestBlock = 512;
    // Largest request served from a pool.
    static constexpr std::size_t MaxBytes = LargestBlock - Header;

    // A block of at least n bytes (aligned to Alignment), or null.
    static void *take(std::size_t n);
    // Gives back a block taken for n bytes (or resized to them).
    static void give(void *p, std::size_t n);
    // take() for class-specific operator new: throws std::bad_alloc when no
    // memory could be had.
    static void *allocate(std::size_t n)
    {
        if (void *p = take(n))
            return p;
        throw std::bad_alloc();
    }
    // The block p (taken or resized for oldBytes) resized to newBytes, its
    // first keep bytes kept (keep at most both sizes); null, with p left as
    // it was, when no memory could be had.
    static void *resize(void *p, std::size_t oldBytes, std::size_t newBytes, std::size_t keep);

    // The class of n bytes, n <= MaxBytes; every block of a class serves any
    // request of that class.
    static int classOf(std::size_t n);

    // For tests: whether blocks are pooled, the bytes of chunks carved in the
    // whole process, the blocks carved by the calling thread's pools, and
    // the pools made.
    static bool active();
    static std::size_t bytesCarved();
    static std::size_t blocksOfThisThread();
    static int poolsMade();

private:
    static void *takeSlowly(int c);
    static void giveAway(void *p);
};

inline constexpr unsigned short kuvBlockClassBytes[CkuvBlockPool::Classes] = {
    32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512};

struct CkuvBlockClassTable {
    // Entry i: the smallest class of at least 8 * i bytes, header included.
    unsigned char of[CkuvBlockPool::LargestBlock / 8 + 1];
    constexpr CkuvBlockClassTable() : of()
    {
        int c = 0;
        for (std::size_t i = 0; i <= CkuvBlockPool::LargestBlock / 8; ++i) {
            while (kuvBlockClassBytes[c] < i * 8)
                ++c;
            of[i] = static_cast<unsigned char>(c);
        }
    }
};
inline constexpr CkuvBlockClassTable kuvBlockClasses;

inline int CkuvBlockPool::classOf(std::size_t n) { return kuvBlockClasses.of[(n + Header + 7) >> 3]; }

#if KUV_BLOCK_POOL

struct CkuvBlockPoolFree {
    CkuvBlockPoolFree *next;
};

struct CkuvBlockPoolData {
    CkuvBlockPoolFree *own = nullptr;                   // its thread's
    std::atomic<CkuvBlockPoolFree *> returned{nullptr}; // pushed by other threads
    std::size_t carved = 0;                             // its thread's
    std::size_t nextChunk = 16;                         // blocks; doubles up to 1024
    void *chunks = nullptr;                             // its thread's; kept for good
    CkuvBlockPoolData *waiting = nullptr;               // under the registry's lock
    // Under the registry's lock: the system id of the thread using it, and
    // its place in the registry's ring of pools in use.
    long owner = 0;
    CkuvBlockPoolData *prevInUse = nullptr;
    CkuvBlockPoolData *nextInUse = nullptr;
    int cls = 0;
};

struct CkuvBlockPoolSlots {
    CkuvBlockPoolData *pool[CkuvBlockPool::Classes];
    // The thread-end hook is set; the thread ended (its pools went back).
    bool hooked;
    bool ended;
    long systemId; // the thread's, taken with its first pool
};

// Read from the static thread block (no call in a shared library); plain
// data, so no initialisation check either.
KUV_EXPORT extern __thread CkuvBlockPoolSlots kuvBlockPoolSlots KUV_TLS_INITIAL_EXEC;

inline CkuvBlockPoolData *kuvBlockOwner(void *user)
{
    return *reinterpret_cast<CkuvBlockPoolData **>(static_cast<char *>(user) - CkuvBlockPool::Header);
}

#if KUV_BLOCK_POOL_SWITCHED
KUV_EXPORT bool kuvBlockPoolOn();
#else
inline bool kuvBlockPoolOn() { return true; }
#endif

inline void *CkuvBlockPool::take(std::size_t n)
{
    if (n > MaxBytes || !kuvBlockPoolOn())
        return std::malloc(n);
    const int c = classOf(n);
    if (CkuvBlockPoolData *p = kuvBlockPoolSlots.pool[c]) {
        if (CkuvBlockPoolFree *b = p->own) {
            p->own = b->next;
            return b;
        }
    }
    return takeSlowly(c);
}

inline void CkuvBlockPool::give(void *p, std::size_t n)
{
    if (n > MaxBytes || !kuvBlockPoolOn()) {
        std::free(p);
        return;
    }
    // Blocks from the allocator name a pool that is no thread's.
    CkuvBlockPoolData *owner = kuvBlockOwner(p);
    if (owner == kuvBlockPoolSlots.pool[classOf(n)]) {
        CkuvBlockPoolFree *b = static_cast<CkuvBlockPoolFree *>(p);
        b->next = owner->own;
        owner->own = b;
        return;
    }
    giveAway(p);
}

inline void *CkuvBlockPool::resize(void *p, std::size_t oldBytes, std::size_t newBytes, std::size_t keep)
{
    if ((oldBytes > MaxBytes && newBytes > MaxBytes) || !kuvBlockPoolOn())
        return std::realloc(p, newBytes);
    // A block serves its whole class; another class's block comes from a pool
    // or the allocator.
    if (oldBytes <= MaxBytes && newBytes <= MaxBytes && classOf(oldBytes) == classOf(newBytes))
        return p;
    void *q = take(newBytes);
    if (q) {
        std::memcpy(q, p, keep);
        give(p, oldBytes);
    }
    return q;
}

#else

inline void *CkuvBlockPool::take(std::size_t n) { return std::malloc(n); }
inline void CkuvBlockPool::give(void *p, std::size_t) { std::free(p); }
inline void *CkuvBlockPool::resize(void *p, std::size_t, std::size_t newBytes, std::size_t)
{
    return std::realloc(p, newBytes);
}

#endif

} // namespace Zarvik
